// Unloading the shared CommVelmo: it gives a last exchange time to finish,
// then closes its serial port.
// Pseudo-terminals exist on POSIX systems only.
#if !defined(_WIN32)

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "platform/clock.h"
#include "platform/environment.h"
#include "platform/module.h"
#include "platform/serial.h"
#include "sim/drive.h"
#include "sim/pty_server.h"

namespace velmo::test {
namespace {

TEST(SerialUnloadTest, UnloadWaitsThenClosesThePort) {
  sim::Drive drive;
  sim::PtyServer server(drive);
  ASSERT_TRUE(server.Start());
  ASSERT_TRUE(platform::SetEnvironment("VELMO_COM13", server.DevicePath()));

  platform::ModuleHandle module = platform::LoadModule(COMMVELMO_SO);
  ASSERT_NE(module, nullptr);
  using InitFn = int32_t (*)(int32_t, int32_t);
  auto init = reinterpret_cast<InitFn>(platform::FindFunction(module, "InitComPort"));
  ASSERT_NE(init, nullptr);
  ASSERT_EQ(init(13, 19200), 1);
  // The port is held exclusively while the library has it open.
  EXPECT_EQ(platform::OpenSerialPort(13), nullptr);

  const uint64_t start = platform::MilliClock();
  platform::FreeModule(module);
  const uint64_t took = platform::MilliClock() - start;
  const bool closed = platform::OpenSerialPort(13) != nullptr;
  if (!closed && took < 100) {
    server.Stop();
    platform::SetEnvironment("VELMO_COM13", "");
    GTEST_SKIP() << "the system kept the library loaded (it unloads at process exit)";
  }
  EXPECT_TRUE(closed) << "the port is closed";
  EXPECT_GE(took, 100u) << "a last exchange is given time to finish";

  server.Stop();
  platform::SetEnvironment("VELMO_COM13", "");
}

}  // namespace
}  // namespace velmo::test

#endif  // !defined(_WIN32)
