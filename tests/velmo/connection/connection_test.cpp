// Opening and closing the link through Velmo, node 0's drive type and the
// library version texts.
#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <string>

#include "commvelmo.h"
#include "commvelmo/fieldbus/base_unit.h"
#include "commvelmo/state.h"
#include "platform/environment.h"
#include "sim/drive.h"
#include "sim/inprocess_link.h"
#include "tests/commvelmo/fieldbus_fixture.h"
#include "velmo.h"
#include "velmo/library.h"
#include "velmo/state/node_state.h"

namespace velmo::test {
namespace {

constexpr int32_t kPort = 3;

// Fixture for opening and closing over a simulated serial drive on kPort. Every test starts from
// reset library and comm state, so link type, port number and node 0's drive type come from the
// test's own calls and not from an earlier test.
class ConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // No motion library: the fieldbus cannot be made ready.
    platform::SetEnvironment("ZEK_INSTALL_DIR", "");
    platform::SetEnvironment("ZEK_MDK_DIR", "");
    ResetLibrary();
    comm::ResetCommState();
    sim::UseInProcessDrive(drive, kPort);
  }
  void TearDown() override {
    // ClosePort would not do here: the ClosePort test ends with link type 9 and the serial port
    // still open, and ClosePort leaves the port alone in that state.
    InitComPort(0, 19200);
    sim::RemoveInProcessDrive();
    comm::ResetCommState();
    ResetLibrary();
  }
  static int32_t Node0DriveType() { return state::Nodes().At(0)->driveType; }
  static bool PortOpen() { return comm::Comm().port != nullptr; }
  // A register read over whatever link is open.
  static int32_t ReadSomething() {
    // The status is what counts, the value read is dropped: 1 while a link answers, 3 once the
    // port has been closed.
    int32_t value = 0;
    return GetVarFromFPGA(30, &value, nullptr);
  }

  // A member, so it is still alive when TearDown takes it off the link; the fixture is destroyed
  // only after that.
  sim::Drive drive;
};

TEST_F(ConnectionTest, SerialOpen) {
  // Starts at the fieldbus value, so the 1 expected below can only have been written by UsePort.
  state::Nodes().At(0)->driveType = 2;
  EXPECT_EQ(UsePort(kPort, 19200, 1, 0, 0, nullptr), 1);
  EXPECT_EQ(GetCommType(), 1);
  EXPECT_EQ(GetComport(), kPort);
  EXPECT_EQ(Node0DriveType(), 1);
  EXPECT_EQ(ReadSomething(), 1);
}

TEST_F(ConnectionTest, OpenCases) {
  struct Case {
    const char* what;
    int32_t (*open)();
    int32_t status;
    bool portOpen;
    // The number GetComport reports, kept apart from portOpen because the two differ: ports 33 and
    // 8 both fail with status 2 and no open port, yet 33 leaves 0 and 8 leaves 8.
    int32_t portAfter;
  };
  const Case cases[] = {
      {"UsePort serial", [] { return UsePort(kPort, 19200, 1, 0, 0, nullptr); }, 1, true, kPort},
      {"UsePort unsupported baud", [] { return UsePort(kPort, 9600, 1, 0, 0, nullptr); }, 1, false, 0},
      {"UsePort port 33", [] { return UsePort(33, 19200, 1, 0, 0, nullptr); }, 2, false, 0},
      {"UsePort unknown port", [] { return UsePort(8, 19200, 1, 0, 0, nullptr); }, 2, false, 8},
      {"UsePort2 serial", [] { return UsePort2(kPort, 115200, 1, 0, 0, 1, "10.0.0.1", 5000); }, 1, true, kPort},
      {"UsePort3 serial",
       [] { return UsePort3(kPort, 19200, 1, 0, 0, 0, nullptr, 0, nullptr, nullptr, nullptr); }, 1, true, kPort},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from a working port, so a closed port afterwards is the doing of the case
    // itself and no failure carries over into the next one.
    ASSERT_EQ(UsePort(kPort, 19200, 1, 0, 0, nullptr), 1);
    EXPECT_EQ(c.open(), c.status);
    EXPECT_EQ(PortOpen(), c.portOpen);
    EXPECT_EQ(GetComport(), c.portAfter);
    EXPECT_EQ(Node0DriveType(), 1);
  }
}

