// Runs the velmo tool as a user would, capturing its exit status, standard
// output and standard error.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/support/temp_folder.h"

namespace velmo::testing {

struct ToolRun {
  int status = -1;  // exit status, -1 when the tool did not exit normally
  std::string out;
  std::string err;
};

// args are already quoted for the shell; env (such as "env -u X Y=1") is put
// before the tool's path.
inline ToolRun RunTool(const std::string& args, const std::string& env = "") {
  // The program's own folder keeps parallel test processes apart, the counter
  // the runs of one test.
  static int counter = 0;
  const std::string errFile = ProgramTempFolder().File("tool_err_" + std::to_string(++counter));
  // The tool journals every change it makes to a drive: into the program's
  // own folder, never the user's, unless the test names a place itself.
  const std::string journal = env.find("XDG_STATE_HOME") == std::string::npos
                                  ? "XDG_STATE_HOME='" + ProgramTempFolder().File("state") + "' "
                                  : "";
  const std::string command = journal + (env.empty() ? "" : env + " ") + "'" + VELMO_TOOL + "' " +
                              args + " 2>'" + errFile + "'";
  ToolRun run;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[4096];
  std::size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, n);
  const int raw = pclose(pipe);
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  if (FILE* f = std::fopen(errFile.c_str(), "r")) {
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) run.err.append(buffer, n);
    std::fclose(f);
  }
  std::remove(errFile.c_str());
  return run;
}

}  // namespace velmo::testing
