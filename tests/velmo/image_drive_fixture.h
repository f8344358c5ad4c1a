// A fresh library, optionally connected to a virtual drive over the
// in-process serial link, for the catalogue and image tests that need node 0.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "commvelmo.h"
#include "commvelmo/state.h"
#include "sim/drive.h"
#include "sim/inprocess_link.h"
#include "velmo/library.h"

namespace velmo::testing {

class ImageDriveTest : public ::testing::Test {
 protected:
  static constexpr int32_t kPort = 7;

  void SetUp() override {
    comm::ResetCommState();
    ResetLibrary();
  }

  void TearDown() override {
    Disconnect();
    comm::ResetCommState();
    ResetLibrary();
  }

  // Opens the serial link to a new virtual drive of that configuration.
  void Connect(const sim::DriveConfig& config) {
    Disconnect();
    drive_ = std::make_unique<sim::Drive>(config);
    drive_->SetEepromDelayMs(0);
    sim::UseInProcessDrive(*drive_, kPort);
    ASSERT_EQ(InitComPort(kPort, 19200), 1);
    link_ = sim::LastInProcessLink();
    ASSERT_NE(link_, nullptr);
    link_->ClearLog();
  }
  void ConnectLogic(int logic) {
    sim::DriveConfig config;
    config.logic = logic;
    Connect(config);
  }

  void Disconnect() {
    if (!drive_) return;
    InitComPort(0, 19200);
    sim::RemoveInProcessDrive();
    link_ = nullptr;
    drive_.reset();
  }

  sim::Drive& drive() { return *drive_; }
  sim::InProcessLink& link() { return *link_; }

  // Whether register `reg` was read since the log was last cleared.
  bool RegisterRead(uint8_t reg) const {
    for (const auto& e : link_->Log()) {
      if (e.kind == sim::InProcessLink::Exchange::Read && e.reg == reg) return true;
    }
    return false;
  }

 private:
  std::unique_ptr<sim::Drive> drive_;
  sim::InProcessLink* link_ = nullptr;
};

}  // namespace velmo::testing
