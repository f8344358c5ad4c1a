// The pieces of the bus commands that stand alone: the SHA-256 a manifest
// names each file by, the JSON reader of manifests and worker results, and
// the lists of nodes and ports the options take.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/bus_layout.h"
#include "tools/velmo/fieldbus_option.h"
#include "velmo/jobs/json_text.h"
#include "velmo/jobs/sha256.h"

namespace {

using velmo::jobs::JsonValue;

// The million-byte case is exactly 15625 blocks of 64 bytes, so its padding needs a block of its
// own, while the empty text is hashed from padding alone.
TEST(Sha256Test, KnownDigests) {
  const struct {
    std::string text;
    const char* digest;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      // 56 bytes: the length no longer fits the last block.
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.digest, velmo::jobs::Sha256Hex(c.text)) << c.text.size();
}

TEST(JsonTextTest, ReadsWhatItWritesAndRefusesTheRest) {
  JsonValue v;
  std::string why;
  // The quoted string holds a quote, a backslash, a newline, a control byte and a two-byte UTF-8
  // character, so writer and reader must agree on each of them; u spells that last character as an
  // escape, which must decode to the same two bytes.
  const std::string text = "{\"a\": [1, -2.5e1, true, null], \"s\": " +
                           velmo::jobs::JsonQuoted("q\"\\\n\x01\xC3\xA9") + ", \"u\": \"\\u00e9\"}";
  // Stops the test on failure, because the lines below go through the pointer Find returns.
  ASSERT_TRUE(velmo::jobs::ParseJson(text, &v, &why)) << why;
  EXPECT_EQ(-25, v.Find("a")->items[1].number);
  EXPECT_TRUE(v.Find("a")->items[2].boolean);
  EXPECT_EQ("q\"\\\n\x01\xC3\xA9", v.Text("s"));
  EXPECT_EQ("\xC3\xA9", v.Text("u"));
  // Cut short, misspelt, trailing text, or nested past the limit: refused,
  // and never read past the end.
  for (const std::string& bad :
       {std::string("{\"a\": [1, 2"), std::string("{\"a\" 1}"), std::string("[1] x"),
        std::string("\"abc"), std::string("\"\\u12"), std::string("tru"), std::string("-"),
        std::string(40, '['), std::string("{\"a\": \"\\"), std::string("")}) {
    EXPECT_FALSE(velmo::jobs::ParseJson(bad, &v, &why)) << bad;
  }
}

TEST(BusListsTest, NodesAndPorts) {
  // Numbers keep the order of first mention and repeats are dropped: 2,2,1-2 takes 2, skips the
  // second 2, adds 1 from the range and skips its 2, giving 2, 1.
  const struct {
    const char* text;
    std::vector<int> numbers;
  } good[] = {{"5", {5}}, {"5-8", {5, 6, 7, 8}}, {"1,3,7-9", {1, 3, 7, 8, 9}}, {"2,2,1-2", {2, 1}}};
  for (const auto& c : good) {
    std::vector<int> numbers;
    std::string why;
    EXPECT_TRUE(velmo::tool::ParseNumberList(c.text, 1, 32, &numbers, &why)) << c.text;
    EXPECT_EQ(c.numbers, numbers) << c.text;
  }
  // With bounds 1 to 32, both 0 and 33 lie just outside; 8-5 runs backwards, and a range must have
  // exactly two ends.
  for (const char* bad : {"", "0", "33", "8-5", "1,,2", "1-", "-3", "a", "1-2-3"}) {
    std::vector<int> numbers;
    std::string why;
    EXPECT_FALSE(velmo::tool::ParseNumberList(bad, 1, 32, &numbers, &why)) << bad;
  }
}

TEST(BusListsTest, VirtualBusLayouts) {
  std::vector<velmo::sim::BusDrive> drives;
  std::string why;
  ASSERT_TRUE(velmo::sim::ParseBus("1:28,2:26:3.2N,7:30:3.2B:SN-7", true, &drives, &why)) << why;
  ASSERT_EQ(3u, drives.size());
  // The layout gives node 1 no serial, so one is derived: N for a fieldbus node or P for a port,
  // then the number in five digits.
  EXPECT_EQ("VS060-N00001", drives[0].config.serial);
  EXPECT_EQ("3.2N", drives[1].config.firmware);
  EXPECT_EQ("SN-7", drives[2].config.serial);
  // The vector still holds three drives here; finding port 5 at index 0 shows that ParseBus
  // replaces the list instead of appending to it.
  ASSERT_TRUE(velmo::sim::ParseBus("5:28", false, &drives, &why));
  EXPECT_EQ("VS060-P00005", drives[0].config.serial);
  EXPECT_EQ(velmo::sim::Edition::Analog, drives[0].config.edition);
  // The flag picks the range: 0 is refused as a port, while nodes start at 0 and end at 127.
  const struct {
    const char* layout;
    bool fieldbus;
    const char* why;
  } bad[] = {
      {"1", true, "is not node:model"},   {"1:28,1:30", true, "names node 1 twice"},
      {"0:28", false, "ports 1 to 32"},   {"128:28", true, "nodes 0 to 127"},
      {"1:99", true, "unknown model"},    {"1:28:x", true, "firmware"},
      {"1:28:3.2B:a:b", true, "is not"},
  };
  for (const auto& c : bad) {
    EXPECT_FALSE(velmo::sim::ParseBus(c.layout, c.fieldbus, &drives, &why)) << c.layout;
    EXPECT_NE(std::string::npos, why.find(c.why)) << c.layout << ": " << why;
  }
}

}  // namespace
