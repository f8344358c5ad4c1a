// A folder of its own in the test temporary folder (TMPDIR, or the system's),
// removed with everything in it when its owner goes, whether the test passed
// or failed.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <system_error>

namespace velmo::testing {

class TempFolder {
 public:
  // stem names the folder for whoever finds one left by a crashed run.
  explicit TempFolder(const std::string& stem = "velmo") {
    const std::filesystem::path base = ::testing::TempDir();
    std::random_device random;
    for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
      const std::filesystem::path candidate = base / (stem + "-" + std::to_string(random()));
      std::error_code error;
      if (std::filesystem::create_directory(candidate, error)) path_ = candidate.string();
    }
  }
  ~TempFolder() {
    if (path_.empty()) return;
    std::error_code error;
    std::filesystem::remove_all(path_, error);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  // False when no folder could be made; Path() is then empty.
  bool Ready() const { return !path_.empty(); }
  // The folder, without a trailing separator.
  const std::string& Path() const { return path_; }
  // A path of the folder, for a file or folder the test makes there.
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// A folder for the whole test program, removed when the program ends.
inline const TempFolder& ProgramTempFolder() {
  static const TempFolder folder("velmo-test");
  return folder;
}

// The whole content of a file, byte for byte (empty when it cannot be read).
inline std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace velmo::testing
