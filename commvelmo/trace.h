// Tool seam (tools/velmo may include this header): an observer of the drive
// link's register exchanges, for showing which registers a command touched.
// It only watches: the exchanges and the link state are as without it.
#pragma once

#include <cstdint>

namespace velmo::comm {

// One register read or write, as it ended.
struct RegisterExchange {
  bool write = false;
  int32_t address = 0;  // the register asked for
  uint8_t value = 0;    // the byte written, or the byte read
  int32_t status = 0;   // the operation's status code (1: answered)
};

using ExchangeObserver = void (*)(const RegisterExchange& exchange, void* context);

// Reports every register exchange of the link (serial or fieldbus) to
// observer, with context, from now on; a null observer stops the reports.
// Reloading the link state (ResetCommState) also stops them.
void SetExchangeObserver(ExchangeObserver observer, void* context);

// Called by the register operations: tells the observer, if any.
void ReportExchange(const RegisterExchange& exchange);

}  // namespace velmo::comm
