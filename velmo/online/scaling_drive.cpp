#include "velmo/online/scaling_drive.h"

#include "velmo/online/register_map.h"
#include "velmo/state/node_state.h"
#include "velmo/state/scaling.h"
#include "velmo/status/status_codes.h"

namespace velmo::scaling {

namespace {
constexpr int32_t kFirmwareByteAddress = 511;  // motor memory byte that also sets the DeadBand width
constexpr int32_t kNarrowDeadBandWidth = 5;
constexpr int32_t kWideDeadBandWidth = 6;
constexpr int32_t kDriveNode = 0;
}  // namespace

int32_t LogicVersionOfNode(int32_t node, int32_t* version) {
  if (node == kDriveNode) {
    int32_t raw = 0;
    if (const int32_t st = online::ReadLiveRaw("LogicVer", &raw); st != status::kSuccess) {
      return st;
    }
    *version = raw;
    return status::kSuccess;
  }
  *version = node >= 1 && node < state::kNodeCount ? state::Nodes().At(node)->logicVersion : 0;
  return status::kSuccess;
}

int32_t RefreshDeadBandWidth(int32_t* width) {
  int32_t byte = 0;
  if (const int32_t st = online::ReadMotorByteExt(kFirmwareByteAddress, &byte);
      st != status::kSuccess) {
    return st;
  }
  online::SetDeadBandWidth(byte >= 3 && byte <= 127 ? 2 : 1);
  const online::RegEntry* entry = online::FindRegEntry("DeadBand");
  *width = entry != nullptr ? entry->bitWidth : kNarrowDeadBandWidth;
  return status::kSuccess;
}

int32_t NodeDeadBandWidth(int32_t node, int32_t* width) {
  if (node < 1 || node >= state::kNodeCount) return RefreshDeadBandWidth(width);
  const int32_t kept = state::Nodes().At(node)->deadBandWidth;
  *width = kept == kNarrowDeadBandWidth ? kNarrowDeadBandWidth : kWideDeadBandWidth;
  online::SetDeadBandWidth(*width == kNarrowDeadBandWidth ? 1 : 2);
  return status::kSuccess;
}

}  // namespace velmo::scaling

namespace velmo {

namespace {

// The facts of one node, read when a formula asks for them.
class NodeFacts final : public DriveFacts {
 public:
  explicit NodeFacts(int32_t node) : node_(node) {}
  int32_t LogicVersion(int32_t* version) const override {
    return scaling::LogicVersionOfNode(node_, version);
  }
  int32_t DeadBandWidth(int32_t* width) const override {
    return scaling::NodeDeadBandWidth(node_, width);
  }

 private:
  int32_t node_;
};

}  // namespace

int32_t RawToEngineering(int32_t datatype, int32_t controlMode, int32_t model, int32_t raw,
                         int32_t node, double* value) {
  return RawToEngineeringFrom(datatype, controlMode, model, raw, NodeFacts(node), value);
}

int32_t EngineeringToRaw(int32_t datatype, int32_t controlMode, int32_t model, double value,
                         int32_t node, int32_t* raw) {
  return EngineeringToRawFrom(datatype, controlMode, model, value, NodeFacts(node), raw);
}

}  // namespace velmo