TEST_F(ConnectionTest, UnknownLinkTypeChangesNothing) {
  ASSERT_EQ(UsePort(kPort, 19200, 1, 0, 0, nullptr), 1);
  // Differs from the 1 that the serial open has just set, so a rejected call that still wrote the
  // serial drive type would show.
  state::Nodes().At(0)->driveType = 2;
  int32_t version = 4;
  char message[120] = "untouched";
  int32_t code = 77;
  // Values around the accepted link types 1 and 2, and a negative one. The state is checked once
  // after the loop, so a lasting change by any of the twelve calls fails the test.
  for (int32_t type : {0, 3, 5, -1}) {
    SCOPED_TRACE(type);
    EXPECT_EQ(UsePort(kPort, 19200, type, 0, 0, &version), 3);
    EXPECT_EQ(UsePort2(kPort, 19200, type, 1, 0, 1, "10.0.0.1", 5000), 3);
    EXPECT_EQ(UsePort3(kPort, 19200, type, 1, 0, 0, nullptr, 0, &version, &code, message), 3);
  }
  EXPECT_EQ(Node0DriveType(), 2);
  EXPECT_EQ(GetCommType(), 1);
  EXPECT_EQ(GetComport(), kPort);
  EXPECT_TRUE(PortOpen());
  EXPECT_EQ(version, 4);
  EXPECT_EQ(code, 77);
  EXPECT_STREQ(message, "untouched");
}

