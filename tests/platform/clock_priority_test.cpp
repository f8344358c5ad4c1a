#ifdef _WIN32
#include <windows.h>
#else
#include <sched.h>
#include <sys/resource.h>
#include <time.h>
#endif

#include <cerrno>
#include <chrono>

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/priority.h"

namespace velmo::platform {
namespace {

uint64_t SteadyUs() {
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

uint64_t ThreadCpuUs() {
#ifdef _WIN32
  FILETIME created, exited, kernel, user;
  GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user);
  auto us = [](const FILETIME& f) { return ((uint64_t{f.dwHighDateTime} << 32) | f.dwLowDateTime) / 10u; };
  return us(kernel) + us(user);
#else
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000000u + static_cast<uint64_t>(ts.tv_nsec) / 1000u;
#endif
}

TEST(Clock, MilliClockFollowsRealTime) {
  uint64_t t0 = MilliClock();
  uint64_t s0 = SteadyUs();
  SleepMs(30);
  uint64_t dt = MilliClock() - t0;
  uint64_t ds = (SteadyUs() - s0) / 1000u;
  EXPECT_GE(dt, 29u);
  EXPECT_LE(dt, ds + 1);
}

// A sleep gives the processor away; a busy wait keeps it. Both last at least
// the time asked, however the wait is placed within a millisecond.
TEST(Clock, SleepAndBusyWaitLastAtLeastTheirTime) {
  struct Case {
    void (*wait)(uint32_t);
    uint32_t ms;
    bool spins;
  } cases[] = {
      {SleepMs, 25, false}, {SleepMs, 0, false}, {BusyWaitMs, 6, true}, {BusyWaitMs, 1, true}, {BusyWaitMs, 0, true},
  };
  for (const Case& c : cases) {
    uint64_t start = SteadyUs();
    uint64_t cpu0 = ThreadCpuUs();
    c.wait(c.ms);
    uint64_t took = SteadyUs() - start;
    uint64_t cpu = ThreadCpuUs() - cpu0;
    EXPECT_GE(took, uint64_t{c.ms} * 1000u) << c.ms;
    if (c.ms >= 6 && !c.spins) {
      EXPECT_LT(cpu, took / 2) << "sleep " << c.ms;
    }
  }
}

#ifdef _WIN32
// The boost asks for the real-time class (the system may grant less without
// the privilege); the unboost always ends at normal, whatever came before.
TEST(Priority, UnboostEndsAtNormalPriority) {
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_LOWEST);
  BoostPriority();
  EXPECT_NE(GetPriorityClass(GetCurrentProcess()), static_cast<DWORD>(NORMAL_PRIORITY_CLASS));
  EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_TIME_CRITICAL);
  UnboostPriority();
  EXPECT_EQ(GetPriorityClass(GetCurrentProcess()), static_cast<DWORD>(NORMAL_PRIORITY_CLASS));
  EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_NORMAL);
}
#else
// The boost must never hand the thread a real-time policy or a nice value
// it cannot give back.
TEST(Priority, BoostLeavesSchedulingAsItIs) {
  int policy = sched_getscheduler(0);
  errno = 0;
  int nice = getpriority(PRIO_PROCESS, 0);
  ASSERT_EQ(errno, 0);
  BoostPriority();
  EXPECT_EQ(sched_getscheduler(0), policy);
  EXPECT_NE(sched_getscheduler(0), SCHED_FIFO);
  EXPECT_NE(sched_getscheduler(0), SCHED_RR);
  EXPECT_EQ(getpriority(PRIO_PROCESS, 0), nice);
  UnboostPriority();
  EXPECT_EQ(sched_getscheduler(0), policy);
  EXPECT_EQ(getpriority(PRIO_PROCESS, 0), nice);
}
#endif

}  // namespace
}  // namespace velmo::platform
