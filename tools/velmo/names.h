// Variable names a user typed that the catalogue does not know: the closest
// catalogue names as suggestions, and one error style for every command.
#pragma once

#include <string>
#include <vector>

namespace velmo::tool {

// Whether the catalogue has the variable, in any letter case.
bool IsVariableName(const std::string& typed);

// Up to three catalogue names closest to typed, nearest first (catalogue
// order among equals). Closeness is the number of letters to insert, delete,
// change or swap with a neighbour, letter case ignored; a name qualifies
// within 1 edit for up to 3 letters typed, 2 for up to 7, else 3. Empty when
// none is that close.
std::vector<std::string> SimilarVariableNames(const std::string& typed);

// "unknown variable 'KVPP' (did you mean KPP, KVP, KIP?)", or
// "unknown variable 'NOPE' (see velmo vars)" when nothing is close.
std::string UnknownVariableText(const std::string& typed);

// Prints "velmo: " and UnknownVariableText, returns 1.
int FailUnknownVariable(const std::string& typed);

// As FailStatus, but a refusal of a name the catalogue does not know
// (status 8) says so: "velmo: get KVPP failed: status 8: unknown variable
// 'KVPP' (did you mean ...?)".
int FailStatusForName(const std::string& what, int status, const std::string& typed);

}  // namespace velmo::tool
