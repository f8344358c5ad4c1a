// The drive link's seams for the velmo tool: the register exchange observer
// on the serial and fieldbus links, and the fieldbus adaptors pointed at a
// motion library folder.
#include <gtest/gtest.h>

#include <vector>

#include "commvelmo.h"
#include "commvelmo/fieldbus_seam.h"
#include "commvelmo/trace.h"
#include "sim/drive.h"
#include "sim/inprocess_link.h"
#include "tests/commvelmo/fieldbus_fixture.h"

namespace velmo::comm::testing {
namespace {

using Exchange = sim::InProcessLink::Exchange;

constexpr int32_t kPort = 5;

void Record(const RegisterExchange& exchange, void* context) {
  static_cast<std::vector<RegisterExchange>*>(context)->push_back(exchange);
}

// What the observer saw, in the drive's terms.
std::vector<Exchange> AsDriveSaw(const std::vector<RegisterExchange>& seen) {
  std::vector<Exchange> out;
  for (const RegisterExchange& e : seen) {
    out.push_back({e.write ? Exchange::Write : Exchange::Read, static_cast<uint8_t>(e.address),
                   e.value});
  }
  return out;
}

class ExchangeObserverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetCommState();
    sim::UseInProcessDrive(drive, kPort);
    ASSERT_EQ(InitComPort(kPort, 19200), 1);
    link = sim::LastInProcessLink();
    ASSERT_NE(link, nullptr);
    link->ClearLog();
  }
  void TearDown() override {
    SetExchangeObserver(nullptr, nullptr);
    InitComPort(0, 19200);
    sim::RemoveInProcessDrive();
    ResetCommState();
  }

  sim::Drive drive;
  sim::InProcessLink* link = nullptr;
  std::vector<RegisterExchange> seen;
};

// Every exchange the drive served is reported once, in order, with the byte
// written or read; the observer changes nothing about the exchanges.
TEST_F(ExchangeObserverTest, ReportsWhatTheDriveServed) {
  SetExchangeObserver(&Record, &seen);
  drive.SetCell(40, 0x5A, 33);
  int32_t tag = 0;
  int32_t data = 0;
  ASSERT_EQ(GetVarFromEEPROM(40, &tag, &data), 1);
  ASSERT_EQ(PutVarToFPGA(100, 0x6B), 1);
  int32_t value = 0;
  ASSERT_EQ(GetVarFromFPGA(100, &value, nullptr), 1);
  EXPECT_EQ(value, 0x6B);
  EXPECT_EQ(AsDriveSaw(seen), link->Log());
  ASSERT_FALSE(seen.empty());
  for (const RegisterExchange& e : seen) EXPECT_EQ(e.status, 1);
}

TEST_F(ExchangeObserverTest, RefusedRequestsAreNotReportedAndNoReplyIsReportedAsSuch) {
  SetExchangeObserver(&Record, &seen);
  EXPECT_EQ(PutVarToFPGA(128, 0), 4);  // never sent
  EXPECT_EQ(PutVarToFPGA(5, 256), 5);
  EXPECT_TRUE(seen.empty());
  drive.DropEveryNth(1);
  int32_t value = 0;
  EXPECT_EQ(GetVarFromFPGA(30, &value, nullptr), 0);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_FALSE(seen[0].write);
  EXPECT_EQ(seen[0].address, 30);
  EXPECT_EQ(seen[0].status, 0);
}

TEST_F(ExchangeObserverTest, ClearedOrReloadedStateReportsNothing) {
  SetExchangeObserver(&Record, &seen);
  SetExchangeObserver(nullptr, &seen);
  int32_t value = 0;
  ASSERT_EQ(GetVarFromFPGA(30, &value, nullptr), 1);
  EXPECT_TRUE(seen.empty());

  SetExchangeObserver(&Record, &seen);
  ResetCommState();
  ASSERT_EQ(InitComPort(kPort, 19200), 1);
  ASSERT_EQ(GetVarFromFPGA(30, &value, nullptr), 1);
  EXPECT_TRUE(seen.empty());
}

class FieldbusSeamTest : public FieldbusTest {};

// Without the environment naming a library the fieldbus cannot open; pointed
// at our generation-4 library it opens, and says whether the node answered.
TEST_F(FieldbusSeamTest, OwnMotionLibraryAndNodeAnswer) {
  EXPECT_NE(InitQuorix(1, 0, 0, nullptr, 0, nullptr, nullptr, nullptr), 1);
  EXPECT_FALSE(FieldbusNodeAnswered());

  ASSERT_TRUE(UseGeneration4MotionLibrary(kGen4Dir));
  MotionLibrary library = MotionLibrary::Gen4();
  ASSERT_TRUE(library.Loaded());
  library.Reset();
  ASSERT_EQ(InitQuorix(1, 0, 0, nullptr, 0, nullptr, nullptr, nullptr), 1);
  EXPECT_TRUE(FieldbusNodeAnswered());

  std::vector<RegisterExchange> seen;
  SetExchangeObserver(&Record, &seen);
  ASSERT_EQ(PutVarToFPGA(40, 60), 1);
  SetExchangeObserver(nullptr, nullptr);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_TRUE(seen[0].write);
  EXPECT_EQ(seen[0].address, 40);
  EXPECT_EQ(seen[0].value, 60);
  EXPECT_EQ(seen[0].status, 1);

  // Opening succeeds whether or not the node answered.
  ASSERT_EQ(InitQuorix(65, 0, 0, nullptr, 0, nullptr, nullptr, nullptr), 1);
  EXPECT_FALSE(FieldbusNodeAnswered());
  KillQuorix();
}

}  // namespace
}  // namespace velmo::comm::testing
