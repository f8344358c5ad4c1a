// The catalogue and status commands of the velmo tool, run as a user would.
#include <gtest/gtest.h>

#include "tools/tool_runner.h"

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace {

using velmo::testing::RunTool;
using velmo::testing::ToolRun;

// A table row: blanks, the number, blanks, then the name, which ends at the
// first run of two blanks.
bool ParseRow(const std::string& line, int* number, std::string* name) {
  std::size_t i = line.find_first_not_of(' ');
  // Headings and blank lines end here. The npos check comes first, since line[i] would otherwise
  // read past the end of the text.
  if (i == std::string::npos || line[i] < '0' || line[i] > '9') return false;
  const std::size_t digitsEnd = line.find_first_not_of("0123456789", i);
  // A number that ends the line, or runs straight into other text, makes no row.
  if (digitsEnd == std::string::npos || line[digitsEnd] != ' ') return false;
  *number = std::stoi(line.substr(i, digitsEnd - i));
  const std::size_t nameStart = line.find_first_not_of(' ', digitsEnd);
  // On digits followed by blanks alone, *number is already set when false is returned, so callers
  // use the outputs only after true.
  if (nameStart == std::string::npos) return false;
  // A single blank stays part of the name, so DInp1 (EnbHWInp) comes out whole; without two blanks
  // the name takes the rest of the line.
  const std::size_t nameEnd = line.find("  ", nameStart);
  *name = line.substr(nameStart, nameEnd == std::string::npos ? std::string::npos : nameEnd - nameStart);
  return true;
}

TEST(CatalogueCommands, VarsListsEveryVariableOnceInOrder) {
  const ToolRun run = RunTool("vars");
  ASSERT_EQ(run.status, 0) << run.err;
  std::istringstream lines(run.out);
  std::string line;
  std::vector<std::string> names;
  std::string pwmMinus;
  while (std::getline(lines, line)) {
    int number = 0;
    std::string name;
    if (!ParseRow(line, &number, &name)) continue;
    names.push_back(name);
    // The name was added just before, so the size is this row's place counted from 1: a gap or a
    // repeat shows at the first row out of step.
    EXPECT_EQ(number, static_cast<int>(names.size())) << line;
    if (names.size() == 135) pwmMinus = line;
  }
  // Fatal, because names[158] below exists only when 159 rows were found.
  ASSERT_EQ(names.size(), 159u);
  EXPECT_EQ(names[0], "AFBDivisorSrc");
  EXPECT_EQ(names[44], "DInp1 (EnbHWInp)");
  EXPECT_EQ(names[158], "VerLW");
  // Unit texts with a tab must not break the table.
  EXPECT_EQ(pwmMinus.find('\t'), std::string::npos);
  EXPECT_NE(pwmMinus.find("RPM / Arms / RPM / Arms"), std::string::npos) << pwmMinus;
  EXPECT_EQ(run.out.find('\t'), std::string::npos);
}

TEST(CatalogueCommands, VarShowsOneDescriptorInAnyCase) {
  const ToolRun run = RunTool("var 'dinp1 (enbhwinp)'");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("DInp1 (EnbHWInp)"), std::string::npos);
  EXPECT_NE(run.out.find("number:        45"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("statusVar"), std::string::npos);

  const ToolRun pwm = RunTool("var PWMMINUS");
  ASSERT_EQ(pwm.status, 0) << pwm.err;
  // The tab is shown as a backslash and a t inside quotes, so the text looked for holds no real
  // tab.
  EXPECT_NE(pwm.out.find("\"\\tArms\""), std::string::npos) << pwm.out;
  EXPECT_NE(pwm.out.find("data type:     603"), std::string::npos) << pwm.out;
}

TEST(CatalogueCommands, ExplainPrintsTheMessage) {
  struct Case {
    const char* code;
    const char* text;
  };
  const Case cases[] = {
      {"20505", "Sending wrong data to FPGA when sending to FPGA at variable--AFBSrc\n"},
      {"0", "No Response from drive\n"},
      {"-5", "System Error\n"},
      {"-2147483648", "System Error\n"},
      {"50523", "Data is out of range when reading file at No.5 variable\n"},
  };
  // -2147483648 is the lowest 32-bit value and still gets a message; one step past either end of
  // that range is refused in the next test.
  for (const Case& c : cases) {
    const ToolRun run = RunTool(std::string("explain ") + c.code);
    EXPECT_EQ(run.status, 0) << c.code << ": " << run.err;
    EXPECT_EQ(run.out, c.text) << c.code;
  }
}

TEST(CatalogueCommands, BadInputFailsWithOneLineError) {
  const char* const cases[] = {
      "var NoSuchVariable", "var",          "var KVP KIP",   "explain",     "explain abc",
      "explain 12x",        "explain ''",   "explain 2147483648", "explain 1 2", "vars extra",
      "explain ' 5'",       "explain '5 '", "explain -2147483649", "explain 0x10",
  };
  for (const char* args : cases) {
    const ToolRun run = RunTool(args);
    EXPECT_NE(run.status, 0) << args;
    EXPECT_EQ(run.err.rfind("velmo: ", 0), 0u) << args << ": " << run.err;
    // The first line break must be the last character. Empty text would pass here too, both sides
    // being npos, so it is the prefix check that demands a message.
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << args << ": " << run.err;
  }
}

}  // namespace
