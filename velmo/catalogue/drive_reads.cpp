/*
 * Reads the logic version from the live drive and uses it to decide whether that drive supports
 * EncOutPPR; a failed read counts as version 0.
 */
#include "velmo/catalogue/drive_reads.h"

#include "velmo/catalogue/version_support.h"
#include "velmo/library.h"
#include "velmo/online/register_map.h"

namespace velmo::catalogue {

int32_t ReadDriveLogicVersion() {
  int32_t logic = 0;
  return ReadDriveLogicVersionRaw(&logic) ? logic : 0;
}

bool ReadDriveLogicVersionRaw(int32_t* logic) {
  int32_t raw = 0;
  // Only a result of 1 counts as success; otherwise *logic keeps its old value.
  if (online::ReadLiveRaw("LogicVer", &raw) != 1) return false;
  *logic = raw;
  return true;
}

bool DriveHasEncOutPPR() {
  std::optional<std::size_t> row = FindVersionRow("EncOutPPR");
  int32_t logic = ReadDriveLogicVersion();
  // A missing row gives false before it is dereferenced.
  return row && VersionSupports(*row, Lib().nodes.firmwareVersionText, logic, 0);
}

}  // namespace velmo::catalogue
