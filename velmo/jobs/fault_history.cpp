#include "velmo/jobs/fault_history.h"

#include "velmo.h"

namespace velmo::jobs {

namespace {

constexpr int kHistoryEntries = 64;
constexpr int kEntryBytes = 8;
// A lost reply on a noisy line is retried this often before the read fails.
constexpr int kHistoryTries = 3;

// One byte: MTRAddress selects it, FaultHistory reads it, both with their
// status (GetFaultHistory_Velmo gives 0 for a byte it could not read, which
// is also the code of an empty entry).
int32_t ReadHistoryByte(int entry, int index, uint8_t* byte) {
  int32_t status = 0;
  for (int attempt = 0; attempt < kHistoryTries; ++attempt) {
    status = PutVariableOnline_Velmo("MTRAddress", entry * kEntryBytes + index);
    if (status != 1) continue;
    double value = 0;
    status = GetVariableOnline_Velmo("FaultHistory", &value);
    if (status != 1) continue;
    *byte = value > 0 && value < 256 ? static_cast<uint8_t>(value) : 0;
    return 1;
  }
  return status;
}

}  // namespace

// FAULTHISPNTR names the entry the drive writes next, so the newest lies just
// before it. An entry whose code is 0 records nothing; its other bytes are
// not read, which keeps a sparse history quick on a slow line.
int32_t ReadFaultHistory(std::vector<FaultEntry>* entries, std::string* where) {
  entries->clear();
  double pointer = 0;
  int32_t status = GetVariableOnline_Velmo("FAULTHISPNTR", &pointer);
  if (status != 1) {
    *where = "FAULTHISPNTR";
    return status;
  }
  double address = 0;
  status = GetVariableOnline_Velmo("MTRAddress", &address);
  if (status != 1) {
    *where = "MTRAddress";
    return status;
  }
  const int next = static_cast<int>(pointer) & (kHistoryEntries - 1);
  for (int k = 1; k <= kHistoryEntries; ++k) {
    FaultEntry e;
    e.entry = (next - k + kHistoryEntries) % kHistoryEntries;
    for (int i = 0; i < kEntryBytes; ++i) {
      status = ReadHistoryByte(e.entry, i, &e.bytes[i]);
      if (status != 1) {
        PutVariableOnline_Velmo("MTRAddress", address);
        *where = "byte " + std::to_string(i) + " of fault history entry " + std::to_string(e.entry);
        return status;
      }
      if (e.bytes[0] == 0) break;
    }
    if (e.bytes[0] == 0) continue;
    char text[240] = {};
    e.text = GetValStr_Velmo("FaultCode", e.bytes[0], text) ? text : "unknown fault code";
    entries->push_back(e);
  }
  status = PutVariableOnline_Velmo("MTRAddress", address);
  if (status != 1) {
    *where = "putting MTRAddress back";
    return status;
  }
  return 1;
}

}  // namespace velmo::jobs
