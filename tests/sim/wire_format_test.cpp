// The drive's wire protocol and fault injection, over the in-process link and
// over the pseudo-terminal.

#include <chrono>

#include "sim_wire.h"

namespace velmo::sim::testing {
namespace {

using Clock = std::chrono::steady_clock;

class WireFormat : public WireTest {};

TEST_P(WireFormat, IdentityReadsThroughTwoByteRequests) {
  // Register 30 carries LogicVer in bits 3-0, register 4 the model in bits 7-3.
  EXPECT_EQ(host().Read(30) & 0x0F, 3);
  EXPECT_EQ(host().Read(4) >> 3, 28);
}

TEST_P(WireFormat, ReadRequestIsAddressTimesTwoAndGivesTheRegister) {
  drive().SetReg(21, 0xA7);
  ASSERT_TRUE(host().Send({42, 0x55}));
  EXPECT_EQ(host().Reply(), 0xA7);
}

TEST_P(WireFormat, WriteRequestHasBitZeroSetAndIsAcknowledged) {
  ASSERT_TRUE(host().Send({21 * 2 + 1, 0x3C}));
  EXPECT_TRUE(host().Reply().has_value());
  EXPECT_EQ(drive().Reg(21), 0x3C);
  EXPECT_EQ(host().Read(21), 0x3C);
}

TEST_P(WireFormat, SecondByteOfAReadIsNotWritten) {
  drive().SetReg(21, 0x11);
  ASSERT_TRUE(host().Send({42, 0x99}));
  EXPECT_EQ(host().Reply(), 0x11);
  EXPECT_EQ(drive().Reg(21), 0x11);
}

TEST_P(WireFormat, OnlySevenAddressBitsReachTheDrive) {
  // Address 200 goes out as 400 mod 256 = 144, which is register 72.
  drive().Pin(72, 0x5E);
  ASSERT_TRUE(host().Send({static_cast<uint8_t>(200 * 2), 0x55}));
  EXPECT_EQ(host().Reply(), 0x5E);
  // A write to address 200 lands in register 72 as well (drive-owned there, so
  // look at a plain setting instead: address 149 writes register 21).
  ASSERT_TRUE(host().Send({static_cast<uint8_t>((149 * 2 + 1) & 0xFF), 0x42}));
  EXPECT_TRUE(host().Reply().has_value());
  EXPECT_EQ(drive().Reg(21), 0x42);
}

TEST_P(WireFormat, DriveOwnedBitsIgnoreHostWrites) {
  // Register 30 (LogicVer) is read-only; in register 58 only the control bits
  // take a write, the EEPROM completion bit 2 and bits 6-7 are the drive's.
  host().Write(30, 0x0F);
  EXPECT_EQ(host().Read(30) & 0x0F, 3);
  host().Write(58, 0xFF);
  EXPECT_EQ(host().Read(58) & 0x3B, 0x3B);
  EXPECT_EQ(host().Read(58) & 0x44, 0x00);
}

TEST_P(WireFormat, DropEveryNthLosesOnlyThoseReplies) {
  drive().DropEveryNth(3);
  std::vector<bool> replied;
  for (int i = 0; i < 6; ++i) replied.push_back(host().TryRead(30).has_value());
  EXPECT_EQ(replied, (std::vector<bool>{true, true, false, true, true, false}));
  // The request itself still acts: a write whose acknowledgement is dropped.
  drive().DropEveryNth(1);
  EXPECT_FALSE(host().TryWrite(21, 0x77).has_value());
  EXPECT_EQ(drive().Reg(21), 0x77);
}

TEST_P(WireFormat, AlternateGivesTwoValuesInTurn) {
  drive().Alternate(16, 0x40, 0x41);
  EXPECT_EQ(host().Read(16), 0x40);
  EXPECT_EQ(host().Read(16), 0x41);
  EXPECT_EQ(host().Read(16), 0x40);
  drive().ClearFaults();
  EXPECT_EQ(host().Read(16), drive().Reg(16));
}

TEST_P(WireFormat, IgnoredWritesAreAcknowledgedButChangeNothing) {
  const uint8_t before = drive().Reg(16);
  drive().IgnoreWrites(16);
  EXPECT_TRUE(host().TryWrite(16, static_cast<uint8_t>(before ^ 0xFF)).has_value());
  EXPECT_EQ(host().Read(16), before);
  host().Write(21, 0x12);  // other registers still take writes
  EXPECT_EQ(drive().Reg(21), 0x12);
}

TEST_P(WireFormat, ReplyDelayHoldsTheReplyBack) {
  drive().ReplyDelayMs(60);
  const auto start = Clock::now();
  const auto reply = host().TryRead(30);
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  ASSERT_TRUE(reply.has_value());
  EXPECT_EQ(*reply & 0x0F, 3);
  EXPECT_GE(took, 55);
}

TEST_P(WireFormat, ReplyDelayBeyondTheWaitMeansNoReply) {
  drive().ReplyDelayMs(400);
  EXPECT_FALSE(host().TryRead(30).has_value());  // the host gives up after 300 ms
}

INSTANTIATE_TEST_SUITE_P(Transports, WireFormat, ::testing::Values(Transport::InProcess, Transport::Pty),
                         ParamName);

// --- in-process link specifics ------------------------------------------------

TEST(InProcessLinkLog, RecordsDirectionRegisterAndValue) {
  Drive drive;
  InProcessLink link(drive);
  drive.SetReg(21, 0x10);
  const uint8_t read[] = {42, 0x55};
  const uint8_t write[] = {21 * 2 + 1, 0x33};
  const uint8_t raw[] = {0x41};
  ASSERT_TRUE(link.Write(read, 2));
  ASSERT_TRUE(link.Write(write, 2));
  ASSERT_TRUE(link.Write(raw, 1));
  using E = InProcessLink::Exchange;
  EXPECT_EQ(link.Log(), (std::vector<E>{{E::Read, 21, 0x10}, {E::Write, 21, 0x33}, {E::RawByte, 0, 0x41}}));
  // Two replies queued (a raw byte has none), in order.
  uint8_t byte = 0;
  ASSERT_EQ(link.ReadByte(&byte), 1);
  EXPECT_EQ(byte, 0x10);
  ASSERT_EQ(link.ReadByte(&byte), 1);
  EXPECT_EQ(byte, 0x33);
  EXPECT_EQ(link.ReadByte(&byte), 0);
}

TEST(InProcessLinkLog, ReadWithoutPendingReplyReturnsAtOnce) {
  Drive drive;
  InProcessLink link(drive);
  velmo::platform::SerialTimeouts timeouts;
  link.SetTimeouts(timeouts);
  const auto start = Clock::now();
  uint8_t byte = 0;
  EXPECT_EQ(link.ReadByte(&byte), 0);
  EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count(), 50);
}

TEST(InProcessLinkLog, QueueCountersAndFlush) {
  Drive drive;
  InProcessLink link(drive);
  const uint8_t requests[] = {60, 0x55, 8, 0x55};  // two requests in one write call
  ASSERT_TRUE(link.Write(requests, 4));
  velmo::platform::SerialStatus status;
  ASSERT_TRUE(link.ClearError(&status));
  EXPECT_EQ(status.inQueue, 2u);
  EXPECT_EQ(status.outQueue, 0u);
  uint8_t buffer[8] = {};
  uint32_t got = 0;
  ASSERT_TRUE(link.Read(buffer, sizeof buffer, &got, 10));
  ASSERT_EQ(got, 2u);
  EXPECT_EQ(buffer[0] & 0x0F, 3);
  EXPECT_EQ(buffer[1] >> 3, 28);
  ASSERT_TRUE(link.ClearError(&status));
  EXPECT_EQ(status.inQueue, 0u);
}

TEST(InProcessInstaller, OpenSerialPortReachesTheDrive) {
  Drive drive;
  UseInProcessDrive(drive, 4);
  ClearInstalledLog();
  EXPECT_EQ(velmo::platform::OpenSerialPort(5), nullptr);
  {
    auto port = velmo::platform::OpenSerialPort(4);
    ASSERT_NE(port, nullptr);
    EXPECT_EQ(LastInProcessLink(), port.get());
    const uint8_t read[] = {8, 0x55};
    ASSERT_TRUE(port->Write(read, 2));
    uint8_t byte = 0;
    ASSERT_EQ(port->ReadByte(&byte), 1);
    EXPECT_EQ(byte >> 3, 28);
  }
  EXPECT_EQ(LastInProcessLink(), nullptr);
  // The installation's log outlives the closed port.
  const auto log = InstalledLog();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].kind, InProcessLink::Exchange::Read);
  EXPECT_EQ(log[0].reg, 4);
  RemoveInProcessDrive();
  ClearInstalledLog();
}

