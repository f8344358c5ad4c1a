// EEPROM cells through registers 17 to 20, reset loading, motor memory,
// coefficient memory and fault history, over both transports.

#include <chrono>

#include "sim_wire.h"

namespace velmo::sim::testing {
namespace {

using Clock = std::chrono::steady_clock;

// Each test runs once per transport listed in the instantiation below. host() sends register
// requests as a real host would, while drive() reaches into the model directly, so a test can set
// up one side and check the other.
class EepromSequences : public WireTest {};

TEST_P(EepromSequences, WriteThenReadACell) {
  ASSERT_TRUE(host().EepromWrite(29, 53, 0x5A));
  EXPECT_EQ(drive().Cell(29).data, 0x5A);
  EXPECT_EQ(drive().Cell(29).tag, 53);
  const EepromCell back = host().EepromRead(29);
  EXPECT_EQ(back.data, 0x5A);
  EXPECT_EQ(back.tag, 53);
  // Register 27 delivers the tag as address x 2 + 1.
  EXPECT_EQ(host().Read(27), 53 * 2 + 1);
}

TEST_P(EepromSequences, ReadDeliversCellsAsStored) {
  struct Case {
    int cell;
    uint8_t data, tag;
  };
  const Case cases[] = {{0, 0x00, 0}, {77, 0xFF, 127}, {128, 0x80, 64}, {255, 0x41, 127}};
  // All cells are set before the first is read, so a read that disturbed another cell would show.
  // The cases include the first and last cell and the tags 0 and 127.
  for (const Case& c : cases) drive().SetCell(c.cell, c.data, c.tag);
  for (const Case& c : cases) {
    const EepromCell got = host().EepromRead(static_cast<uint8_t>(c.cell));
    EXPECT_EQ(got.data, c.data) << "cell " << c.cell;
    EXPECT_EQ(got.tag, c.tag) << "cell " << c.cell;
  }
}

// A write takes data in register 17, tag x 2 + 1 in 18, the cell number in 19 and command 1 in 20.
// Writing 192 to 19 and 0 to 20 beforehand enables writing. Bit 2 of register 58 and the cell
// itself must change only once the delay is over.
TEST_P(EepromSequences, CompletionBitWaitsForTheWriteDelay) {
  drive().SetEepromDelayMs(40);
  const uint8_t before = drive().Cell(30).data;
  host().Write(19, 192);
  host().Write(20, 0);
  host().Write(17, 0x11);
  host().Write(18, 58 * 2 + 1);
  host().Write(19, 30);
  // Taken before the command is sent, so the measured time covers the whole delay. The limit of 35
  // leaves 5 ms of slack against the 40 set.
  const auto start = Clock::now();
  host().Write(20, 1);
  EXPECT_EQ(host().Read(58) & 0x04, 0) << "completion shown at once";
  EXPECT_EQ(drive().Cell(30).data, before) << "cell changed before the write completed";
  ASSERT_TRUE(host().WaitEepromDone(200));
  EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count(), 35);
  EXPECT_EQ(drive().Cell(30).data, 0x11);
}

TEST_P(EepromSequences, CommandsDuringAWriteAreIgnored) {
  // The delay must outlast the next two register writes; otherwise the erase would arrive at an
  // idle memory and be carried out.
  drive().SetEepromDelayMs(60);
  drive().SetCell(5, 0x01, 6);
  host().Write(19, 192);
  host().Write(20, 0);
  host().Write(17, 0x22);
  host().Write(18, 7 * 2 + 1);
  host().Write(19, 6);
  host().Write(20, 1);
  // Changing the cell number mid-write must not redirect it: 0x22 still has to land in cell 6. An
  // erase that was taken would turn cell 5 into 0xFF.
  host().Write(19, 5);
  host().Write(20, 3);  // erase while busy: not taken
  ASSERT_TRUE(host().WaitEepromDone(200));
  EXPECT_EQ(drive().Cell(6).data, 0x22);
  EXPECT_EQ(drive().Cell(5).data, 0x01);
}

TEST_P(EepromSequences, EraseCellAndEraseAll) {
  ASSERT_TRUE(host().EepromErase(1));
  EXPECT_EQ(drive().Cell(1).data, 0xFF);
  EXPECT_EQ(drive().Cell(1).tag, 127);
  EXPECT_EQ(drive().Cell(2).tag, 3) << "a neighbour was erased too";
  EXPECT_EQ(host().EepromRead(1).data, 0xFF);
  // An erased cell has tag 127, which register 27 delivers as 127 x 2 + 1 = 255.
  EXPECT_EQ(host().Read(27), 0xFF);

  ASSERT_TRUE(host().EepromEraseAll());
  for (int cell : {0, 3, 100, 232, 255}) {
    EXPECT_EQ(drive().Cell(cell).data, 0xFF) << "cell " << cell;
    EXPECT_EQ(drive().Cell(cell).tag, 127) << "cell " << cell;
  }
}

TEST_P(EepromSequences, WriteDisableProtectsTheCells) {
  const EepromCell before = drive().Cell(22);
  host().Write(19, 0);  // special command 0: disable writing
  host().Write(20, 0);
  EXPECT_FALSE(drive().WriteEnabled());
  host().Write(17, 0x99);
  host().Write(18, 21 * 2 + 1);
  host().Write(19, 22);
  host().Write(20, 1);
  // Completion is reported even though the cell is protected, so a host has to read the cell back
  // to learn whether the write took effect.
  ASSERT_TRUE(host().WaitEepromDone());
  EXPECT_EQ(drive().Cell(22).data, before.data);
  ASSERT_TRUE(host().EepromWrite(22, 21, 0x99));  // enables first, as a host does
  EXPECT_EQ(drive().Cell(22).data, 0x99);
}

TEST_P(EepromSequences, NeverCompleteKeepsBitTwoClear) {
  drive().NeverComplete(true);
  // EepromWrite fails because the completion bit it waits for stays clear.
  EXPECT_FALSE(host().EepromWrite(40, 82, 0x07));
  EXPECT_EQ(host().Read(58) & 0x04, 0);
  drive().NeverComplete(false);
  EXPECT_TRUE(host().EepromWrite(40, 82, 0x08));
}

TEST_P(EepromSequences, ResetLoadsTheWrittenValueIntoTheTaggedRegister) {
  const uint8_t before = host().Read(53);
  // Exclusive or with a nonzero constant gives a value that differs from the present one, whatever
  // the factory content is.
  ASSERT_TRUE(host().EepromWrite(29, 53, static_cast<uint8_t>(before ^ 0x5A)));
  EXPECT_EQ(host().Read(53), before) << "the register changed before the reset";
  drive().Reset();
  EXPECT_EQ(host().Read(53), before ^ 0x5A);
}

TEST_P(EepromSequences, ResetSkipsCellsTaggedOneTwentySeven) {
  // Tag 127 marks cells that belong to no register, such as erased and serial number cells.
  // Clearing register 127 first makes any value loaded from them visible.
  host().Write(127, 0x00);
  ASSERT_TRUE(host().EepromWrite(200, 127, 0xAB));
  drive().Reset();
  EXPECT_EQ(host().Read(127), 0x00);
}

TEST_P(EepromSequences, ResetLoadsOnlyTheControlBitsOfRegister58) {
  ASSERT_TRUE(host().EepromWrite(30, 58, 0xFF));
  drive().Reset();
  const uint8_t r58 = host().Read(58);
  // 0x3B covers bits 0, 1, 3, 4 and 5, which come from the cell. 0x44 covers bits 2 and 6, which
  // report states and must stay clear although the cell holds 0xFF.
  EXPECT_EQ(r58 & 0x3B, 0x3B);
  EXPECT_EQ(r58 & 0x44, 0x00) << "completion or diagnostics bits came from the cell";
}

TEST_P(EepromSequences, ResetLoadsTheCoefficientsThroughTags42And108) {
  // Coefficient 5 (index 10) from cells 93 to 96.
  ASSERT_TRUE(host().EepromWrite(94, 108, 0x34));
  // Only the data cells are rewritten. The index cells before them, tagged 42, select bytes 10 and
  // 11 as reset goes through the cells in order, so the coefficient becomes 0x1234, low byte
  // first.
  ASSERT_TRUE(host().EepromWrite(96, 108, 0x12));
  drive().Reset();
  host().Write(42, 10);
  EXPECT_EQ(host().Read(108), 0x34);
  host().Write(42, 11);
  EXPECT_EQ(host().Read(108), 0x12);
}

INSTANTIATE_TEST_SUITE_P(Transports, EepromSequences, ::testing::Values(Transport::InProcess, Transport::Pty),
                         ParamName);

// These tests share one pattern: registers 42 and 43 select an address, and a data register gives
// the byte there. That is 44 for motor memory, 108 for coefficients (selected by 42 alone) and 62
// for fault history.
class Memories : public WireTest {};

TEST_P(Memories, MotorMemoryAddressHighBitIn43LowByteIn42) {
  struct Case {
    int address;
    uint8_t value;
  };
  // 255 and 256 lie on either side of the step into register 43, and 511 is 0x1FF: 1 in 43 and
  // 0xFF in 42.
  const Case cases[] = {{0, 0x10}, {1, 0x20}, {255, 0x30}, {256, 0x40}, {383, 0x50}, {511, 0x60}};
  for (const Case& c : cases) drive().SetMotorByte(c.address, c.value);
  for (const Case& c : cases) {
    host().Select(c.address);
    EXPECT_EQ(host().Read(44), c.value) << "address " << c.address;
  }
  // Only bit 0 of register 43 counts.
  host().Write(43, 0xFE);
  // 0xFE has bit 0 clear, so the address is 255, which holds 0x30, and not 511, which holds 0x60.
  host().Write(42, 0xFF);
  EXPECT_EQ(host().Read(44), drive().MotorByte(255));
  // Motor memory is the drive's copy of the feedback device: a write to 44 does nothing.
  host().Write(44, 0x00);
  EXPECT_EQ(host().Read(44), drive().MotorByte(255));
}

TEST_P(Memories, FirmwareBytesAtTheTopOfMotorMemory) {
  // "3.2B": byte 511 = 3, 510 = 2, 509 = 1 ('B' - 'A').
  const uint8_t expected[] = {1, 2, 3};
  for (int i = 0; i < 3; ++i) {
    host().Select(509 + i);
    EXPECT_EQ(host().Read(44), expected[i]) << "byte " << 509 + i;
  }
}

TEST_P(Memories, FactoryMotorBlockIsValid) {
  unsigned sum = 0;
  for (int a = 0; a < 384; ++a) {
    host().Select(a);
    sum += host().Read(44);
  }
  // The 384 bytes of the block must add up to 255 modulo 256. The sum stays below 384 x 255 =
  // 97920, so it cannot overflow.
  EXPECT_EQ(sum % 256, 255u);
}

TEST_P(Memories, CoefficientMemorySelectedBy42ReadAndWrittenThrough108) {
  // Factory BQ0K1 = 10989 = 0x2AED at index 2.
  host().Write(42, 2);
  EXPECT_EQ(host().Read(108), 0xED);
  host().Write(42, 3);
  EXPECT_EQ(host().Read(108), 0x2A);
  host().Write(42, 31);
  host().Write(108, 0x77);
  EXPECT_EQ(drive().Coefficient(31), 0x77);
  // Index 31 is the high byte of the pair 30/31, so writing it must leave the factory low byte in
  // place.
  EXPECT_EQ(drive().Coefficient(30), 219) << "the neighbour changed";
  EXPECT_EQ(host().Read(108), 0x77);
}

TEST_P(Memories, FaultHistoryByteForTheAddressIn42And43) {
  drive().SetFaultEntry(2, {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7});
  drive().SetFaultEntry(63, {0xF0, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7});
  struct Case {
    int address;
    uint8_t value;
  };
  // Entry x 8 + index: 19 is entry 2 byte 3; 511 is entry 63 byte 7.
  const Case cases[] = {{16, 0xA0}, {19, 0xA3}, {23, 0xA7}, {24, 0x00}, {504, 0xF0}, {511, 0xF7}};
  // Address 24 is the first byte of entry 3, which was not set and reads 0. This shows that entry
  // 2 ends at address 23.
  for (const Case& c : cases) {
    host().Select(c.address);
    EXPECT_EQ(host().Read(62), c.value) << "address " << c.address;
  }
}

INSTANTIATE_TEST_SUITE_P(Transports, Memories, ::testing::Values(Transport::InProcess, Transport::Pty), ParamName);

}  // namespace
}  // namespace velmo::sim::testing
