// The register traffic of the feedback-device sequences, exchange by
// exchange, held against the device's access rules written out here: the
// EEPROM port bits of register 22 and the flash bridge of registers 22 to 24.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "motordata_fixture.h"
#include "velmo.h"

namespace velmo::testing {
namespace {

using Exchange = sim::InProcessLink::Exchange;
using sim::FeedbackKind;

Exchange W(uint8_t reg, uint8_t value) { return {Exchange::Write, reg, value}; }

std::string Show(const Exchange& e) {
  const char* kind = e.kind == Exchange::Write ? "write" : e.kind == Exchange::Read ? "read" : "raw";
  return std::string(kind) + " " + std::to_string(e.reg) + " " + std::to_string(e.value);
}

// The register 22 writes of the EEPROM port, from its rules: bit 0 chip
// select, bit 1 clock, bit 2 data in, bit 3 held while the port is in use.
class PortScript {
 public:
  explicit PortScript(uint8_t bits = 0) : bits_(bits) {}
  void Start() { Put(8); }
  void End() { Put(0); }
  void Select(bool on) { Put(on ? (bits_ | 1) : (bits_ & ~1)); }
  void Clock() {
    Put(bits_ | 2);
    Put(bits_ & ~2);
  }
  void Send(uint32_t value, int count) {
    for (int bit = count - 1; bit >= 0; --bit) {
      Put(((value >> bit) & 1u) ? (bits_ | 4) : (bits_ & ~4));
      Clock();
    }
  }
  void Command(uint16_t command) {
    Select(true);
    Send(command, 11);
    Select(false);
  }
  void WriteWord(int address, uint16_t data) {
    Select(true);
    Send(0x500u + static_cast<uint32_t>(address), 11);
    Send(data, 16);
    Select(false);
    Select(true);
    Select(false);
  }
  void ReadWord(int address) {
    Select(true);
    Send(0x600u + static_cast<uint32_t>(address), 11);
    for (int i = 0; i < 17; ++i) Clock();  // 16 bits and the closing pulse
    Select(false);
  }
  const std::vector<Exchange>& Writes() const { return writes_; }

