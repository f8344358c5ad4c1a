// The codec's Mitutoyo rule over the fieldbus: the FPGA version is asked after
// each reading of AFBMitEn, and a supporting FPGA makes its write verified.
#include <optional>
#include <string>
#include <vector>

#include "commvelmo.h"
#include "commvelmo/fieldbus/base_unit.h"
#include "tests/commvelmo/fieldbus_fixture.h"
#include "velmo/library.h"
#include "velmo/online/register_map.h"

namespace velmo::comm::testing {
namespace {

// Log lines of the gen-4 motion library for one register read and for the
// two FPGA version words.
const std::string kReadReg121 = "breloQxNodeCommand 0 0 0 0 0x79 0 -> 0x0";
const std::string kFpgaFirst = "breloQxNodeCommand 8 0 3 0 0x10004 0 -> 0x0";
const std::string kFpgaSecond = "breloQxNodeCommand 8 0 3 0 0x10038 0 -> 0x0";

using RegisterMapFieldbusTest = Gen4VelmoTest;

TEST_F(RegisterMapFieldbusTest, MitutoyoFlagReadAsksTheFpgaAfterEachReading) {
  struct Case {
    uint32_t first, second;
    int32_t raw;
  } cases[] = {{0x0400, 0x020D, 1}, {0x0400, 0x020E, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.first << " " << c.second);
    Library().SetFpgaVersion(c.first, c.second);
    Library().Drive().SetReg(121, 0x00);
    Library().ClearLog();
    int32_t raw = -1;
    ASSERT_EQ(1, velmo::online::ReadLiveRaw("AFBMitEn", &raw));
    EXPECT_EQ(c.raw, raw);
    const std::vector<std::string> expected = {kReadReg121, kFpgaFirst, kFpgaSecond,
                                               kReadReg121, kFpgaFirst, kFpgaSecond};
    EXPECT_EQ(expected, Library().Log());
  }
}

TEST_F(RegisterMapFieldbusTest, MitutoyoFlagWriteIsComparedWhenTheFpgaSupportsIt) {
  Library().Drive().SetReg(121, 0x80);
  Library().Drive().IgnoreWrites(121);
  Library().SetFpgaVersion(0x0400, 0x020E);
  EXPECT_EQ(10, velmo::online::WriteLiveRaw("AFBMitEn", 0));
  Library().SetFpgaVersion(0x0400, 0x020D);
  EXPECT_EQ(1, velmo::online::WriteLiveRaw("AFBMitEn", 0));
  // Other fields of the register are compared whatever the FPGA.
  EXPECT_EQ(10, velmo::online::WriteLiveRaw("AFBSrc", 1));
}

}  // namespace
}  // namespace velmo::comm::testing
