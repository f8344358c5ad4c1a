#include "velmo/bulk/default_sets.h"

#include <string>

#include "velmo/bulk/transfer.h"
#include "velmo/defaults/defaults.h"
#include "velmo/online/online_access.h"
#include "velmo/online/register_map.h"
#include "velmo/state/node_state.h"
#include "velmo/status/status_codes.h"

namespace velmo::bulk {

namespace {

namespace st = velmo::status;

// For the drive on the link: the set into the EEPROM, then the unused cells erased.
int32_t StoreInDrive(const Selection& selection) {
  const int32_t r = NvWriteResult(NvWriteLoop(selection, 0));
  if (r != st::kSuccess) return r;
  const int32_t c = EraseUnusedNV();
  if (c != st::kSuccess) return st::WithContext(st::kContextEraseEeprom, c);
  return st::kSuccess;
}

}  // namespace

int32_t SetDefaultUser() {
  const int32_t node = state::Nodes().currentNode;
  const int32_t c = defaults::LoadUserDefaults(node);
  if (c != st::kSuccess) return st::WithContext(st::kContextLoadDefault, c);
  if (node != 0) return st::kSuccess;
  return StoreInDrive(WriteSelection(ParamSet::kUser));
}

int32_t SetDefaultMfg() {
  // The defaults hold no current offsets: the drive's own stay in node 0's
  // image and go back into its EEPROM. These reads are not checked.
  std::string firmware;
  online::GetStringOnline("VerLW", &firmware);
  online::LoadSlotFromDrive("IVOffset", 0);
  online::LoadSlotFromDrive("IUOffset", 0);

  const Selection selection = WriteSelection(ParamSet::kMfg);
  const int32_t node = state::Nodes().currentNode;
  const int32_t c = defaults::LoadMfgDefaults(node);
  if (c != st::kSuccess) return st::WithContext(st::kContextLoadDefault, c);
  if (node != 0) return st::kSuccess;
  return StoreInDrive(selection);
}

}  // namespace velmo::bulk
