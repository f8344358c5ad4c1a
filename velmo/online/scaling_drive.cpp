#include "velmo/online/scaling_drive.h"

#include "velmo/online/register_map.h"
#include "velmo/state/node_state.h"
#include "velmo/state/scaling.h"

namespace velmo::scaling {

namespace {
constexpr int32_t kFirmwareByteAddress = 511;  // motor memory byte that also sets the DeadBand width
constexpr int32_t kNarrowDeadBandWidth = 5;
constexpr int32_t kWideDeadBandWidth = 6;
}  // namespace

int32_t LogicVersionOfNode(int32_t node) {
  if (node == 0) {
    int32_t raw = 0;
    // A real version 0 and a failed read look the same to the caller.
    return online::ReadLiveRaw("LogicVer", &raw) == 1 ? raw : 0;
  }
  if (node < 1 || node >= state::kNodeCount) return 0;
  return state::Nodes().At(node)->logicVersion;
}

int32_t RefreshDeadBandWidth() {
  int32_t byte = 0;
  // No drive answering (no link) is no 5-bit drive: the wide register, which
  // holds what any drive holds, until a drive tells its own.
  const bool read = online::ReadMotorByteExt(kFirmwareByteAddress, &byte) == 1;
  online::SetDeadBandWidth(!read || (byte >= 3 && byte <= 127) ? 2 : 1);
  const online::RegEntry* entry = online::FindRegEntry("DeadBand");
  return entry != nullptr ? entry->bitWidth : kNarrowDeadBandWidth;
}

int32_t NodeDeadBandWidth(int32_t node) {
  if (node < 1 || node >= state::kNodeCount) return RefreshDeadBandWidth();
  const int32_t kept = state::Nodes().At(node)->deadBandWidth;
  const int32_t width = kept == kNarrowDeadBandWidth ? kNarrowDeadBandWidth : kWideDeadBandWidth;
  online::SetDeadBandWidth(width == kNarrowDeadBandWidth ? 1 : 2);
  return width;
}

}  // namespace velmo::scaling

namespace velmo {

namespace {

// The facts of one node, read when a formula asks for them.
class NodeFacts final : public DriveFacts {
 public:
  explicit NodeFacts(int32_t node) : node_(node) {}
  int32_t LogicVersion() const override { return scaling::LogicVersionOfNode(node_); }
  int32_t DeadBandWidth() const override { return scaling::NodeDeadBandWidth(node_); }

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
