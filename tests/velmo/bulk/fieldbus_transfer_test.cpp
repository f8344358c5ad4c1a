// The user set written over the fieldbus leaves out the variables the drive
// does not take that way (EnInhibitCW, EnInhibitCCW: register 58 bits 5, 4);
// over the serial line they are written with the rest.
#include <gtest/gtest.h>

#include "tests/commvelmo/fieldbus_fixture.h"
#include "tests/velmo/image_drive_fixture.h"
#include "velmo.h"
#include "velmo/online/register_map.h"

namespace velmo::bulk {
namespace {

// Flips EnInhibitCW in the image, changes KVP, writes the user set and tells
// whether the drive took each.
struct Written {
  bool kvp = false;
  bool inhibit = false;
};

Written WriteChangedUserSet(sim::Drive& drive) {
  Written w;
  EXPECT_EQ(RDFromDriveUser_Velmo(), 1);
  int32_t& inhibit = online::Map().Find("EnInhibitCW")->slots[0];
  int32_t& kvp = online::Map().Find("KVP")->slots[0];
  inhibit = inhibit == 0 ? 1 : 0;
  kvp = (kvp + 9) % 256;
  const uint8_t before58 = drive.Reg(58);
  EXPECT_EQ(WRToDriveUser_Velmo(), 1);
  int32_t now = 0;
  EXPECT_EQ(online::ReadLiveRaw("KVP", &now), 1);
  w.kvp = now == kvp;
  w.inhibit = ((drive.Reg(58) ^ before58) & 0x20) != 0;
  return w;
}

using FieldbusTransferTest = comm::testing::Gen4VelmoTest;

TEST_F(FieldbusTransferTest, UserSetLeavesOutWhatTheFieldbusDoesNotWrite) {
  const Written w = WriteChangedUserSet(Library().Drive());
  EXPECT_TRUE(w.kvp);
  EXPECT_FALSE(w.inhibit);
}

using SerialTransferTest = testing::ImageDriveTest;

TEST_F(SerialTransferTest, UserSetOverTheSerialLineWritesThemAll) {
  ConnectLogic(3);
  const Written w = WriteChangedUserSet(drive());
  EXPECT_TRUE(w.kvp);
  EXPECT_TRUE(w.inhibit);
}

}  // namespace
}  // namespace velmo::bulk
