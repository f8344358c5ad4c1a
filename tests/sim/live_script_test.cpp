// Scripted live values: the script texts velmo-sim takes, and what reads of a
// scripted register give.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "sim/drive.h"
#include "sim/live_script.h"

namespace velmo::sim {
namespace {

TEST(LiveScriptText, WellFormedScripts) {
  struct Case {
    const char* text;
    LiveScript::Kind kind;
    int address, bytes;
    int64_t start, step;
    std::vector<int64_t> values;
  } cases[] = {
      {"38:ramp:50:1", LiveScript::Kind::Ramp, 38, 1, 50, 1, {}},
      {"87/2:ramp:-3:-2", LiveScript::Kind::Ramp, 87, 2, -3, -2, {}},
      {"0x37/2:seq:300,0x12C,-1", LiveScript::Kind::Sequence, 55, 2, 0, 0, {300, 300, -1}},
      {"47/3:seq:7", LiveScript::Kind::Sequence, 47, 3, 0, 0, {7}},
      {"3/4:ramp:0:65536", LiveScript::Kind::Ramp, 3, 4, 0, 65536, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    LiveScript s;
    std::string why;
    ASSERT_TRUE(ParseLiveScript(c.text, &s, &why)) << why;
    EXPECT_EQ(c.kind, s.kind);
    EXPECT_EQ(c.address, s.address);
    EXPECT_EQ(c.bytes, s.bytes);
    if (c.kind == LiveScript::Kind::Ramp) {
      EXPECT_EQ(c.start, s.start);
      EXPECT_EQ(c.step, s.step);
    } else {
      EXPECT_EQ(c.values, s.values);
    }
  }
}

TEST(LiveScriptText, MalformedScriptsAreRefusedWithAReason) {
  for (const char* text : {"", "87", "87:ramp:1", "87:ramp:1:2:3", "87:ramp:a:1", "x:seq:1",
                           "128:seq:1", "-1:seq:1", "1/3:seq:1", "87/5:seq:1", "87/0:seq:1",
                           "87/2/1:seq:1", "87:seq:", "87:seq:1,,2", "87:seq:1,2,", "87:sine:1:2",
                           "87:seq:99999999999999999999"}) {
    SCOPED_TRACE(text);
    LiveScript s;
    s.address = 9;
    std::string why;
    EXPECT_FALSE(ParseLiveScript(text, &s, &why));
    EXPECT_FALSE(why.empty());
    EXPECT_EQ(9, s.address);  // untouched
  }
}

// What successive reads of the top register, and of the one below, give.
std::vector<int> TopReads(Drive& drive, int address, int n) {
  std::vector<int> reads;
  for (int k = 0; k < n; ++k) reads.push_back(drive.Read(static_cast<uint8_t>(address)));
  return reads;
}

TEST(LiveScriptDrive, SequenceRepeatsAndRampWrapsInTheScriptsBytes) {
  Drive drive;
  LiveScript seq;
  ASSERT_TRUE(ParseLiveScript("38:seq:5,6,7", &seq, nullptr));
  drive.Script(seq);
  EXPECT_EQ((std::vector<int>{5, 6, 7, 5, 6}), TopReads(drive, 38, 5));
  LiveScript ramp;
  std::string why;
  ASSERT_TRUE(ParseLiveScript("38:ramp:254:1", &ramp, &why));
  drive.Script(ramp);  // replaces the sequence and starts from its first value
  EXPECT_EQ((std::vector<int>{254, 255, 0, 1}), TopReads(drive, 38, 4));
  drive.Unscript(38);
  drive.Pin(38, 77);
  EXPECT_EQ((std::vector<int>{77, 77}), TopReads(drive, 38, 2));
}

TEST(LiveScriptDrive, LowerBytesBelongToTheSampleTheTopReadTook) {
  Drive drive;
  LiveScript s;
  std::string why;
  ASSERT_TRUE(ParseLiveScript("87/2:seq:300,-2", &s, &why)) << why;
  drive.Script(s);
  EXPECT_EQ(0x01, drive.Read(87));
  EXPECT_EQ(0x2C, drive.Read(86));
  EXPECT_EQ(0x2C, drive.Read(86));  // lower reads do not move the value
  EXPECT_EQ(0xFF, drive.Read(87));
  EXPECT_EQ(0xFE, drive.Read(86));
  // A pin on the top register wins; the script does not move under it.
  drive.Pin(87, 0x10);
  EXPECT_EQ(0x10, drive.Read(87));
  drive.Unpin(87);
  EXPECT_EQ(0x01, drive.Read(87));
}

}  // namespace
}  // namespace velmo::sim
