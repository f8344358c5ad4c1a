// velmo-sim in the background for a tool test, in a folder of its own:
// stopped at scope end (it saves its state then) and its files removed.
#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "tests/support/temp_folder.h"

namespace velmo::testing {

class SimProcess {
 public:
  // stem names the folder.
  explicit SimProcess(const std::string& stem) : folder_(stem) {}
  ~SimProcess() { Stop(); }
  SimProcess(const SimProcess&) = delete;
  SimProcess& operator=(const SimProcess&) = delete;

  // A file of the folder, such as a state file to start it with.
  std::string File(const std::string& name) const { return folder_.File(name); }

  // Starts it with the options; false when it did not come up.
  bool Start(const std::string& options = "") {
    Stop();
    device_.clear();
    std::remove(File("link").c_str());
    const std::string command = std::string("'") + VELMO_SIM_TOOL + "' " + options + " --link-file '" +
                                File("link") + "' >/dev/null 2>&1 & echo $! > '" + File("pid") + "'";
    if (!folder_.Ready() || std::system(command.c_str()) != 0) return false;
    started_ = true;
    for (int i = 0; i < 100; ++i) {
      std::ifstream in(File("link"));
      const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (!text.empty() && text.back() == '\n') {
        device_ = text.substr(0, text.size() - 1);
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  // Ends it (TERM) and waits up to 10 s for it to be gone.
  void Stop() {
    if (!started_) return;
    started_ = false;
    const std::string stop = "p=$(cat '" + File("pid") +
                             "' 2>/dev/null) && kill -TERM $p 2>/dev/null; for i in $(seq 200); do "
                             "case \"$(ps -o stat= -p $p 2>/dev/null)\" in ''|Z*) exit 0;; esac; "
                             "sleep 0.05; done; exit 1";
    std::system(stop.c_str());
  }

  // The device path; empty until it came up.
  const std::string& Device() const { return device_; }
  // The environment that names the drive as the tool's port.
  std::string Env(int port) const { return "env VELMO_COM" + std::to_string(port) + "='" + device_ + "'"; }

 private:
  TempFolder folder_;
  std::string device_;
  bool started_ = false;
};

}  // namespace velmo::testing