// --- pseudo-terminal specifics --------------------------------------------------

TEST(PtyServerLine, ClientCanCloseAndReopenTheDevice) {
  if (!PseudoTerminalsAvailable()) GTEST_SKIP() << "no pseudo-terminals here";
  Drive drive;
  PtyServer server(drive);
  ASSERT_TRUE(server.Start());
  velmo::platform::SetSerialOpener(nullptr);
  velmo::platform::SetEnvironment("VELMO_COM30", server.DevicePath());
  for (int round = 0; round < 3; ++round) {
    auto port = velmo::platform::OpenSerialPort(30);
    ASSERT_NE(port, nullptr) << "round " << round;
    velmo::platform::SerialSettings settings;
    settings.baud = round == 1 ? 115200 : 19200;
    port->Apply(settings);
    port->SetTimeouts(velmo::platform::SerialTimeouts{});
    const uint8_t read[] = {60, 0x55};
    ASSERT_TRUE(port->Write(read, 2));
    uint8_t byte = 0;
    int got = 0;
    for (int attempt = 0; attempt < 3 && got == 0; ++attempt) got = port->ReadByte(&byte);
    ASSERT_EQ(got, 1) << "round " << round;
    EXPECT_EQ(byte & 0x0F, 3);
  }
  server.Stop();
}

