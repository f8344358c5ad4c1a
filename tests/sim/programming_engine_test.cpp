// The virtual drive's programming engine on its own: what it takes as a
// command, its block sizes, and its flash in the drive's saved state.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "sim/drive.h"
#include "sim/programming_engine.h"
#include "tests/support/temp_folder.h"

namespace velmo::sim {
namespace {

using Engine = VirtualProgrammingEngine;

// Register writes as they arrive on the line.
void WriteAll(Drive& drive, uint8_t reg, std::initializer_list<uint8_t> values) {
  for (uint8_t v : values) {
    uint8_t reply = 0;
    // A write request is the register number doubled plus one, so register 77 goes out as 155. The
    // line reply is dropped; the engine's own answers are fetched separately through Answers.
    drive.Serve(static_cast<uint8_t>(reg * 2 + 1), v, &reply);
  }
}

// Empties the queue of raw answers, so each call gives only what came since the call before. That
// lets the tests compare a whole vector and notice a surplus answer.
std::vector<uint8_t> Answers(Drive& drive) {
  std::vector<uint8_t> answers;
  uint8_t a = 0;
  while (drive.TakeRawAnswer(&a)) answers.push_back(a);
  return answers;
}

TEST(ProgrammingEngine, TakesACommandOnlyAfterBothGuardBytes) {
  struct Case {
    const char* what;
    std::vector<uint8_t> writes;
    bool starts;
  } cases[] = {
      {"guards then program", {0x5A, 0xC6, 0x03}, true},
      {"guards then verify", {0x5A, 0xC6, 0x05}, true},
      {"repeated first guard", {0x5A, 0x5A, 0xC6, 0x03}, true},
      {"command alone", {0x03}, false},
      {"guards swapped", {0xC6, 0x5A, 0x03}, false},
      {"something between", {0x5A, 0x00, 0xC6, 0x03}, false},
      {"guards then no command", {0x5A, 0xC6, 0x40}, false},
  };
  for (const Case& c : cases) {
    Drive drive;
    auto engine = std::make_shared<Engine>(3);
    drive.AttachProgrammingEngine(engine);
    for (uint8_t v : c.writes) WriteAll(drive, 77, {v});
    EXPECT_EQ(drive.RawMode(), c.starts) << c.what;
    EXPECT_EQ(Answers(drive), c.starts ? std::vector<uint8_t>{1} : std::vector<uint8_t>{}) << c.what;
  }
}

TEST(ProgrammingEngine, BlockSizeFollowsSpiEnable) {
  struct Case {
    int logic;
    bool spi;
    std::size_t block;
  } cases[] = {{3, false, 512}, {3, true, 512}, {4, false, 512}, {4, true, 256}};
  for (const Case& c : cases) {
    Drive drive;
    auto engine = std::make_shared<Engine>(c.logic);
    drive.AttachProgrammingEngine(engine);
    if (c.spi) WriteAll(drive, 111, {0x80});
    WriteAll(drive, 77, {0x5A, 0xC6, 0x03});
    ASSERT_EQ(Answers(drive), std::vector<uint8_t>{1});
    // Sends one byte less than a block, 511 or 255, to show that no answer comes before the block
    // is full. The byte after the check completes it.
    for (std::size_t i = 0; i + 1 < c.block; ++i) drive.RawByte(0x11);
    EXPECT_TRUE(Answers(drive).empty()) << c.logic << c.spi;
    drive.RawByte(0x11);
    EXPECT_EQ(Answers(drive), std::vector<uint8_t>{1}) << c.logic << c.spi;
    // The last byte of the first block lands at index block - 1, so the transfer fills flash from
    // address 0. The next byte still reads 0xFF, so nothing spilled past the block.
    EXPECT_EQ(engine->Flash()[c.block - 1], 0x11);
    EXPECT_EQ(engine->Flash()[c.block], 0xFF);
  }
}

TEST(ProgrammingEngine, EndByteBeforeTheReadyAnswerEndsTheTransfer) {
  Drive drive;
  IspOptions options;
  options.failure = IspOptions::Failure::Never;
  drive.AttachProgrammingEngine(std::make_shared<Engine>(3, options));
  WriteAll(drive, 77, {0x5A, 0xC6, 0x03});
  EXPECT_TRUE(drive.RawMode());
  // Raw mode starts with the command, before an answer has been taken. A zero arriving at this
  // point closes the transfer, unlike the 0x11 bytes above, which follow the answer 1 and count as
  // data.
  drive.RawByte(0);
  EXPECT_FALSE(drive.RawMode());
}

TEST(ProgrammingEngine, FlashIsKeptInTheSavedState) {
  velmo::testing::TempFolder folder("velmo-sim-flash");
  ASSERT_TRUE(folder.Ready());
  const std::string path = folder.File("state.txt");
  // 70000 bytes reach past address 65535, so addresses cut to 16 bits would show up. The loop
  // changes every 997th byte to the low byte of its index: 997 gives 229.
  std::vector<uint8_t> content(70000, 0xFF);
  for (std::size_t i = 0; i < content.size(); i += 997) content[i] = static_cast<uint8_t>(i);
  content[69999] = 0x00;
  {
    Drive drive;
    auto engine = std::make_shared<Engine>(4);
    drive.AttachProgrammingEngine(engine);
    engine->SetFlash(content);
    ASSERT_TRUE(drive.SaveState(path));
  }
  Drive drive;
  auto engine = std::make_shared<Engine>(4);
  drive.AttachProgrammingEngine(engine);
  ASSERT_TRUE(drive.LoadState(path));
  auto held = engine->Flash();
  ASSERT_EQ(held.size(), Engine::kFlashSize);
  EXPECT_TRUE(std::equal(content.begin(), content.end(), held.begin()));
  EXPECT_TRUE(std::all_of(held.begin() + 70000, held.end(), [](uint8_t b) { return b == 0xFF; }));

  // A drive without an engine loads the state as well.
  Drive plain;
  EXPECT_TRUE(plain.LoadState(path));

  // A damaged flash line fails the load and changes nothing.
  std::ifstream in(path);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  const std::size_t at = text.find("flash ");
  ASSERT_NE(at, std::string::npos);
  // The replacement covers "flash ", the number after it and the following space. The rest of the
  // line stays, so only the number is wrong.
  for (const std::string& bad : {std::string("flash 1 "), std::string("flash 524288 "), std::string("flash x ")}) {
    std::string broken = text;
    broken.replace(at, text.find(' ', at + 6) + 1 - at, bad);
    std::ofstream(path, std::ios::trunc) << broken;
    // Sets the flash back to 0xFF before the load. The saved content has 0 at address 0, so a load
    // that wrote flash before failing would be seen there.
    engine->SetFlash({});
    EXPECT_FALSE(drive.LoadState(path)) << bad;
    EXPECT_EQ(engine->Flash()[0], 0xFF) << bad;
  }
}

}  // namespace
}  // namespace velmo::sim