TEST_F(ConnectionTest, FieldbusOpenWithoutMotionLibrary) {
  struct Case {
    const char* what;
    // One signature for all the openers; each wrapper passes on only the outputs its function
    // takes.
    int32_t (*open)(int32_t* version, int32_t* code, char* message);
  };
  const Case cases[] = {
      {"UsePort", [](int32_t* v, int32_t*, char*) { return UsePort(0, 0, 2, 1, 0, v); }},
      {"UsePort2 by number", [](int32_t*, int32_t*, char*) { return UsePort2(0, 0, 2, 1, 0, 0, nullptr, 0); }},
      {"UsePort2 by address", [](int32_t*, int32_t*, char*) { return UsePort2(0, 0, 2, 1, 0, 1, "10.0.0.1", 5000); }},
      {"UsePort3", [](int32_t* v, int32_t* c, char* m) { return UsePort3(0, 0, 2, 1, 0, 1, "10.0.0.1", 5000, v, c, m); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Set back to 1 in every round, otherwise the 2 left by the previous case would satisfy the
    // check below.
    state::Nodes().At(0)->driveType = 1;
    int32_t version = 3;
    int32_t code = 0;
    char message[120] = "";
    EXPECT_EQ(c.open(&version, &code, message), 29);
    EXPECT_EQ(Node0DriveType(), 2) << "set before the link is opened";
    EXPECT_EQ(version, 3);
    EXPECT_EQ(code, 0);
    EXPECT_STREQ(message, "");
    EXPECT_EQ(GetCommType(), 1) << "a failed fieldbus open leaves the link type";
  }
}

TEST_F(ConnectionTest, ClosePort) {
  ASSERT_EQ(UsePort(kPort, 19200, 1, 0, 0, nullptr), 1);
  EXPECT_EQ(ClosePort(), 1);
  EXPECT_FALSE(PortOpen());
  EXPECT_EQ(GetComport(), 0);
  EXPECT_EQ(ReadSomething(), 3);
  EXPECT_EQ(ClosePort(), 1) << "closing twice";
  EXPECT_EQ(Node0DriveType(), 1) << "closing keeps the drive type";

  // On the fieldbus link closing goes to the fieldbus; with no adaptor there
  // is nothing to shut down.
  ASSERT_EQ(UsePort(kPort, 19200, 1, 0, 0, nullptr), 1);
  // Switched by hand while the serial port is open, so that PortOpen tells which link ClosePort
  // acted on.
  comm::Comm().linkType = 2;
  EXPECT_EQ(ClosePort(), 1);
  EXPECT_TRUE(PortOpen()) << "the serial port is not touched";
  EXPECT_EQ(GetCommType(), 2);

  // A link type that is neither serial nor fieldbus: ClosePort closes nothing and still reports 1.
  comm::Comm().linkType = 9;
  EXPECT_EQ(ClosePort(), 1);
  EXPECT_TRUE(PortOpen());
}

TEST_F(ConnectionTest, ReplySleep) {
  // The return value echoes the argument, while the stored time is kept positive: -5 comes back as
  // -5 but is stored as 1, and 25 is stored as it is.
  EXPECT_EQ(ChangeGetSleepTime_Velmo(-5), -5);
  EXPECT_EQ(comm::Comm().replySleepMs, 1);
  EXPECT_EQ(ChangeGetSleepTime_Velmo(25), 25);
  EXPECT_EQ(comm::Comm().replySleepMs, 25);
}

TEST_F(ConnectionTest, VersionTexts) {
  char text[96];
  // The filler makes every byte the call does not write recognisable.
  std::memset(text, 'x', sizeof text);
  DLLVersion_Velmo(text);
  EXPECT_STREQ(text, "2.10.2.0 and 2.10.2.0");
  // The text has 8 + 5 + 8 = 21 characters, so its terminator sits at index 21 and index 22 is the
  // first byte that must keep the filler.
  EXPECT_EQ(text[22], 'x') << "nothing written past the text";

  std::memset(text, 'x', sizeof text);
  DLLCompileTime_Velmo(text);
  // Exactly one space before the day: the compiler's __DATE__ pads a one-digit day with a second
  // space, which this pattern refuses.
  EXPECT_TRUE(std::regex_match(
      std::string(text),
      std::regex("(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [1-9][0-9]? [0-9]{4} "
                 "[0-9]{2}:[0-9]{2}:[0-9]{2}")))
      << text;

  std::memset(text, 'x', sizeof text);
  BreloVersion_Velmo(text);
  EXPECT_STREQ(text, "None");

  // Starts at -1 so that the 0 must have been written by the call; without a motion library the
  // call still succeeds.
  int32_t axes = -1;
  EXPECT_EQ(GetMaxNumQuorixAxes_Velmo(&axes), 1);
  EXPECT_EQ(axes, 0);
}

// UsePort2 and UsePort3 reach the controller by its network address when
// the low byte of useIp is non-zero, by its number otherwise.
class ConnectionAddressFlagTest : public ::testing::Test {
 protected:
  void SetUp() override {
    comm::testing::UseMotionFolders(comm::testing::kGen3Dir, "");
    ResetLibrary();
  }
  void TearDown() override {
    comm::testing::UseMotionFolders("", "");
    ResetLibrary();
  }
};

TEST_F(ConnectionAddressFlagTest, OnlyTheLowByteOfUseIpCounts) {
  using comm::CBaseUnitQuorix;
  comm::testing::MotionLibrary library = comm::testing::MotionLibrary::Gen3();
  ASSERT_TRUE(library.Loaded());
  library.Reset();
  struct Case {
    int32_t useIp;
    int32_t mode;
  };
  // Worked through the low byte: 0x100 ends in 00 and goes by number although it is non-zero,
  // 0x1FF ends in FF and goes by address. In two's complement -256 is 0xFFFFFF00, so by number,
  // and -1 is all ones, so by address.
  const Case cases[] = {
      {0, CBaseUnitQuorix::kByControllerNumber},     {1, CBaseUnitQuorix::kByNetworkAddress},
      {0x100, CBaseUnitQuorix::kByControllerNumber}, {0x1FF, CBaseUnitQuorix::kByNetworkAddress},
      {-256, CBaseUnitQuorix::kByControllerNumber},  {-1, CBaseUnitQuorix::kByNetworkAddress},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.useIp);
    for (bool third : {false, true}) {
      SCOPED_TRACE(third ? "UsePort3" : "UsePort2");
      const int32_t status =
          third ? UsePort3(0, 0, 2, 5, 2, c.useIp, "10.0.0.1", 502, nullptr, nullptr, nullptr)
                : UsePort2(0, 0, 2, 5, 2, c.useIp, "10.0.0.1", 502);
      // Both checks stop the test on failure, because the adaptor is dereferenced right after
      // them.
      ASSERT_EQ(status, 1);
      ASSERT_NE(comm::Comm().fieldbusAdaptor, nullptr);
      EXPECT_EQ(comm::Comm().fieldbusAdaptor->ConnectMode(), c.mode);
      EXPECT_EQ(ClosePort(), 1);
    }
  }
}

}  // namespace
}  // namespace velmo::test
