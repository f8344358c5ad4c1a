#include "velmo/state/scaling_drive.h"

#include "velmo/online/register_map.h"
#include "velmo/state/node_state.h"

namespace velmo::scaling {

namespace {
constexpr int32_t kFirmwareByteAddress = 511;  // motor memory byte that also sets the DeadBand width
constexpr int32_t kNarrowDeadBandWidth = 5;
}  // namespace

int32_t LogicVersionOfNode(int32_t node) {
  if (node == 0) {
    int32_t raw = 0;
    return online::ReadLiveRaw("LogicVer", &raw) == 1 ? raw : 0;
  }
  if (node < 1 || node >= state::kNodeCount) return 0;
  return state::Nodes().At(node)->logicVersion;
}

int32_t RefreshDeadBandWidth() {
  int32_t byte = 0;
  if (online::ReadMotorByteExt(kFirmwareByteAddress, &byte) != 1) byte = 0;
  online::SetDeadBandWidth(byte >= 3 && byte <= 127 ? 2 : 1);
  const online::RegEntry* entry = online::FindRegEntry("DeadBand");
  return entry != nullptr ? entry->bitWidth : kNarrowDeadBandWidth;
}

}  // namespace velmo::scaling
