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
  // A second shut-down finds no controller to check.
  EXPECT_EQ(28, KillQuorix());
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
