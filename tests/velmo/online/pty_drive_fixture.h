// A virtual drive served on a pseudo-terminal and reached through the system
// serial port, as a user's drive is: the end-to-end path of the online tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "commvelmo.h"
#include "commvelmo/state.h"
#include "platform/environment.h"
#include "platform/pty.h"
#include "sim/drive.h"
#include "sim/pty_server.h"
#include "velmo/library.h"

namespace velmo::testing {

class PtyDriveTest : public ::testing::Test {
 protected:
  // Starts a drive of the given identity behind serial port `port` and opens
  // the link at `baud`. Skips where the system has no pseudo-terminals.
  void StartDrive(int32_t port, const sim::DriveConfig& config, int32_t baud) {
    if (platform::OpenPseudoTerminal() == nullptr) GTEST_SKIP() << "no pseudo-terminals here";
    ResetLibrary();
    comm::ResetCommState();
    portVariable_ = "VELMO_COM" + std::to_string(port);
    drive_ = std::make_unique<sim::Drive>(config);
    drive_->SetEepromDelayMs(0);
    server_ = std::make_unique<sim::PtyServer>(*drive_);
    ASSERT_TRUE(server_->Start());
    ASSERT_TRUE(platform::SetEnvironment(portVariable_, server_->DevicePath()));
    ASSERT_EQ(InitComPort(port, baud), 1);
  }

  void TearDown() override {
    if (!server_) return;
    InitComPort(0, 19200);
    server_->Stop();
    platform::SetEnvironment(portVariable_, "");
    comm::ResetCommState();
    ResetLibrary();
  }

  std::string portVariable_;
  std::unique_ptr<sim::Drive> drive_;
  std::unique_ptr<sim::PtyServer> server_;
};

}  // namespace velmo::testing
