// A velmo-sim process for a benchmark: started with the given options, its
// device path read from a link file and its standard error (the --trace
// lines) kept in a trace file, all in a folder of its own that goes with it.
//
// VELMO_SIM_TOOL may name the velmo-sim program; by default it is the one of
// this build tree.
#pragma once

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/environment.h"

namespace velmo::bench {

inline std::string SimTool() {
  std::string tool;
  if (velmo::platform::GetEnvironment("VELMO_SIM_TOOL", &tool) && !tool.empty()) return tool;
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  return (self.parent_path().parent_path() / "sim" / "velmo-sim").string();
}

class SimProcess {
 public:
  // stem names the folder; options go to velmo-sim before --link-file.
  SimProcess(const std::string& stem, const std::string& options) {
    folder_ = std::filesystem::temp_directory_path() /
              ("velmo-bench-" + stem + "-" + std::to_string(std::time(nullptr)));
    std::filesystem::create_directories(folder_);
    const std::string command = "sh -c 'echo $$ > " + Path("pid") + "; exec " + SimTool() + " " + options +
                                " --link-file " + Path("link") + " 2> " + Path("trace") + " > /dev/null' &";
    if (std::system(command.c_str()) != 0) return;
    for (int i = 0; i < 500 && device_.empty(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      std::ifstream in(Path("link"));
      std::getline(in, device_);
    }
    std::ifstream pid(Path("pid"));
    pid >> pid_;
  }
  ~SimProcess() {
    if (!pid_.empty()) std::system(("kill " + pid_ + " 2> /dev/null").c_str());
    std::error_code error;
    std::filesystem::remove_all(folder_, error);
  }
  SimProcess(const SimProcess&) = delete;
  SimProcess& operator=(const SimProcess&) = delete;

  bool Ready() const { return !device_.empty(); }
  const std::string& Device() const { return device_; }
  // A file of the process's folder ("trace" is its standard error).
  std::string Path(const char* name) const { return (folder_ / name).string(); }
  void ClearTrace() const { std::ofstream(Path("trace"), std::ios::trunc); }

 private:
  std::filesystem::path folder_;
  std::string device_;
  std::string pid_;
};

}  // namespace velmo::bench
