// The fieldbus openings of IVelmo2 and IVelmo3 through our generation-4
// motion library, whose call log shows how the controller was asked for.
#include <gtest/gtest.h>

#include <string>

// Before <windows.h>, whose FreeModule macro would rename the declaration.
#include "platform/module.h"
#include "com_client.h"
#include "commvelmo/fieldbus/library_paths.h"
#include "sim/motionlib/motion_control.h"
#undef FreeModule

namespace velmocom::testing {
namespace {

const std::string kGen4Dir = std::string(VELMO_MOTION_DIR) + "/gen4";

// The server's CommVelmo looks for the motion library when it is loaded, so
// the folder is named before the first test creates an object.
class MotionFolder : public ::testing::Environment {
 public:
  void SetUp() override { SetEnvironmentVariableA(velmo::comm::kMdkDirVariable, kGen4Dir.c_str()); }
};
[[maybe_unused]] ::testing::Environment* const kMotionFolder = ::testing::AddGlobalTestEnvironment(new MotionFolder);

class Fieldbus : public RegisteredServer {
 protected:
  void SetUp() override {
    RegisteredServer::SetUp();
    ASSERT_HRESULT_SUCCEEDED(CreateByProgId(L"VelmoCom.Velmo", IID_IVelmo4, velmo_.OutVoid()));
    // Loaded here first, by the path the server's CommVelmo takes, so that
    // both use one instance and its call log.
    const std::string path = velmo::comm::V4LibraryPaths(kGen4Dir)[0];
    library_ = velmo::platform::LoadModule(path);
    if (!library_) GTEST_SKIP() << "no generation-4 motion library at " << path;
    ClearLog();
  }
  void TearDown() override {
    if (velmo_) {
      INT stat = 0;
      velmo_->CloseComPort(&stat);
    }
    if (library_) velmo::platform::FreeModule(library_);
  }
  template <class F>
  F Fn(const char* name) {
    return reinterpret_cast<F>(velmo::platform::FindFunction(library_, name));
  }
  void ClearLog() { Fn<velmo::sim::motion::ClearLogFn>(velmo::sim::motion::kClearLog)(); }
  std::string Log() {
    auto copy = Fn<velmo::sim::motion::CallLogFn>(velmo::sim::motion::kCallLog);
    std::string text(static_cast<size_t>(copy(nullptr, 0)) + 1, '\0');
    copy(text.data(), static_cast<int32_t>(text.size()));
    return text.c_str();
  }

  Ref<IVelmo4> velmo_;
  velmo::platform::ModuleHandle library_ = nullptr;
};

TEST_F(Fieldbus, UseComPort2WithAnEmptyAddressStillAsksByNetworkAddress) {
  Bstr empty(L"");
  INT stat = 0;
  ASSERT_EQ(velmo_->UseComPort2(0, 0, 2, 1, 0, empty, 5000, &stat), S_OK);
  const std::string log = Log();
  // Type 4 is a controller found by network address, with its text and port.
  EXPECT_NE(log.find("breloControlCreateVerify 4 "), std::string::npos) << log;
  EXPECT_NE(log.find("\"\":5000"), std::string::npos) << log;

  // UseComPort asks for the controller by number (type 3).
  INT quorix = 4;
  ASSERT_EQ(velmo_->CloseComPort(&stat), S_OK);
  ClearLog();
  ASSERT_EQ(velmo_->UseComPort(0, 0, 2, 1, 0, &quorix, &stat), S_OK);
  EXPECT_NE(Log().find("breloControlCreateVerify 3 "), std::string::npos) << Log();
}

TEST_F(Fieldbus, UseComPort3PassesTheAddressAndLeavesNoMessage) {
  Bstr address(L"192.168.10.7");
  INT quorix = 4;
  LONG code = -1;
  Bstr message(L"old");
  INT stat = 0;
  ASSERT_EQ(velmo_->UseComPort3(0, 0, 2, 1, 0, address, 502, &quorix, &code, message.Out(), &stat), S_OK);
  EXPECT_NE(Log().find("\"192.168.10.7\":502"), std::string::npos) << Log();
  EXPECT_EQ(code, 0) << "the fieldbus opening sets no error code";
  EXPECT_TRUE(message.IsNull());
}

// The motion library's virtual drive has the programming engine of the
// serial one: an erase goes through its byte channel and succeeds.
TEST_F(Fieldbus, EraseFlashOverTheFieldbus) {
  INT quorix = 4;
  INT stat = 0;
  ASSERT_EQ(velmo_->UseComPort(0, 0, 2, 1, 0, &quorix, &stat), S_OK);
  ASSERT_EQ(stat, 1);
  ClearLog();
  EXPECT_EQ(velmo_->EraseFlash(&stat), S_FALSE);  // status 1
  EXPECT_EQ(stat, 1);
  // The finished answer read on the programming byte channel, and the end byte sent.
  EXPECT_NE(Log().find("breloQxNodeCommand 0 2 0 0 0x0 0 -> 0x0"), std::string::npos) << Log();
  EXPECT_NE(Log().find("breloQxNodeCommand 0 2 0 1 0x0 0 -> 0x0"), std::string::npos) << Log();
}

}  // namespace
}  // namespace velmocom::testing
