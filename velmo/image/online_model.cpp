/*
 * Reads and sets the drive's model and operating mode over the link and mirrors them in the shared
 * node state. Each function returns at the first failed register access, so the stored online mode
 * and the caller's output change only after the steps before them succeed. SetOpModeOnline relies
 * on the mode an earlier call left there.
 */
#include "velmo/image/online_model.h"

#include "velmo/online/register_map.h"
#include "velmo/status/status_codes.h"

namespace velmo::state {

namespace {
using namespace ::velmo::status;
}  // namespace

int32_t ReadModelOnline(int32_t* model) {
  int32_t raw = 0;
  int32_t status = online::ReadLiveRaw("Model", &raw);
  if (status != kSuccess) return status;
  NodeState& state = Nodes();
  state.onlineModel = raw;
  state.nodes[0].model = raw;
  *model = raw;
  return kSuccess;
}

int32_t CheckModelOnline() {
  // Taken before the read, because ReadModelOnline overwrites node 0's model; with node 0 current,
  // a later fetch would compare the drive's model with itself.
  const int32_t expected = Nodes().Current().model;
  int32_t model = 0;
  int32_t status = ReadModelOnline(&model);
  if (status != kSuccess) return status;
  return model == expected ? kSuccess : kWrongModel;
}

int32_t ReadModeOnline(ModeRule rule, int32_t* mode) {
  int32_t opMode = 0;
  int32_t status = online::ReadLiveRaw("OpMode", &opMode);
  if (status != kSuccess) return status;
  int32_t switchS21 = 0;
  status = online::ReadLiveRaw("SetupS2-1", &switchS21);
  if (status != kSuccess) return status;
  int32_t derived = 0;
  status = ControlModeFromOpMode(opMode, switchS21, rule, &derived);
  if (status != kSuccess) return status;
  Nodes().onlineControlMode = derived;
  *mode = derived;
  return kSuccess;
}

int32_t SetOpModeOnline(int32_t opMode) {
  NodeState& state = Nodes();
  // The range test uses the mode stored before this write; the new one is derived further down.
  int32_t status = online::WriteLiveChecked("OpMode", opMode, state.onlineControlMode);
  if (status != kSuccess) return status;
  int32_t switchS21 = 0;
  status = online::ReadLiveRaw("SetupS2-1", &switchS21);
  if (status != kSuccess) return status;
  if (opMode > 3) return kOutOfRange;
  int32_t derived = 0;
  status = ControlModeFromOpMode(opMode, switchS21, ModeRule::kOnline, &derived);
  if (status != kSuccess) return status;
  state.onlineControlMode = derived;
  return kSuccess;
}

}  // namespace velmo::state
