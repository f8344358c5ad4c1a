// One caller at a time: threads that call the exports at the same moment
// wait for each other, so each call sees the library and the link as if it
// were alone. Without the export locks these calls share the combined fault
// text buffer, the serial port and its reply stream, and mix them up.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "commvelmo.h"
#include "commvelmo/state.h"
#include "sim/drive.h"
#include "sim/inprocess_link.h"
#include "velmo.h"
#include "velmo/bulk/progress.h"
#include "velmo/library.h"
#include "velmo/state/node_state.h"

namespace {

constexpr int32_t kPort = 11;
constexpr int kRounds = 300;

class OneCallerAtATime : public ::testing::Test {
 protected:
  void SetUp() override {
    velmo::comm::ResetCommState();
    velmo::ResetLibrary();
    drive_ = std::make_unique<velmo::sim::Drive>();
    drive_->SetEepromDelayMs(0);
    velmo::sim::UseInProcessDrive(*drive_, kPort);
    ASSERT_EQ(InitComPort(kPort, 19200), 1);
  }
  void TearDown() override {
    InitComPort(0, 19200);
    velmo::sim::RemoveInProcessDrive();
    velmo::comm::ResetCommState();
    velmo::ResetLibrary();
  }

  // Runs each body on its own thread, all released at once; returns the
  // number of wrong answers they counted.
  static int RunTogether(const std::vector<std::function<int()>>& bodies) {
    std::atomic<bool> go{false};
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (const auto& body : bodies) {
      threads.emplace_back([&, body] {
        while (!go.load()) std::this_thread::yield();
        wrong += body();
      });
    }
    go = true;
    for (std::thread& t : threads) t.join();
    return wrong.load();
  }

  std::unique_ptr<velmo::sim::Drive> drive_;
};

// Register values the threads read, each its own register with its own value.
TEST_F(OneCallerAtATime, RegisterReadsOfTwoThreadsKeepTheirOwnReplies) {
  const struct {
    int32_t reg;
    uint8_t value;
  } regs[] = {{30, 0x11}, {31, 0xEE}, {40, 0x5A}};
  for (const auto& r : regs) drive_->Pin(r.reg, r.value);
  std::vector<std::function<int()>> bodies;
  for (const auto& r : regs) {
    bodies.push_back([r] {
      int bad = 0;
      for (int i = 0; i < kRounds; ++i) {
        int32_t value = -1;
        if (GetVarFromFPGA(r.reg, &value, nullptr) != 1 || value != r.value) ++bad;
      }
      return bad;
    });
  }
  EXPECT_EQ(RunTogether(bodies), 0);
  // The link is still in step afterwards.
  int32_t value = -1;
  EXPECT_EQ(GetVarFromFPGA(30, &value, nullptr), 1);
  EXPECT_EQ(value, 0x11);
}

// Online variable reads (several register exchanges each, settings read
// twice) against raw register access and EEPROM cell reads on other threads.
TEST_F(OneCallerAtATime, OnlineReadsBesideRawAndEepromAccess) {
  ASSERT_EQ(SetNode_Velmo(0), 1);
  double kvp = 0, ilmt = 0;
  ASSERT_EQ(GetVariableOnline_Velmo("KVP", &kvp), 1);
  ASSERT_EQ(GetVariableOnline_Velmo("ILmtPlus", &ilmt), 1);
  int32_t tag10 = -1, data10 = -1;
  ASSERT_EQ(GetVarFromEEPROM(10, &tag10, &data10), 1);
  drive_->Pin(44, 0x3C);
  const std::vector<std::function<int()>> bodies = {
      [&] {
        int bad = 0;
        for (int i = 0; i < kRounds / 3; ++i) {
          double v = 0;
          if (GetVariableOnline_Velmo("KVP", &v) != 1 || v != kvp) ++bad;
        }
        return bad;
      },
      [&] {
        int bad = 0;
        for (int i = 0; i < kRounds / 3; ++i) {
          double v = 0;
          if (GetVariableOnline_Velmo("ILmtPlus", &v) != 1 || v != ilmt) ++bad;
        }
        return bad;
      },
      [&] {
        int bad = 0;
        for (int i = 0; i < kRounds / 10; ++i) {
          int32_t tag = -1, data = -1;
          if (GetVarFromEEPROM(10, &tag, &data) != 1 || tag != tag10 || data != data10) ++bad;
        }
        return bad;
      },
      [&] {
        int bad = 0;
        for (int i = 0; i < kRounds; ++i) {
          int32_t v = -1;
          if (ReadUnitFPGA_Velmo(44, &v) != 1 || v != 0x3C) ++bad;
        }
        return bad;
      },
  };
  EXPECT_EQ(RunTogether(bodies), 0);
}

// The combined fault text of the serial auxiliary feedback is built in one
// library-wide buffer: each caller still gets the text of its own value.
TEST_F(OneCallerAtATime, CombinedFaultTextsDoNotMix) {
  ASSERT_EQ(SetNode_Velmo(0), 1);
  const int32_t values[] = {0x01, 0x7E, 0x55, 0x2A};
  std::vector<std::string> expected;
  for (int32_t v : values) {
    char text[226] = {};
    ASSERT_EQ(GetValStr_Velmo("AuxFBMitFlt", v, text), 1) << v;
    expected.emplace_back(text);
  }
  std::vector<std::function<int()>> bodies;
  for (size_t k = 0; k < std::size(values); ++k) {
    bodies.push_back([&, k] {
      int bad = 0;
      for (int i = 0; i < kRounds * 3; ++i) {
        char text[226] = {};
        if (GetValStr_Velmo("AuxFBMitFlt", values[k], text) != 1 || expected[k] != text) ++bad;
      }
      return bad;
    });
  }
  EXPECT_EQ(RunTogether(bodies), 0);
}

// A call made while a set transfer runs waits for it: the node the transfer
// works on stays current until it returns, and only then does the other
// thread's node change take effect.
TEST_F(OneCallerAtATime, ACallDuringASetTransferWaitsForIt) {
  ASSERT_EQ(SetupOfflineNode_Velmo(2), 1);
  ASSERT_EQ(SetNode_Velmo(0), 1);
  std::atomic<bool> inside{false}, finishing{false};
  std::atomic<int> otherNodeSeen{0};
  velmo::bulk::SetTransferProgress([&](int32_t done, int32_t total, std::string_view) {
    if (done == 3) inside = true;
    if (done > 3) {
      std::this_thread::sleep_for(std::chrono::microseconds(300));
      if (velmo::state::Nodes().currentNode != 0) ++otherNodeSeen;
    }
    if (done == total) finishing = true;
  });
  std::atomic<bool> changedAfterTheTransfer{false};
  std::thread other([&] {
    while (!inside.load()) std::this_thread::yield();
    const int32_t c = SetNode_Velmo(2);
    changedAfterTheTransfer = c == 1 && finishing.load();
  });
  EXPECT_EQ(RDFromDriveUser_Velmo(), 1);
  other.join();
  velmo::bulk::SetTransferProgress({});
  EXPECT_EQ(otherNodeSeen.load(), 0);
  EXPECT_TRUE(changedAfterTheTransfer.load());
  EXPECT_EQ(velmo::state::Nodes().currentNode, 2);
}

}  // namespace
