// Shared set-up of the fieldbus tests: points the two environment variables
// at our motion libraries in the build tree, rebuilds CommVelmo's state so the
// adaptors load them, and reaches the libraries' test control functions.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "commvelmo.h"
#include "commvelmo/fieldbus/base_unit.h"
#include "commvelmo/fieldbus/library_paths.h"
#include "commvelmo/state.h"
#include "platform/environment.h"
#include "platform/module.h"
#include "sim/drive.h"
#include "sim/motionlib/motion_control.h"
#include "velmo/library.h"

namespace velmo::comm::testing {

inline const std::string kMotionDir = VELMO_MOTION_DIR;
inline const std::string kGen3Dir = kMotionDir + "/gen3";
inline const std::string kGen4Dir = kMotionDir + "/gen4";
inline const std::string kGen4Vc80Dir = kMotionDir + "/gen4-vc80";
inline const std::string kGen4PartialDir = kMotionDir + "/gen4-partial";
inline const std::string kEmptyDir = kMotionDir + "/no-library-here";

// An empty value clears the variable.
inline void SetEnv(const char* name, const std::string& value) {
  ASSERT_TRUE(platform::SetEnvironment(name, value)) << name;
}

// Sets both variables (empty removes one) and rebuilds CommVelmo's state as
// at load.
inline void UseMotionFolders(const std::string& installDir, const std::string& mdkDir) {
  SetEnv(kInstallDirVariable, installDir);
  SetEnv(kMdkDirVariable, mdkDir);
  ResetCommState();
}

// One of our motion libraries, loaded by the same path CommVelmo uses, so the
// same instance.
class MotionLibrary {
 public:
  explicit MotionLibrary(const std::string& path) : module_(platform::LoadModule(path)) {}
  ~MotionLibrary() { platform::FreeModule(module_); }
  MotionLibrary(const MotionLibrary&) = delete;
  MotionLibrary& operator=(const MotionLibrary&) = delete;

  static MotionLibrary Gen3() { return MotionLibrary(V3LibraryPath(kGen3Dir)); }
  static MotionLibrary Gen4() { return MotionLibrary(V4LibraryPaths(kGen4Dir)[0]); }

  MotionLibrary(MotionLibrary&& other) noexcept : module_(other.module_) { other.module_ = nullptr; }

  bool Loaded() const { return module_ != nullptr; }

  void Reset() { Fn<sim::motion::ResetFn>(sim::motion::kReset)(); }
  void Fail(const char* step, int32_t code, int32_t skip = 0) {
    ASSERT_EQ(0, Fn<sim::motion::SetFailureFn>(sim::motion::kSetFailure)(step, code, skip))
        << step;
  }
  void SetIdentity(uint32_t low, uint32_t high) {
    Fn<sim::motion::SetIdentityFn>(sim::motion::kSetIdentity)(low, high);
  }
  void SetFpgaVersion(uint32_t first, uint32_t second) {
    Fn<sim::motion::SetFpgaVersionFn>(sim::motion::kSetFpgaVersion)(first, second);
  }
  sim::Drive& Drive() {
    return *static_cast<sim::Drive*>(Fn<sim::motion::DriveFn>(sim::motion::kDrive)());
  }
  std::vector<std::string> Log() {
    auto copy = Fn<sim::motion::CallLogFn>(sim::motion::kCallLog);
    std::string text(static_cast<size_t>(copy(nullptr, 0)) + 1, '\0');
    copy(text.data(), static_cast<int32_t>(text.size()));
    std::vector<std::string> lines;
    std::istringstream in(text.c_str());
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  void ClearLog() { Fn<sim::motion::ClearLogFn>(sim::motion::kClearLog)(); }
  // Calls of a shape since the log was cleared (the log keeps only the latest).
  int64_t Calls(const std::string& shape) {
    auto copy = Fn<sim::motion::CallCountsFn>(sim::motion::kCallCounts);
    std::string text(static_cast<size_t>(copy(nullptr, 0)) + 1, '\0');
    copy(text.data(), static_cast<int32_t>(text.size()));
    std::istringstream in(text.c_str());
    for (std::string line; std::getline(in, line);) {
      const size_t space = line.rfind(' ');
      if (space != std::string::npos && line.compare(0, space, shape) == 0 && space == shape.size()) {
        return std::stoll(line.substr(space + 1));
      }
    }
    return 0;
  }
  int32_t Live(int32_t kind) { return Fn<sim::motion::LiveObjectsFn>(sim::motion::kLiveObjects)(kind); }
  int32_t LiveTotal() { return Live(0) + Live(1) + Live(2); }

 private:
  template <class F>
  F Fn(const char* name) {
    void* entry = platform::FindFunction(module_, name);
    if (entry == nullptr) {
      ADD_FAILURE() << "motion library lacks " << name;
      std::abort();
    }
    return reinterpret_cast<F>(entry);
  }

  platform::ModuleHandle module_;
};

// Leaves the environment and CommVelmo's state as the other tests expect.
class FieldbusTest : public ::testing::Test {
 protected:
  void SetUp() override { UseMotionFolders("", ""); }
  void TearDown() override { UseMotionFolders("", ""); }
};

// Velmo over a connected generation-4 fieldbus node: a fresh library state
// and our motion library with its call log cleared.
class Gen4VelmoTest : public FieldbusTest {
 protected:
  void SetUp() override {
    FieldbusTest::SetUp();
    velmo::ResetLibrary();
    UseMotionFolders("", kGen4Dir);
    library_.emplace(MotionLibrary::Gen4());
    ASSERT_TRUE(library_->Loaded());
    library_->Reset();
    ASSERT_EQ(1, InitQuorix(1, 0, 0, nullptr, 0, nullptr, nullptr, nullptr));
    ASSERT_TRUE(Comm().fieldbusAdaptor->Connected());
    library_->ClearLog();
  }
  void TearDown() override {
    library_.reset();
    FieldbusTest::TearDown();
    velmo::ResetLibrary();
  }
  MotionLibrary& Library() { return *library_; }

 private:
  std::optional<MotionLibrary> library_;
};

}  // namespace velmo::comm::testing
