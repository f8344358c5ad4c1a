/*
 * Checks a message queue in which posts to a window's handle wait in order and one pump call
 * delivers at most one of them, on the thread that registered the window. The fixture records
 * deliveries together with the handle they were for, then unregisters its windows and drains the
 * queue so that nothing reaches the next test.
 */
#include <memory>
#include <thread>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "platform/messages.h"

namespace velmo::platform {
namespace {

using Delivered = std::tuple<WindowHandle, uint32_t, uintptr_t, intptr_t>;

class Windows : public ::testing::Test {
 protected:
  WindowHandle Open() {
    // The receiver needs its own handle, which exists only once RegisterWindow has returned. The
    // shared cell is filled in afterwards and lives as long as the receiver; a reference to a
    // local would dangle after Open returns.
    auto self = std::make_shared<WindowHandle>(0);
    WindowHandle w = RegisterWindow([this, self](uint32_t m, uintptr_t wp, intptr_t lp) {
      delivered_.emplace_back(*self, m, wp, lp);
    });
    *self = w;
    handles_.push_back(w);
    return w;
  }
  void TearDown() override {
    // A test may already have ended one of these windows, so a handle can be unregistered twice.
    for (WindowHandle w : handles_) UnregisterWindow(w);
    while (PumpOneMessage()) {
    }
  }
  std::vector<WindowHandle> handles_;
  std::vector<Delivered> delivered_;
};

TEST_F(Windows, DeliversOneMessagePerPumpInPostingOrder) {
  WindowHandle a = Open();
  WindowHandle b = Open();
  ASSERT_NE(a, 0u);
  ASSERT_NE(a, b);
  EXPECT_TRUE(PostWindowMessage(a, 0x40E, 0, 542));
  EXPECT_TRUE(PostWindowMessage(b, 0x40E, 1, 542));
  EXPECT_TRUE(PostWindowMessage(a, 0x40E, 541, 542));
  // The extreme parameters would expose a 64-bit value cut to 32 bits or a lost sign.
  EXPECT_TRUE(PostWindowMessage(a, 0xBFFFu, UINTPTR_MAX, -1));

  std::vector<Delivered> want = {{a, 0x40E, 0, 542}, {b, 0x40E, 1, 542}, {a, 0x40E, 541, 542},
                                 {a, 0xBFFFu, UINTPTR_MAX, -1}};
  for (size_t i = 0; i < want.size(); ++i) {
    ASSERT_TRUE(PumpOneMessage());
    ASSERT_EQ(delivered_.size(), i + 1);
    EXPECT_EQ(delivered_[i], want[i]);
  }
  EXPECT_FALSE(PumpOneMessage());
}

TEST_F(Windows, UnknownAndEndedWindowsTakeNoMessages) {
  WindowHandle a = Open();
  WindowHandle b = Open();
  EXPECT_FALSE(PostWindowMessage(0, 0x40E, 0, 0));
  EXPECT_FALSE(PostWindowMessage(b + 1000, 0x40E, 0, 0));
  ASSERT_TRUE(PostWindowMessage(a, 0x401, 0, 0));
  ASSERT_TRUE(PostWindowMessage(b, 0x402, 0, 0));
  ASSERT_TRUE(PostWindowMessage(a, 0x403, 0, 0));
  UnregisterWindow(a);  // its waiting messages go with it
  EXPECT_FALSE(PostWindowMessage(a, 0x404, 0, 0));
  // Of the three posts only 0x402 is left, because 0x401 and 0x403 went to the ended window.
  ASSERT_TRUE(PumpOneMessage());
  EXPECT_FALSE(PumpOneMessage());
  EXPECT_EQ(delivered_, (std::vector<Delivered>{{b, 0x402, 0, 0}}));
  // A new window never gets an old handle.
  EXPECT_NE(Open(), a);
}

TEST_F(Windows, MessagesPostedElsewhereWaitForTheOwningThread) {
  WindowHandle a = Open();
  bool otherPumped = true;
  std::thread poster([&] {
    EXPECT_TRUE(PostWindowMessage(a, 0x40E, 7, 9));
    otherPumped = PumpOneMessage();  // not this thread's window
  });
  poster.join();
  EXPECT_FALSE(otherPumped);
  EXPECT_TRUE(delivered_.empty());
  ASSERT_TRUE(PumpOneMessage());
  EXPECT_EQ(delivered_, (std::vector<Delivered>{{a, 0x40E, 7, 9}}));
}

TEST_F(Windows, ReceiverMayPostAndEndItsWindow) {
  std::vector<uint32_t> seen;
  WindowHandle w = 0;
  // Capturing w by reference works because the receiver runs only from the pump, after the
  // assignment. Message 0x401 posts 0x402 during delivery, and 0x402 ends the window while its own
  // receiver is still running.
  w = RegisterWindow([&](uint32_t m, uintptr_t, intptr_t) {
    seen.push_back(m);
    if (m == 0x401) PostWindowMessage(w, 0x402, 0, 0);
    if (m == 0x402) UnregisterWindow(w);
  });
  ASSERT_TRUE(PostWindowMessage(w, 0x401, 0, 0));
  while (PumpOneMessage()) {
  }
  EXPECT_EQ(seen, (std::vector<uint32_t>{0x401, 0x402}));
  EXPECT_FALSE(PostWindowMessage(w, 0x403, 0, 0));
}

}  // namespace
}  // namespace velmo::platform