TEST(PtyServerLine, WireTimingPacesRepliesAtTheClientsBaud) {
  if (!PseudoTerminalsAvailable()) GTEST_SKIP() << "no pseudo-terminals here";
  Drive drive;
  PtyServer::Options options;
  options.wireTiming = true;
  PtyServer server(drive, options);
  ASSERT_TRUE(server.Start());
  velmo::platform::SetSerialOpener(nullptr);
  velmo::platform::SetEnvironment("VELMO_COM30", server.DevicePath());
  auto port = velmo::platform::OpenSerialPort(30);
  ASSERT_NE(port, nullptr);
  velmo::platform::SerialSettings settings;
  settings.baud = 19200;
  ASSERT_TRUE(port->Apply(settings));
  port->SetTimeouts(velmo::platform::SerialTimeouts{});
  // An exchange is three 11-bit characters: about 1.7 ms at 19200 baud.
  constexpr int kExchanges = 40;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kExchanges; ++i) {
    const uint8_t read[] = {60, 0x55};
    ASSERT_TRUE(port->Write(read, 2));
    uint8_t byte = 0;
    int got = 0;
    for (int attempt = 0; attempt < 3 && got == 0; ++attempt) got = port->ReadByte(&byte);
    ASSERT_EQ(got, 1) << "exchange " << i;
    EXPECT_EQ(byte & 0x0F, 3);
  }
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_GE(elapsed, std::chrono::microseconds(kExchanges * 3 * 11 * 1000000LL / 19200));
  server.Stop();
}

TEST(PtyServerLine, LoneByteDoesNotShiftTheNextRequest) {
  if (!PseudoTerminalsAvailable()) GTEST_SKIP() << "no pseudo-terminals here";
  Drive drive;
  Host host(drive, Transport::Pty);
  ASSERT_TRUE(host.Ready());
  ASSERT_TRUE(host.Send({0x00}));  // a single byte, as an ISP byte would be
  std::this_thread::sleep_for(std::chrono::milliseconds(120));
  EXPECT_FALSE(host.Reply(20).has_value());
  EXPECT_EQ(host.Read(30) & 0x0F, 3);
}

// A programming engine that takes raw bytes after command 0x03 in register 77
// until the end byte 0, and answers 1 once the command arrives.
class RecordingEngine : public ProgrammingEngine {
 public:
  void WriteRegister(uint8_t reg, uint8_t value) override {
    if (reg == 77 && value == 0x03) {
      raw_ = true;
      answers_.push_back(1);
    }
  }
  bool RawMode() override { return raw_; }
  void RawByte(uint8_t value) override {
    bytes.push_back(value);
    if (value == 0) raw_ = false;
  }
  bool TakeAnswer(uint8_t* answer) override {
    if (answers_.empty()) return false;
    *answer = answers_.front();
    answers_.erase(answers_.begin());
    return true;
  }
  std::vector<uint8_t> bytes;

 private:
  bool raw_ = false;
  std::vector<uint8_t> answers_;
};

TEST(PtyServerLine, RawByteStreamReachesTheProgrammingEngine) {
  if (!PseudoTerminalsAvailable()) GTEST_SKIP() << "no pseudo-terminals here";
  Drive drive;
  auto engine = std::make_shared<RecordingEngine>();
  drive.AttachProgrammingEngine(engine);
  Host host(drive, Transport::Pty);
  ASSERT_TRUE(host.Ready());
  host.Write(77, 0x03);
  EXPECT_EQ(host.Reply(), std::optional<uint8_t>(1));  // the engine's ready answer
  ASSERT_TRUE(host.Send({0x60, 0x55, 0x7F}));
  ASSERT_TRUE(host.Send({0x00}));
  EXPECT_FALSE(host.Reply(50).has_value());  // raw bytes get no reply
  EXPECT_EQ(host.Read(30) & 0x0F, 3);         // requests again after the end byte
  EXPECT_FALSE(drive.RawMode());               // (also orders the engine's bytes before this thread)
  EXPECT_EQ(engine->bytes, (std::vector<uint8_t>{0x60, 0x55, 0x7F, 0x00}));
}

}  // namespace
}  // namespace velmo::sim::testing