 private:
  void Put(int bits) {
    bits_ = static_cast<uint8_t>(bits);
    writes_.push_back(W(22, bits_));
  }
  uint8_t bits_;
  std::vector<Exchange> writes_;
};

class TrafficTest : public MotorDataTest {
 protected:
  // The register writes logged, to the given registers only.
  std::vector<Exchange> Writes(std::initializer_list<uint8_t> regs) {
    std::vector<Exchange> writes;
    for (const Exchange& e : port_->Link().Log()) {
      if (e.kind != Exchange::Write) continue;
      for (uint8_t r : regs) {
        if (e.reg == r) writes.push_back(e);
      }
    }
    return writes;
  }
  void ExpectSame(const std::vector<Exchange>& got, const std::vector<Exchange>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      ASSERT_EQ(got[i], want[i]) << "exchange " << i << ": " << Show(got[i]) << ", expected " << Show(want[i]);
    }
  }
};

TEST_F(TrafficTest, CalibrationWriteDrivesThePortBitByBit) {
  Connect(FeedbackKind::Gen1);
  port_->Link().ClearLog();
  ASSERT_EQ(Write_TQK("RDSINOffset", 77), 1);

  PortScript port;
  port.Start();
  port.Command(0x4C0);
  port.WriteWord(0, 0x500 + 77);
  port.ReadWord(0);
  port.ReadWord(0);
  port.Command(0x400);
  port.End();
  std::vector<Exchange> want = {W(23, 3)};
  want.insert(want.end(), port.Writes().begin(), port.Writes().end());
  ExpectSame(Writes({22, 23}), want);
  // Diagnostics mode asked for before the port is selected, and given up after it ends.
  const std::vector<Exchange> mode = Writes({58});
  ASSERT_EQ(mode.size(), 2u);
  EXPECT_EQ(mode[0].value & 0x02, 0x02);
  EXPECT_EQ(mode[1].value & 0x02, 0);

  // Each word read takes its 16 bits from register 24, one read per clock.
  int bitReads = 0;
  for (const Exchange& e : port_->Link().Log()) bitReads += e.kind == Exchange::Read && e.reg == 24;
  EXPECT_EQ(bitReads, 32);
}

TEST_F(TrafficTest, BlockWordWriteThatFailsClosesThePortWithTheDisableCommand) {
  Connect(FeedbackKind::Gen1);
  const auto block = ChangedBlock(10, 0x2A);  // word 5 changes
  // Once the write command of word 5 has gone out, every port write with chip
  // select on fails (in each of its tries), until chip select is dropped.
  EepromCommandWatch watch;
  bool armed = false;
  rule_ = [&](bool write, uint8_t reg, uint8_t bits) {
    if (!write || reg != 22) return false;
    if (armed) {
      if (bits & 1) return true;
      armed = false;
      return false;
    }
    if (watch.Feed(bits) == 0x500 + 64 + 5) armed = true;
    return false;
  };
  port_->Link().ClearLog();
  int32_t retries = 0, index = 0, readBack = 0, expected = 0;
  EXPECT_EQ(Write_Verify_TQKMDB(block.data(), &retries, &index, &readBack, &expected), (3 * 1000 + 0x2A) * 1000 + 5);
  rule_ = nullptr;
  EXPECT_EQ(index, 5);
  // The access ends with chip select dropped, the disable command and the end.
  const std::vector<Exchange> writes = Writes({22});
  PortScript close(0);
  close.Command(0x400);
  close.End();
  const std::size_t n = close.Writes().size() + 1;
  ASSERT_GE(writes.size(), n);
  const Exchange dropped = writes[writes.size() - n];
  EXPECT_EQ(dropped.value & 0x09, 0x08) << Show(dropped);  // chip select off, port in use
  PortScript fromDropped(dropped.value);
  fromDropped.Command(0x400);
  fromDropped.End();
  ExpectSame(std::vector<Exchange>(writes.end() - static_cast<std::ptrdiff_t>(n - 1), writes.end()),
             fromDropped.Writes());
  EXPECT_FALSE(DeviceWriteEnabled());
}

TEST_F(TrafficTest, PageProgramAsksForTheStatusOnceThenPolls) {
  Connect(FeedbackKind::Gen2);
  ASSERT_EQ(Correct_chs(0), 1);
  // Bridge steps as (function, byte) pairs: register 23, then register 22.
  std::vector<std::pair<int, int>> steps;
  int function = -1;
  for (const Exchange& e : port_->Link().Log()) {
    if (e.kind != Exchange::Write) continue;
    if (e.reg == 23) function = e.value;
    if (e.reg == 22) steps.emplace_back(function, e.value);
  }
  // After each page's program command: end (0xFF), one stream byte, one
  // read-status command, status polls only, then write disable.
  int pages = 0;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    if (steps[i] != std::pair{0x73, 0x02}) continue;
    ++pages;
    std::size_t j = i + 1;
    while (j < steps.size() && steps[j].first == 0x71) ++j;
    ASSERT_EQ(j - i - 1, 255u) << "page " << pages;
    ASSERT_EQ(steps[j], (std::pair{0x73, 0xFF}));
    ASSERT_EQ(steps[j + 1], (std::pair{0x70, 0x00}));
    ASSERT_EQ(steps[j + 2], (std::pair{0x73, 0x05}));
    std::size_t k = j + 3;
    int polls = 0;
    while (k < steps.size() && steps[k] == std::pair{0x72, 0x00}) ++k, ++polls;
    EXPECT_GE(polls, 1);
    ASSERT_LT(k, steps.size());
    EXPECT_EQ(steps[k], (std::pair{0x73, 0x04})) << "page " << pages;
  }
  // The data area's 67 pages, less the one the device keeps blank.
  EXPECT_EQ(pages, 66);
}

}  // namespace
}  // namespace velmo::testing
