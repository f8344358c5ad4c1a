// Programming, verifying, erasing and reloading the drive's configuration
// flash through its in-system programming engine (isp_protocol.h), on the
// link CommVelmo has open. Every operation returns a status code.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "platform/messages.h"

namespace velmo::programming {

// operation 0 programs, any other value verifies. Progress messages go to
// window (0: none).
int32_t HandleIscFile(const char* fileName, int32_t operation, platform::WindowHandle window);
int32_t HandleI00File(const char* fileName, int32_t operation, platform::WindowHandle window);
int32_t EraseFlash();
int32_t ConfigFlash();

// The streaming of a checked image, from the guard bytes to the end byte:
// what the two file operations do after reading their file. firstStep is the
// step the sequence posts first; total goes with every message.
struct StreamPlan {
  std::span<const uint8_t> image;
  int32_t blockSize;
  int32_t command;          // kCommandProgram or kCommandVerify
  bool spiFlash;            // SPI_EN around the transfer (I00 files)
  int32_t finishedTimeoutCode;  // 16 for ISC files, 42 for I00 files
  int32_t firstStep;
  int32_t total;
};
int32_t StreamImage(const StreamPlan& plan, platform::WindowHandle window);

}  // namespace velmo::programming
