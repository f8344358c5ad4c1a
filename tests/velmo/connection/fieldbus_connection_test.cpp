// Opening and closing the fieldbus link through Velmo's connection operations,
// with our motion libraries behind them.
#include <optional>

#include "commvelmo.h"
#include "commvelmo/fieldbus/base_unit.h"
#include "tests/commvelmo/fieldbus_fixture.h"
#include "velmo.h"
#include "velmo/library.h"
#include "velmo/state/node_state.h"

namespace velmo::comm::testing {
namespace {

// Runs the connection calls against motion libraries that log what they are asked, so a test can
// tell which generation was used and how. The Velmo state is reset on top of the base fixture's
// own setup and teardown.
class FieldbusConnectionTest : public FieldbusTest {
 protected:
  void SetUp() override {
    FieldbusTest::SetUp();
    velmo::ResetLibrary();
  }
  void TearDown() override {
    // The handles are dropped here and not left to the fixture's destructor, which would run only
    // after the base teardown.
    gen3_.reset();
    gen4_.reset();
    FieldbusTest::TearDown();
    velmo::ResetLibrary();
  }
  // Both generations available; their libraries reset.
  void UseBoth() {
    UseMotionFolders(kGen3Dir, kGen4Dir);
    gen3_.emplace(MotionLibrary::Gen3());
    gen4_.emplace(MotionLibrary::Gen4());
    // Clears the logs, since the tests look at the first entry or expect none at all.
    gen3_->Reset();
    gen4_->Reset();
  }
  // Valid only after UseBoth: the optional is dereferenced unchecked. A test that wants one
  // generation alone holds its own local handle instead.
  MotionLibrary& Gen3() { return *gen3_; }
  MotionLibrary& Gen4() { return *gen4_; }
  static std::string Brelo() {
    char text[64] = {};
    BreloVersion_Velmo(text);
    return text;
  }

 private:
  std::optional<MotionLibrary> gen3_, gen4_;
};

TEST_F(FieldbusConnectionTest, UsePortConnectsByControllerNumber) {
  UseBoth();
  // With 0 passed in and both generations available, generation 4 is taken and reported back;
  // generation 3 must not be called even once.
  int32_t version = 0;
  EXPECT_EQ(1, UsePort(0, 0, 2, 5, 2, &version));
  EXPECT_EQ(4, version);
  EXPECT_EQ(2, velmo::state::Nodes().At(0)->driveType);
  EXPECT_EQ(2, GetCommType());
  EXPECT_EQ("V4", Brelo());
  ASSERT_FALSE(Gen4().Log().empty());
  EXPECT_EQ("breloControlCreateVerify 3 2 1 0 04.00 16 -> 0x0", Gen4().Log().front());
  EXPECT_TRUE(Gen3().Log().empty());
  int32_t count = 0;
  EXPECT_EQ(1, GetMaxNumQuorixAxes_Velmo(&count));
  EXPECT_EQ(64, count);
}

TEST_F(FieldbusConnectionTest, UsePort3HandsTheGenerationDown) {
  UseBoth();
  // Here version is a request: 3 selects generation 3 although 4 is available too. On success the
  // message buffer is left as it was.
  int32_t version = 3, code = 0;
  char message[64] = "untouched";
  EXPECT_EQ(1, UsePort3(0, 0, 2, 5, 2, 0, nullptr, 0, &version, &code, message));
  EXPECT_EQ(3, version);
  EXPECT_EQ("V3", Brelo());
  EXPECT_EQ(0, code);
  EXPECT_STREQ("untouched", message);
  ASSERT_FALSE(Gen3().Log().empty());
  EXPECT_EQ("breloControlCreate 3 2 -> 0x0", Gen3().Log().front());
}

TEST_F(FieldbusConnectionTest, UsePort2WithAnEmptyAddressStillAsksByNetworkAddress) {
  UseMotionFolders(kGen3Dir, "");
  MotionLibrary library = MotionLibrary::Gen3();
  library.Reset();
  // The flag of 1 decides the connect mode, not the address text, and the log shows that text and
  // port 502 handed on as given.
  EXPECT_EQ(1, UsePort2(0, 0, 2, 5, 2, 1, "", 502));
  ASSERT_FALSE(library.Log().empty());
  EXPECT_EQ("breloControlCreate 4 0 \"\":502 -> 0x0", library.Log().front());
  EXPECT_EQ(CBaseUnitQuorix::kByNetworkAddress, Comm().fieldbusAdaptor->ConnectMode());
}

TEST_F(FieldbusConnectionTest, ClosePortShutsTheFieldbusDown) {
  UseBoth();
  ASSERT_EQ(1, UsePort(0, 0, 2, 5, 2, nullptr));
  // A failing node deletion surfaces as ClosePort's own status 10, not as the library's 0x77. Once
  // the failure is lifted, the next open must work again without any reset in between.
  Gen4().Fail("NodeDelete", 0x77);
  EXPECT_EQ(10, ClosePort());
  Gen4().Fail("NodeDelete", 0);
  ASSERT_EQ(1, UsePort(0, 0, 2, 5, 2, nullptr));
  EXPECT_EQ(1, ClosePort());
  // Checked after the second close, so it also covers whatever the failed first close could have
  // left behind.
  EXPECT_EQ(0, Gen4().LiveTotal());
  EXPECT_EQ(1, ClosePort());  // already closed: nothing to report
  EXPECT_EQ("V4", Brelo());  // the adaptor stays the one in use
}

}  // namespace
}  // namespace velmo::comm::testing
