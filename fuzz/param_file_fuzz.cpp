// Fuzz target: the parameter-file reader, as a user set and as a
// manufacturing set into node 1. Whenever a read succeeds, the set is written
// out again and read back: the node's record and every value must come back
// as the first read left them, and a second round trip must leave every raw
// image slot as it is.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "velmo.h"
#include "velmo/library.h"
#include "velmo/online/register_map.h"
#include "velmo/state/node_state.h"

namespace {

constexpr int32_t kNode = 1;

struct Snapshot {
  std::vector<int32_t> slots;
  std::vector<double> values;  // engineering values, NaN where there is none
  velmo::state::NodeRecord record;
};

Snapshot Take() {
  Snapshot s;
  for (const auto& entry : velmo::online::Map().Entries()) {
    s.slots.push_back(entry.slots[kNode]);
    double v = std::numeric_limits<double>::quiet_NaN();
    GetVariable_Velmo(std::string(entry.name).c_str(), &v);
    s.values.push_back(v);
  }
  s.record = velmo::state::Nodes().nodes[kNode];
  return s;
}

// The BiQuad-in-file flag is left out: the written set always lists the
// coefficients, and the flag stays set once a file with them was read.
bool SameRecord(const velmo::state::NodeRecord& a, const velmo::state::NodeRecord& b) {
  return a.driveType == b.driveType && a.controlMode == b.controlMode && a.model == b.model &&
         a.switchS21 == b.switchS21 && a.logicVersion == b.logicVersion;
}

// Writes the node's set to a file and reads it back into the node.
bool WriteAndReadBack(const velmo::fuzz::ScratchFolder& dir, bool mfg) {
  const std::string again = dir.File("again.txt");
  const int32_t written = mfg ? WRToFileMfg_Velmo(again.c_str()) : WRToFileUser_Velmo(again.c_str());
  if (written != 1) return false;
  const int32_t reread = mfg ? RDFromFileMfg_Velmo(again.c_str()) : RDFromFileUser_Velmo(again.c_str());
  VELMO_FUZZ_CHECK(reread == 1);
  return true;
}

void ReadAndRoundTrip(const velmo::fuzz::ScratchFolder& dir, bool mfg) {
  velmo::ResetLibrary();
  SetupOfflineNode_Velmo(kNode);
  VELMO_FUZZ_CHECK(SetNode_Velmo(kNode) == 1);
  const std::string input = dir.File("input.txt");
  const int32_t read = mfg ? RDFromFileMfg_Velmo(input.c_str()) : RDFromFileUser_Velmo(input.c_str());
  if (read != 1) return;
  const Snapshot first = Take();
  if (!WriteAndReadBack(dir, mfg)) return;
  const Snapshot second = Take();
  if (!SameRecord(first.record, second.record)) {
    const auto& a = first.record;
    const auto& b = second.record;
    std::fprintf(stderr, "record: type %d/%d mode %d/%d model %d/%d s21 %d/%d logic %d/%d biquad %d/%d\n",
                 a.driveType, b.driveType, a.controlMode, b.controlMode, a.model, b.model,
                 a.switchS21, b.switchS21, a.logicVersion, b.logicVersion, a.biquadInFile,
                 b.biquadInFile);
    std::abort();
  }
  // A raw value the file's text cannot carry (one of several raw forms of the
  // same value) comes back in the form the text gives, with the same value.
  for (size_t i = 0; i < first.slots.size(); ++i) {
    const bool sameValue = first.values[i] == second.values[i] ||
                           (first.values[i] != first.values[i] && second.values[i] != second.values[i]);
    if (first.slots[i] != second.slots[i] && !sameValue) {
      std::fprintf(stderr, "slot of %s: %d, read back %d\n",
                   std::string(velmo::online::Map().Entries()[i].name).c_str(), first.slots[i],
                   second.slots[i]);
      std::abort();
    }
  }
  // From then on the file form is a fixed point: the raw slots themselves stay.
  VELMO_FUZZ_CHECK(WriteAndReadBack(dir, mfg));
  const Snapshot third = Take();
  for (size_t i = 0; i < second.slots.size(); ++i) {
    if (second.slots[i] != third.slots[i]) {
      std::fprintf(stderr, "slot of %s: %d, after a second round trip %d\n",
                   std::string(velmo::online::Map().Entries()[i].name).c_str(), second.slots[i],
                   third.slots[i]);
      std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static velmo::fuzz::ScratchFolder dir;
  velmo::fuzz::WriteBytes(dir.File("input.txt"), data, size);
  ReadAndRoundTrip(dir, false);
  ReadAndRoundTrip(dir, true);
  return 0;
}
