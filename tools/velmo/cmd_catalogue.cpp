/*
 * Implements three commands that need no link to a drive: a table of the variable catalogue, one
 * descriptor in full, and the message of a status code. Registration ties each command word to its
 * handler, which receives the typed words as args and checks their number first. The two variable
 * commands read descriptors from catalogue::Cat() and pass flags and unit texts through the small
 * helpers of the unnamed namespace. Results go to stdout, and wrong input ends in a Fail call
 * whose result becomes the handler's return value.
 */
#include "tools/velmo/cmd_catalogue.h"
#include "tools/velmo/names.h"
#include "tools/velmo/typed_input.h"
#include "tools/velmo/ui.h"

#include <CLI.hpp>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "velmo.h"
#include "velmo/catalogue/catalogue.h"

namespace velmo::tool {

namespace {

using catalogue::Descriptor;
using catalogue::Flag;

// One catalogue flag with its two spellings; FlagWords picks one of them through its full
// argument.
struct FlagWord {
  Flag flag;
  const char* shortWord;  // in the table of velmo vars
  const char* name;       // in velmo var
};

// The order of the rows is the order of the printed words. A flag without a row would be dropped
// from both commands without a sign. The legend at the end of RunVars repeats the short words by
// hand, so a renamed word has to be changed there too.
constexpr FlagWord kFlagWords[] = {
    {Flag::readOnly, "ro", "readOnly"},
    {Flag::userParam, "user", "userParam"},
    {Flag::paramSet, "set", "paramSet"},
    {Flag::fieldbusWrite, "fbw", "fieldbusWrite"},
    {Flag::serialVisible, "ser", "serialVisible"},
    {Flag::fieldbusVisible, "fbv", "fieldbusVisible"},
    {Flag::statusVar, "stat", "statusVar"},
    {Flag::tqkSelectable, "tqk", "tqkSelectable"},
    {Flag::tqkSelector, "tqksel", "tqkSelector"},
    {Flag::enabledUnchangeable, "enbfix", "enabledUnchangeable"},
    {Flag::flag10, "f10", "flag10"},
    {Flag::standard, "std", "standard"},
    {Flag::nonVolatile, "nv", "nonVolatile"},
    {Flag::driveTransfer, "xfer", "driveTransfer"},
    {Flag::reserved14, "r14", "reserved14"},
    {Flag::reserved15, "r15", "reserved15"},
};

// Parallel to Descriptor::units: an odd index means torque, and an index of 2 or more means PWM
// input, so index 3 is both. The header of the units column in RunVars lists the same order.
constexpr const char* kUnitColumns[4] = {
    "not torque", "torque", "not torque, PWM input", "torque, PWM input"};

// Joins the words of the set flags with single blanks. A descriptor with readOnly and standard
// gives "ro std", or "readOnly standard" when full is set; one without flags gives an empty
// string.
std::string FlagWords(const Descriptor& d, bool full) {
  std::string out;
  for (const FlagWord& w : kFlagWords) {
    if (!d.Has(w.flag)) continue;
    if (!out.empty()) out += ' ';
    out += full ? w.name : w.shortWord;
  }
  return out;
}

// A unit text for the table: surrounding blanks and tabs dropped, "-" when
// nothing is left.
std::string TrimmedUnit(const char* text) {
  std::string s = text;
  const auto first = s.find_first_not_of(" \t");
  if (first == std::string::npos) return "-";
  // A character other than blank or tab exists at this point, so last is a valid position not
  // before first. For " rpm " first is 1 and last is 3, which keeps three characters.
  const auto last = s.find_last_not_of(" \t");
  return s.substr(first, last - first + 1);
}

// A text exactly as stored, quoted, with tabs and other control bytes shown.
std::string Quoted(const char* text) {
  std::string out = "\"";
  for (const char* p = text; *p != '\0'; ++p) {
    // Where char is signed, bytes from 0x80 up would be negative, pass the c < 0x20 test and come
    // out as hex. As unsigned values they are copied unchanged.
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c == '\t') {
      out += "\\t";
    } else if (c == '"' || c == '\\') {
      // The escape character itself is escaped too, so a stored backslash followed by t cannot be
      // mistaken for a tab.
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7f) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

}  // namespace

void RegisterCatalogueCommands(CLI::App& app, const Options& options) {
  AddArgsCommand(app, {"vars", "", "list the variable catalogue"}, options, RunVars);
  AddArgsCommand(app, {"var", "NAME", "show one variable's descriptor (name in any case)"}, options,
                 RunVar);
  AddArgsCommand(app, {"explain", "CODE", "print the message of a status code"}, options,
                 RunExplain);
}

int RunVars(const Options&, const Args& args) {
  if (!args.empty()) return Fail("vars takes no arguments");
  const catalogue::Catalogue& cat = catalogue::Cat();
  Table table({{"No", Align::right, 3},
               {"Name", Align::left, 18},
               {"Flags", Align::left, 48},
               {"Type", Align::right, 4},
               {"LV", Align::right, 2},
               {"Units (not torque / torque / PWM not torque / PWM torque)"}});
  for (const Descriptor& d : cat.Variables()) {
    std::string units;
    for (int i = 0; i < 4; ++i) {
      if (i > 0) units += " / ";
      units += TrimmedUnit(d.units[static_cast<std::size_t>(i)]);
    }
    table.AddRow({std::to_string(cat.NumberOf(d)), d.name, FlagWords(d, false),
                  std::to_string(d.datatype), std::to_string(d.minLogicVersion), units});
  }
  table.Print();
  std::printf(
      "\nflags: ro readOnly, user userParam, set paramSet, fbw fieldbusWrite, ser serialVisible,\n"
      "fbv fieldbusVisible, stat statusVar, tqk tqkSelectable, tqksel tqkSelector,\n"
      "enbfix enabledUnchangeable, f10 flag10, std standard, nv nonVolatile, xfer driveTransfer.\n"
      "LV: oldest logic version that has the variable. %d variables.\n",
      static_cast<int>(cat.VariableCount()));
  return 0;
}

int RunVar(const Options&, const Args& args) {
  if (args.size() != 1) return Fail("usage: velmo var NAME");
  const catalogue::Catalogue& cat = catalogue::Cat();
  const Descriptor* d = cat.FindVar(args[0]);
  // The descriptor pointer is null for a name the catalogue lacks, so this must come before the
  // first use of d.
  if (d == nullptr) return FailUnknownVariable(args[0]);
  std::printf("name:          %s\n", d->name);
  std::printf("number:        %d\n", static_cast<int>(cat.NumberOf(*d)));
  std::printf("reference:     %d\n", static_cast<int>(d->refNumber));
  std::printf("flags:         %s\n", FlagWords(*d, true).c_str());
  std::printf("logic version: %d or later\n", static_cast<int>(d->minLogicVersion));
  std::printf("data type:     %d\n", static_cast<int>(d->datatype));
  for (int i = 0; i < 4; ++i) {
    std::printf("unit %d:        %-24s (%s)\n", i, Quoted(d->units[static_cast<std::size_t>(i)]).c_str(),
                kUnitColumns[i]);
  }
  std::printf("description:   %s\n", d->description);
  return 0;
}

int RunExplain(const Options&, const Args& args) {
  if (args.size() != 1) return Fail("usage: velmo explain CODE");
  int64_t code = 0;
  // The code is parsed in 64 bits and limited to the 32-bit range, so the cast below loses
  // nothing: 2147483647 is accepted and 2147483648 is refused.
  if (!ParseWholeNumber(args[0], INT32_MIN, INT32_MAX, false, &code)) {
    return Fail("status code must be a 32-bit decimal integer, not '" + args[0] + "'");
  }
  // Zeroed so that the print below finds a terminated string even if nothing is written into it.
  char text[120] = {};
  ErrorMessage_Velmo(static_cast<int32_t>(code), text);
  std::printf("%s\n", text);
  return 0;
}

}  // namespace velmo::tool
