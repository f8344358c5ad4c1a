// Seam (the velmo tool's flash commands and a commissioning page's server):
// what state a drive is left in after a programming run failed. A failed run
// may have left the engine silent mid-transfer, and bytes of the image may
// then have reached the drive as register writes: the drive may be enabled,
// or its registers may no longer read as they did.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace velmo::jobs {
class ChangeRecorder;
}  // namespace velmo::jobs

namespace velmo::tool {

// What is read of the drive before a run, to hold the state after it against.
struct DriveStateBefore {
  bool read = false;  // both values were read
  int32_t model = 0;
  int32_t mode = 0;   // the control mode
};

// Reads the drive's model and control mode on the open link (a failed read
// is noted, not an error).
DriveStateBefore ReadDriveStateBefore();

// After a failed run: reads `Enabled`, the model and the mode back and returns the
// warnings to show the user, one sentence each; empty when the drive is off
// and reads as before.
std::vector<std::string> DriveStateAfterFailure(const DriveStateBefore& before);

// Journals one change to the flash: what was done (the file, with its
// SHA-256), the result code and the detail (the drive's state after a
// failure). Nothing when the recorder is off.
// shown names the file in the journal instead of its path (an upload's copy).
void JournalFlash(jobs::ChangeRecorder& recorder, const std::string& name, const std::string& file,
                  int32_t status, const std::string& detail, const std::string& shown = "");

}  // namespace velmo::tool
