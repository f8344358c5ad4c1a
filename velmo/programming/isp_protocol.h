// The drive's in-system programming engine as the library drives it:
// register 77 (ISPRegister) takes two guard bytes and then a command, register
// 111 bit 7 (SPI_EN) routes the engine to the SPI flash of logic version 4
// drives, and the link then carries raw bytes with one-byte answers.
#pragma once

#include <cstdint>

namespace velmo::programming {

inline constexpr int32_t kIspRegister = 77;
inline constexpr int32_t kSpiRegister = 111;
inline constexpr int32_t kSpiEnable = 0x80;

// The engine takes a command only right after these two bytes, in this order.
inline constexpr int32_t kGuardFirst = 0x5A;
inline constexpr int32_t kGuardSecond = 0xC6;

// Commands: ISPEnable (bit 0) with ISPProgram (1), ISPVerify (2), ISPErase (3)
// or ISPConfig (4).
inline constexpr int32_t kCommandProgram = 0x03;
inline constexpr int32_t kCommandVerify = 0x05;
inline constexpr int32_t kCommandErase = 0x09;
inline constexpr int32_t kCommandConfig = 0x11;

// A data transfer ends with this single byte.
inline constexpr int32_t kEndByte = 0;

// Answers.
inline constexpr int32_t kAnswerReady = 1;
inline constexpr int32_t kAnswerFinished = 2;
inline constexpr int32_t kAnswerBusy = 4;

// Answer waits, in milliseconds.
inline constexpr int32_t kEraseTimeoutMs = 20000;
inline constexpr int32_t kReadyTimeoutMs = 16000;   // also the finished answer
inline constexpr int32_t kBlockTimeoutMs = 6000;
// A wait gives up after this many answers other than the one awaited and busy.
inline constexpr int kOtherAnswersLimit = 10;
// Busy answers keep a wait going for at most this many times its timeout.
inline constexpr int kBusyTimeoutsLimit = 4;
// After the end byte to an engine that fell silent mid-transfer, the link
// stays quiet this long: longer than the gap after which a drive drops the
// first byte of a request whose second byte never came.
inline constexpr uint32_t kSilentEndPauseMs = 200;
// ConfigFlash lets the FPGA reload for this long.
inline constexpr uint32_t kConfigPauseMs = 500;

// Link speeds.
inline constexpr int32_t kTransferBaud = 115200;
inline constexpr int32_t kNormalBaud = 19200;

// Progress messages: wParam the step from 0, lParam the total.
inline constexpr uint32_t kProgressMessage = 0x40E;
inline constexpr int32_t kIscSteps = 542;
inline constexpr int32_t kI00Steps = 2058;
inline constexpr int32_t kIscBlock = 512;
inline constexpr int32_t kI00Block = 256;

}  // namespace velmo::programming
