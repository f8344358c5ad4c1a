// The drive's fault history, read so that a lost reply fails the read
// instead of leaving an entry out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace velmo::jobs {

struct FaultEntry {
  int32_t entry = 0;         // the history slot, 0 to 63
  uint8_t bytes[8] = {};     // bytes[0] is the fault code
  std::string text;          // the fault code's text
};

// The recorded entries, newest first. 1, or the status of the byte that
// could not be read (entry and byte in *where). The history is read through
// the motor memory's address, which is put back after.
int32_t ReadFaultHistory(std::vector<FaultEntry>* entries, std::string* where);

}  // namespace velmo::jobs
