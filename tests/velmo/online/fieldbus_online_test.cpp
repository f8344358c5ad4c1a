// Online register map access over the fieldbus: the codec's reads reach the
// virtual drive behind our motion library, and the Mitutoyo flag follows the
// node's FPGA version.
#include <optional>

#include "commvelmo.h"
#include "commvelmo/fieldbus/base_unit.h"
#include "tests/commvelmo/fieldbus_fixture.h"
#include "velmo/library.h"
#include "velmo/online/register_map.h"

namespace velmo::comm::testing {
namespace {

using FieldbusOnlineTest = Gen4VelmoTest;

TEST_F(FieldbusOnlineTest, SettingIsReadTwiceOverTheFieldbus) {
  Library().Drive().SetReg(21, 0x37);  // KVFF
  int32_t raw = -1;
  EXPECT_EQ(1, velmo::online::ReadLiveRaw("KVFF", &raw));
  EXPECT_EQ(0x37, raw);
  const std::vector<std::string> expected = {
      "breloQxNodeCommand 0 0 0 0 0x15 0 -> 0x0",
      "breloQxNodeCommand 0 0 0 0 0x15 0 -> 0x0",
  };
  EXPECT_EQ(expected, Library().Log());
}

TEST_F(FieldbusOnlineTest, EepromCellIsReadOverTheFieldbus) {
  Library().Drive().SetCell(22, 0x5C, 21);  // KVFF's cell, tagged with its register
  int32_t raw = -1;
  EXPECT_EQ(1, velmo::online::ReadNVRaw("KVFF", &raw));
  EXPECT_EQ(0x5C, raw);
}

TEST_F(FieldbusOnlineTest, FailingNodeCommandFailsTheRead) {
  Library().Fail("NodeCommand", 0x42);
  int32_t raw = -1;
  EXPECT_EQ(15, velmo::online::ReadLiveRaw("KVFF", &raw));
}

TEST_F(FieldbusOnlineTest, MitutoyoFlagReadsAsDisabledUnlessTheFpgaIsNewer) {
  struct Case {
    uint32_t first, second;
    bool supported;
  } cases[] = {
      {0x0400, 0x020E, true},
      {0x0401, 0x0000, true},
      {0x0400, 0x020D, false},      // the threshold itself is not enough
      {0x0300, 0xFFFF, false},
      {0x0400, 0xFFFF020D, false},  // only the low 16 bits of the second word count
      {0xFFFF, 0x0000, true},
  };
  Library().Drive().SetReg(121, 0x00);  // AFBMitEn clear: enabled
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.first << " " << c.second);
    Library().SetFpgaVersion(c.first, c.second);
    EXPECT_EQ(c.supported, velmo::online::MitutoyoSupported());
    int32_t raw = -1;
    EXPECT_EQ(1, velmo::online::ReadLiveRaw("AFBMitEn", &raw));
    EXPECT_EQ(c.supported ? 0 : 1, raw);
  }
}

TEST_F(FieldbusOnlineTest, MitutoyoUnsupportedWhenTheVersionCannotBeRead) {
  Library().Drive().SetReg(121, 0x00);
  Library().Fail("NodeCommand", 0x42);
  EXPECT_FALSE(velmo::online::MitutoyoSupported());
}

}  // namespace
}  // namespace velmo::comm::testing
