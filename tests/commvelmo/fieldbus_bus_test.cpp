// Our motion library's virtual bus: each listed node answers with a drive of
// its own, a node not listed does not answer, and a state folder keeps each
// drive's EEPROM from one session to the next.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "tests/commvelmo/fieldbus_fixture.h"
#include "tests/support/temp_folder.h"
#include "velmo.h"

namespace velmo::comm::testing {
namespace {

class VirtualBusTest : public FieldbusTest {
 protected:
  void SetUp() override {
    FieldbusTest::SetUp();
    velmo::ResetLibrary();
    UseMotionFolders("", kGen4Dir);
    library_.emplace(MotionLibrary::Gen4());
    ASSERT_TRUE(library_->Loaded());
    library_->Reset();
    module_ = platform::LoadModule(V4LibraryPaths(kGen4Dir)[0]);
    setBus_ = reinterpret_cast<sim::motion::SetBusFn>(
        platform::FindFunction(module_, sim::motion::kSetBus));
    ASSERT_NE(nullptr, setBus_);
  }
  void TearDown() override {
    ClosePort();
    setBus_("", "");
    platform::FreeModule(module_);
    library_.reset();
    FieldbusTest::TearDown();
    velmo::ResetLibrary();
  }
  // Opens node on controller 0; whether it answered.
  bool Open(int node) {
    ClosePort();
    return UsePort(0, 0, 2, node, 0, nullptr) == 1 && Comm().fieldbusAdaptor != nullptr &&
           Comm().fieldbusAdaptor->Connected();
  }
  std::string Serial() {
    char text[25] = {};
    EXPECT_EQ(1, GetStringOnline_Velmo("SerialNum", "", text));
    return text;
  }

  sim::motion::SetBusFn setBus_ = nullptr;
  velmo::testing::TempFolder folder_{"velmo-motion-bus"};

 private:
  std::optional<MotionLibrary> library_;
  platform::ModuleHandle module_ = nullptr;
};

TEST_F(VirtualBusTest, ListedNodesAnswerWithDrivesOfTheirOwn) {
  ASSERT_EQ(0, setBus_("1:28,3:30:3.2N,9:26:3.2B:MY-SERIAL", ""));
  const struct {
    int node;
    int32_t model;
    const char* serial;
  } listed[] = {{1, 28, "VS060-N00001"}, {3, 30, "VS060-N00003"}, {9, 26, "MY-SERIAL"}};
  for (const auto& c : listed) {
    SCOPED_TRACE(c.node);
    ASSERT_TRUE(Open(c.node));
    int32_t model = 0;
    EXPECT_EQ(1, GetModelOnline_Velmo(&model));
    EXPECT_EQ(c.model, model);
    EXPECT_EQ(c.serial, Serial());
  }
  for (int absent : {0, 2, 10, 127}) EXPECT_FALSE(Open(absent)) << absent;
  // Back to the one drive every node talks to.
  ASSERT_EQ(0, setBus_("", ""));
  EXPECT_TRUE(Open(2));
}

TEST_F(VirtualBusTest, MalformedLayoutChangesNothing) {
  ASSERT_EQ(0, setBus_("1:28", ""));
  for (const char* bad : {"1", "1:99", "1:28,1:30", "x:28", "128:28", "1:28:bad"}) {
    EXPECT_EQ(-1, setBus_(bad, "")) << bad;
  }
  EXPECT_TRUE(Open(1));
  EXPECT_FALSE(Open(2));
}

TEST_F(VirtualBusTest, StateFolderKeepsEachEeprom) {
  ASSERT_TRUE(folder_.Ready());
  ASSERT_EQ(0, setBus_("1:28,2:28", folder_.Path().c_str()));
  ASSERT_TRUE(Open(2));
  int32_t tag = 0, data = 0;
  ASSERT_EQ(1, GetVarFromEEPROM(40, &tag, &data));
  ASSERT_EQ(1, PutVarToEEPROM(40, tag, data ^ 0x5A));
  ClosePort();  // the node is deleted: its drive's state is saved
  EXPECT_TRUE(std::filesystem::exists(folder_.File("node-2.state")));

  // A new session on the same folder: node 2 has it, node 1 does not.
  ASSERT_EQ(0, setBus_("", ""));
  ASSERT_EQ(0, setBus_("1:28,2:28", folder_.Path().c_str()));
  int32_t tag2 = 0, data2 = 0;
  ASSERT_TRUE(Open(2));
  ASSERT_EQ(1, GetVarFromEEPROM(40, &tag2, &data2));
  EXPECT_EQ(data ^ 0x5A, data2);
  ASSERT_TRUE(Open(1));
  ASSERT_EQ(1, GetVarFromEEPROM(40, &tag2, &data2));
  EXPECT_EQ(data, data2);
}

}  // namespace
}  // namespace velmo::comm::testing
