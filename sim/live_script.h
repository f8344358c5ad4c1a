// Scripted live values of the virtual drive: a register whose reads follow a
// ramp or a sequence of raw values, so that sampling and live views have a
// known signal to show.
//
// A script drives `bytes` registers: the one named (the most significant byte
// of the value) and the registers below it (the lower bytes), as the drive
// lays out a multi-byte value. The value moves each time the named register is
// read; the lower registers read right after it belong to the same value.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace velmo::sim {

struct LiveScript {
  enum class Kind { Ramp, Sequence };
  Kind kind = Kind::Ramp;
  int address = 0;  // most significant register, 0 to 127
  int bytes = 1;    // 1 to 4 registers: address, address - 1, ...
  int64_t start = 0;
  int64_t step = 0;
  std::vector<int64_t> values;  // Sequence: read in turn, then from the start again

  // The raw value of the nth read (n from 0).
  int64_t ValueAt(uint64_t n) const;
};

// Parses "REG[/BYTES]:ramp:START:STEP" or "REG[/BYTES]:seq:V1,V2,...".
// Numbers are decimal or 0x hex, values may be negative (two's complement in
// the script's bytes). False with *why (when given) set for a malformed text
// or a register range outside 0 to 127; *script is then untouched.
bool ParseLiveScript(const std::string& text, LiveScript* script, std::string* why);

}  // namespace velmo::sim
