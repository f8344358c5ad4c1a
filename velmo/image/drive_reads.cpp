/*
 * Answers the catalogue's questions about the connected drive by reading LogicVer from it on each
 * call, so no answer is cached here.
 */
#include "velmo/image/drive_reads.h"

#include <algorithm>
#include <cmath>

#include "velmo/image/version_rules.h"
#include "velmo/online/online_access.h"
#include "velmo/online/register_map.h"
#include "velmo/state/node_state.h"

namespace velmo::catalogue {

int32_t ReadDriveLogicVersion() {
  double logic = 0;
  // NaN is caught before the clamp, because clamping would leave it NaN and casting that to an
  // integer is undefined.
  if (online::ReadVariableOnline("LogicVer", &logic) != 1 || std::isnan(logic)) return 0;
  return static_cast<int32_t>(std::trunc(std::clamp(logic, -2147483648.0, 2147483647.0)));
}

bool ReadDriveLogicVersionRaw(int32_t* logic) {
  int32_t raw = 0;
  if (online::ReadLiveRaw("LogicVer", &raw) != 1) return false;
  *logic = raw;
  return true;
}

bool DriveHasEncOutPPR() {
  std::optional<std::size_t> row = FindVersionRow("EncOutPPR");
  int32_t logic = ReadDriveLogicVersion();
  return row && VersionSupports(*row, DriveFirmwareText(logic), logic, 0);
}

}  // namespace velmo::catalogue
