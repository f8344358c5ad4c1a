// Shutting the fieldbus connection down: KillQuorix's code for each step at
// which the close can fail.
#include "commvelmo.h"
#include "commvelmo/fieldbus/base_unit.h"
#include "commvelmo/fieldbus/quorix_v4.h"
#include "tests/commvelmo/fieldbus_fixture.h"

namespace velmo::comm::testing {
namespace {

using FieldbusKillTest = FieldbusTest;

TEST_F(FieldbusKillTest, WithoutAnAdaptorSucceeds) {
  EXPECT_EQ(1, KillQuorix());
  UseMotionFolders(kGen3Dir, "");
  EXPECT_EQ(1, KillQuorix());  // loaded but never made the adaptor in use
}

TEST_F(FieldbusKillTest, ReportsTheStepAtWhichTheCloseFailed) {
  struct Case {
    const char* step;
    int32_t status;
  } cases[] = {
      {nullptr, 1},
      {"NodeValidate", 27},
      {"NodeDelete", 10},
      {"ControlValidate", 28},
      {"ControlDelete", 11},
  };
  for (int generation : {3, 4}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << "generation " << generation << " "
                                        << (c.step ? c.step : "no failure"));
      if (generation == 3) {
        UseMotionFolders(kGen3Dir, "");
      } else {
        UseMotionFolders("", kGen4Dir);
      }
      MotionLibrary library = generation == 3 ? MotionLibrary::Gen3() : MotionLibrary::Gen4();
      library.Reset();
      ASSERT_EQ(1, InitQuorix(3, 0, 0, nullptr, 0, nullptr, nullptr, nullptr));
      ASSERT_TRUE(Comm().fieldbusAdaptor->Connected());
      CBaseUnitQuorix* adaptor = Comm().fieldbusAdaptor;
      if (c.step != nullptr) library.Fail(c.step, 0x1234);
      EXPECT_EQ(c.status, KillQuorix());
      // The adaptor and the link type stay.
      EXPECT_EQ(adaptor, Comm().fieldbusAdaptor);
      EXPECT_EQ(2, GetCommType());
      char text[64] = {};
      CommBreloVersion(text);
      EXPECT_STREQ(generation == 3 ? "V3" : "V4", text);
    }
  }
}

TEST_F(FieldbusKillTest, RegisterAccessFailsAfterTheConnectionIsClosed) {
  UseMotionFolders("", kGen4Dir);
  MotionLibrary library = MotionLibrary::Gen4();
  library.Reset();
  ASSERT_EQ(1, InitQuorix(3, 0, 0, nullptr, 0, nullptr, nullptr, nullptr));
  int32_t value = -1, second = -1;
  ASSERT_EQ(1, GetVarFromFPGA(3, &value, &second));
  ASSERT_EQ(1, KillQuorix());
  EXPECT_EQ(15, GetVarFromFPGA(3, &value, &second));
  EXPECT_EQ(16, PutVarToFPGA(3, 1));
}

// A link with nothing left open in the library closes without a failure,
// though the library is still asked to check the absent controller.
TEST_F(FieldbusKillTest, NothingLeftOpenIsNoFailure) {
  struct Case {
    const char* what;
    bool nodeInRange;
    uint32_t identityHigh;
    bool killFirst;
  } cases[] = {
      {"second shut-down", true, 0x0003, true},
      {"node out of range, never opened", false, 0x0003, false},
      {"wrong identity, closed again", true, 0x0004, false},
  };
  for (int generation : {3, 4}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << "generation " << generation << " " << c.what);
      if (generation == 3) {
        UseMotionFolders(kGen3Dir, "");
      } else {
        UseMotionFolders("", kGen4Dir);
      }
      MotionLibrary library = generation == 3 ? MotionLibrary::Gen3() : MotionLibrary::Gen4();
      library.Reset();
      library.SetIdentity(0x0030, c.identityHigh);
      const int32_t node = c.nodeInRange ? 3 : (generation == 3 ? 33 : 65);
      ASSERT_EQ(1, InitQuorix(node, 0, 0, nullptr, 0, nullptr, nullptr, nullptr));
      if (c.killFirst) {
        ASSERT_EQ(1, KillQuorix());
      }
      library.ClearLog();
      EXPECT_EQ(1, KillQuorix());
      const std::vector<std::string> asked = {"breloControlValidate -> 0x101"};
      EXPECT_EQ(asked, library.Log());
      EXPECT_EQ(2, GetCommType());
    }
  }
}

// A controller that is still held but fails its check is reported every time.
TEST_F(FieldbusKillTest, HeldControllerFailingItsCheckIsReportedAgain) {
  UseMotionFolders(kGen3Dir, "");
  MotionLibrary library = MotionLibrary::Gen3();
  library.Reset();
  ASSERT_EQ(1, InitQuorix(3, 0, 0, nullptr, 0, nullptr, nullptr, nullptr));
  library.Fail("ControlValidate", 0x1234);
  EXPECT_EQ(28, KillQuorix());  // the node is gone, the controller stays
  EXPECT_EQ(28, KillQuorix());
  library.Fail("ControlValidate", 0);
  EXPECT_EQ(1, KillQuorix());
  EXPECT_EQ(0, library.LiveTotal());
}

TEST_F(FieldbusKillTest, CloseWithoutAStepGivesThirty) {
  // A generation-4 adaptor whose library lacks a function cannot close and
  // has no step to report.
  UseMotionFolders("", kGen4PartialDir);
  CBaseUnitQuorixV4 adaptor;
  ASSERT_FALSE(adaptor.LibraryReady());
  Comm().fieldbusAdaptor = &adaptor;
  EXPECT_EQ(30, KillQuorix());
  Comm().fieldbusAdaptor = nullptr;
}

}  // namespace
}  // namespace velmo::comm::testing
