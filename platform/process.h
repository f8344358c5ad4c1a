// Tool seam: tools/velmo runs itself once per serial port with it.
// Child processes: started with their output in files, waited for with a
// bound, ended when they overrun it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace velmo::platform {

// The path of this process's own program file; empty when it cannot be told.
std::string OwnProgramPath();

class ChildProcess {
 public:
  ChildProcess() = default;
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Starts program with args (args[0] is the first argument, not the
  // program), its standard output into outFile and its standard error into
  // errFile (both made afresh), standard input from nothing. The child gets
  // this process's environment. False when it could not be started.
  bool Start(const std::string& program, const std::vector<std::string>& args,
             const std::string& outFile, const std::string& errFile);
  // Waits at most waitMs for the child to end. True once it ended, with its
  // exit status in *status (-1 when it did not exit on its own).
  bool Wait(uint32_t waitMs, int* status);
  // Ends the child at once and reaps it.
  void Kill();
  bool Running() const { return running_; }

 private:
  intptr_t id_ = 0;  // process id, or the process handle on Windows
  bool running_ = false;
  int status_ = -1;
};

}  // namespace velmo::platform
