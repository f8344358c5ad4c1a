// The command line framework the tool's commands are added to: groups of
// commands, each command's own options and words, numbers by the tool's
// rules, and one error line for what does not fit. Run in-process on a set
// of stand-in commands.
#include <gtest/gtest.h>

#include <CLI.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tools/velmo/command_line.h"
#include "tools/velmo/commands.h"

namespace velmo::tool {
namespace {

// What the stand-in commands were called with.
struct Calls {
  // Stays empty until a command's callback runs, which is how the tests see that a refused line or
  // a help request ran nothing.
  std::string command;
  Args args;
  bool all = false;
  // -1 lies outside the 0 to 1000 that --ms takes, so it means that wait did not run or was given
  // no --ms.
  int64_t ms = -1;
  std::string set;
};

struct Result {
  int status = -1;
  Calls calls;
  std::string out;
  std::string err;
};

Result RunLine(const std::vector<std::string>& words) {
  Options options;
  CLI::App app{"velmo"};
  PrepareApp(app);
  AddGlobalOptions(app, options);
  auto calls = std::make_shared<Calls>();
  // Shared by get and motor show; a line names one of the two, so their words do not mix.
  auto args = std::make_shared<Args>();
  auto all = std::make_shared<bool>(false);
  auto ms = std::make_shared<int64_t>(-1);
  CLI::App* get = AddCommand(app, {"get", "NAME...", "stand-in get"}, [calls, args] {
    calls->command = "get";
    calls->args = *args;
    return 0;
  });
  AddFreeArgs(get, args, "NAME", "names");
  CLI::App* motor = AddCommandGroup(app, {"motor", "show|check", "stand-in group"});
  CLI::App* show = AddCommand(*motor, {"show", "[--all] [NAME...]", "stand-in show"},
                              [calls, args, all] {
                                calls->command = "motor show";
                                calls->args = *args;
                                calls->all = *all;
                                return 0;
                              });
  // The flag is bound to this bool itself, which must live until the line is parsed and the
  // callback has read it.
  show->add_flag("--all", *all, "every item");
  AddFreeArgs(show, args, "NAME", "items");
  AddCommand(*motor, {"check", "", "stand-in check"}, [calls] {
    calls->command = "motor check";
    // Neither 0 nor the 1 of a refused line, so a test can tell that the command's own status came
    // through.
    return 3;
  });
  CLI::App* wait = AddCommand(app, {"wait", "[--ms N]", "stand-in wait"}, [calls, ms] {
    calls->command = "wait";
    calls->ms = *ms;
    return 0;
  });
  AddNumber(wait, "--ms", ms, 0, 1000, false, "milliseconds");
  auto set = std::make_shared<std::string>("user");
  CLI::App* save = AddCommand(app, {"save", "[--set user|mfg]", "stand-in save"}, [calls, set] {
    calls->command = "save";
    calls->set = *set;
    return 0;
  });
  AddChoice(save, "--set", set, {"user", "mfg"}, "which set");

  // The pointers lead into the strings of words, which outlive the call. The first entry is the
  // program's name, as in main.
  std::vector<const char*> argv = {"velmo"};
  for (const std::string& w : words) argv.push_back(w.c_str());
  Result result;
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  // Has to stay between the start of the captures and their fetching, or its text would miss the
  // result.
  result.status = RunCommandLine(app, options, static_cast<int>(argv.size()), argv.data());
  result.out = ::testing::internal::GetCapturedStdout();
  result.err = ::testing::internal::GetCapturedStderr();
  result.calls = *calls;
  return result;
}

TEST(CommandLine, RunsTheCommandWithItsOptionsAndWords) {
  struct Case {
    std::vector<std::string> words;
    int status;
    const char* command;
    Args args;
    bool all;
    int64_t ms;
  };
  const Case cases[] = {
      {{"motor", "show", "--all", "A", "B"}, 0, "motor show", {"A", "B"}, true, -1},
      {{"motor", "show", "A", "--all"}, 0, "motor show", {"A"}, true, -1},
      {{"motor", "check"}, 3, "motor check", {}, false, -1},  // its own exit status
      // A word spelled like a command, or like a negative number, is the command's.
      {{"get", "motor", "wait"}, 0, "get", {"motor", "wait"}, false, -1},
      {{"get", "-1", "-0.5"}, 0, "get", {"-1", "-0.5"}, false, -1},
      {{"get", "--", "--x"}, 0, "get", {"--x"}, false, -1},
      // Numbers are decimal: a leading 0 is not octal.
      {{"wait", "--ms", "010"}, 0, "wait", {}, false, 10},
      {{"wait", "--ms=1000"}, 0, "wait", {}, false, 1000},
      {{"save", "--set", "MFG"}, 0, "save", {}, false, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.words));
    const Result r = RunLine(c.words);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(r.calls.command, c.command);
    EXPECT_EQ(r.calls.args, c.args);
    // Checked on each row, also where the command has no such option: there the value must still
    // be the default from Calls.
    EXPECT_EQ(r.calls.all, c.all);
    EXPECT_EQ(r.calls.ms, c.ms);
    // The set in Calls starts empty and save copies the choice in, so MFG coming out as mfg shows
    // that case is ignored and the listed word is stored.
    if (r.calls.command == "save") {
      EXPECT_EQ(r.calls.set, "mfg") << "the spelling listed";
    }
    EXPECT_EQ(r.err, "");
  }
}

TEST(CommandLine, WhatDoesNotFitIsOneErrorLine) {
  struct Case {
    std::vector<std::string> words;
    const char* err;
  };
  // The help a message points to is that of the narrowest command reached: motor bogus leads to
  // motor --help, a bare bogus to velmo --help. The limit of --ms is inclusive: 1000 passes in the
  // test above, 1001 is refused here.
  const Case cases[] = {
      {{"motor"}, "velmo: motor needs one of its commands: show, check (see velmo motor --help)\n"},
      {{"motor", "bogus"}, "velmo: unknown command 'motor bogus' (see velmo motor --help)\n"},
      {{"motor", "show", "--bogus"},
       "velmo: unknown option '--bogus' for motor show (see velmo motor show --help)\n"},
      {{"get", "--x"}, "velmo: unknown option '--x' for get (see velmo get --help)\n"},
      {{"bogus"}, "velmo: unknown command 'bogus' (see velmo --help)\n"},
      {{"--bogus", "get"}, "velmo: unknown option '--bogus' (see velmo --help)\n"},
      {{"wait", "--ms", "0x10"}, "velmo: option --ms needs a number, not '0x10'\n"},
      {{"wait", "--ms", "1001"}, "velmo: option --ms must be 0 to 1000, not 1001\n"},
      {{"wait", "--ms"}, "velmo: option --ms needs a value\n"},
      {{"--node", "x", "get"}, "velmo: option --node needs a number, not 'x'\n"},
      {{"save", "--set", "both"}, "velmo: option --set must be one of user, mfg, not 'both'\n"},
      {{"motor", "show", "--all=maybe"}, "velmo: option --all takes no value, not 'maybe'\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.words));
    const Result r = RunLine(c.words);
    EXPECT_EQ(r.status, 1);
    // This matters for the rows with --bogus or --node x ahead of get: the command itself is valid
    // and still must not run.
    EXPECT_EQ(r.calls.command, "") << "nothing runs";
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, "");
  }
}

TEST(CommandLine, HelpListsGroupsAndEachCommandsOptions) {
  const Result all = RunLine({"--help"});
  EXPECT_EQ(all.status, 0);
  // The line break in front ties the match to the start of a line. The longest entry, motor show
  // [--all] [NAME...], has 28 characters and one blank after it, so get NAME... with its 11 is
  // padded by 18.
  EXPECT_NE(all.out.find("\n  get NAME...                  stand-in get\n"), std::string::npos)
      << all.out;
  EXPECT_NE(all.out.find("\n  motor show [--all] [NAME...] stand-in show\n"
                         "  motor check                  stand-in check\n"),
            std::string::npos)
      << all.out;

  const Result group = RunLine({"motor", "--help"});
  EXPECT_EQ(group.status, 0);
  // Found at position 0, the usage text must open the output, not just occur in it.
  EXPECT_EQ(group.out.rfind("usage: velmo [options] motor show|check\n  stand-in group\n", 0), 0u)
      << group.out;
  EXPECT_NE(group.out.find("commands:\n  motor show"), std::string::npos) << group.out;

  const Result show = RunLine({"motor", "show", "--help"});
  EXPECT_EQ(show.status, 0);
  // Compared whole, so an extra option or a missing blank line fails too.
  EXPECT_EQ(show.out,
            "usage: velmo [options] motor show [--all] [NAME...]\n"
            "  stand-in show\n"
            "\n"
            "options:\n"
            "  --all           every item\n");
  EXPECT_EQ(show.calls.command, "") << "help runs nothing";
}

}  // namespace
}  // namespace velmo::tool
