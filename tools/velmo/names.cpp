/*
 * Turns a mistyped variable name into an error that suggests close catalogue names.
 * SimilarVariableNames scores the catalogue against the typed text, UnknownVariableText words the
 * result, and the two Fail functions print it, one of them only after checking that the name
 * really was the problem.
 */
#include "tools/velmo/names.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/velmo/commands.h"
#include "velmo/catalogue/catalogue.h"
#include "velmo.h"
#include "velmo_status.h"

namespace velmo::tool {

namespace {

constexpr std::size_t kMaxSuggestions = 3;

// Insertions, deletions, changes and swaps of neighbours that turn a into b.
std::size_t EditDistance(const std::string& a, const std::string& b) {
  // d[i][j] holds the cost of turning the first i letters of a into the first j of b. KVPP to KVP
  // costs 1 (one P deleted), KVPP to KIP costs 2 (V changed, one P deleted).
  const std::size_t n = a.size();
  const std::size_t m = b.size();
  std::vector<std::vector<std::size_t>> d(n + 1, std::vector<std::size_t>(m + 1));
  for (std::size_t i = 0; i <= n; ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= m; ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= n; ++i) {
    for (std::size_t j = 1; j <= m; ++j) {
      const std::size_t change = a[i - 1] == b[j - 1] ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + change});
      // Two neighbours in swapped order count as one edit here; without this case KPV for KVP
      // would cost 2.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    }
  }
  return d[n][m];
}

std::size_t AllowedEdits(std::size_t typedLength) {
  if (typedLength <= 3) return 1;
  if (typedLength <= 7) return 2;
  return 3;
}

}  // namespace

bool IsVariableName(const std::string& typed) {
  char spelled[64] = {};  // the library writes up to 24 bytes
  return GetStdVarName_Velmo(typed.c_str(), spelled) != 0;
}

std::vector<std::string> SimilarVariableNames(const std::string& typed) {
  const std::string wanted = catalogue::UpperKey(typed);
  const std::size_t allowed = AllowedEdits(wanted.size());
  struct Candidate {
    std::size_t distance;
    int32_t number;
    std::string name;
  };
  std::vector<Candidate> close;
  const int32_t count = GetVarNum_Velmo();
  // Catalogue numbers start at 1, and a number without a name is skipped.
  for (int32_t number = 1; number <= count; ++number) {
    char name[64] = {};  // the library writes up to 24 bytes
    if (GetVarName_Velmo(number, name) == 0) continue;
    const std::size_t distance = EditDistance(wanted, catalogue::UpperKey(name));
    if (distance <= allowed) close.push_back({distance, number, name});
  }
  // The stable sort keeps catalogue order among equal distances, so the cut to kMaxSuggestions
  // gives the same names each time.
  std::stable_sort(close.begin(), close.end(), [](const Candidate& a, const Candidate& b) {
    return a.distance < b.distance;
  });
  std::vector<std::string> names;
  for (const Candidate& c : close) {
    if (names.size() == kMaxSuggestions) break;
    names.push_back(c.name);
  }
  return names;
}

std::string UnknownVariableText(const std::string& typed) {
  const std::vector<std::string> similar = SimilarVariableNames(typed);
  std::string text = "unknown variable '" + typed + "'";
  if (similar.empty()) return text + " (see velmo vars)";
  text += " (did you mean ";
  for (std::size_t i = 0; i < similar.size(); ++i) text += (i > 0 ? ", " : "") + similar[i];
  return text + "?)";
}

int FailUnknownVariable(const std::string& typed) { return Fail(UnknownVariableText(typed)); }

int FailStatusForName(const std::string& what, int status, const std::string& typed) {
  // Status 8 may also refuse something other than the name, so a name the catalogue knows keeps
  // the plain status message.
  if (status != VELMO_INVALID_PARAMETER || IsVariableName(typed)) return FailStatus(what, status);
  return Fail(what + " failed: status " + std::to_string(status) + ": " +
              UnknownVariableText(typed));
}

}  // namespace velmo::tool
