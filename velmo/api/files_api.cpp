// Parameter files of the current node: the user and manufacturing sets read
// into its image and written from it.
#include <utility>

#include "velmo.h"
#include "velmo/api/guard.h"
#include "velmo/files/param_file.h"
#include "velmo/image/offline_image.h"
#include "velmo/state/node_state.h"
#include "velmo/status/status_codes.h"

namespace {

namespace st = velmo::status;
namespace files = velmo::files;

// A failure reads as 10000 times the context plus the inner code: context 3 with inner code 7
// would give 30007. The caller can split the two again by dividing by 10000.
constexpr int32_t kReadFailure = 10000 * st::kContextReadFile;
constexpr int32_t kWriteFailure = 10000 * st::kContextWriteFile;
constexpr int32_t kStateFailure = 10000 * st::kContextModeOrModel;

// Mode and command source are fetched before WriteParamFile is called, so a failure of either
// leaves the file alone.
int32_t WriteSet(const char* fileName, bool isMfg) {
  const int32_t node = velmo::state::Nodes().currentNode;
  // Dereferenced without a test: the current node must have a record.
  velmo::state::NodeRecord& r = *velmo::state::Nodes().At(node);
  int32_t mode = 0;
  int32_t c = velmo::state::GetImageMode(&mode);
  if (c != st::kSuccess) return kStateFailure + c;
  int32_t cmdSrc = 0;
  c = velmo::state::ReadCmdSrc(node, &cmdSrc);
  if (c != st::kSuccess) return kStateFailure + c;
  // The manufacturing set is the same for every node, while the user set is chosen for this one.
  velmo::catalogue::Selection set = isMfg ? files::MfgFileSet() : files::UserFileSet(node);
  c = files::WriteParamFile(fileName, std::move(set), isMfg, r.model, mode, r.driveType, cmdSrc,
                            node);
  // WriteParamFile signals success by a result at or above kWriteSuccessBase, not by kSuccess, so
  // its result must be translated before it is returned.
  return c >= files::kWriteSuccessBase ? st::kSuccess : kWriteFailure + c;
}

}  // namespace

VELMO_API int32_t RDFromFileUser_Velmo(const char* fileName) {
  return velmo::api::Guard([&] {
    files::FileHeader h;
    const int32_t c =
        files::ReadParamFile(fileName, false, false, velmo::state::Nodes().currentNode, &h);
    // The reader has its own scale: below kInnerSuccess is a failure, anything else a success.
    if (c < st::kInnerSuccess) return kReadFailure + c;
    // The version is judged after the read has ended, so kWrongFileVersion does not promise an
    // unchanged image. Versions 2, 3 and 4 pass.
    return h.fileVersion >= 2 && h.fileVersion <= 4 ? st::kSuccess : st::kWrongFileVersion;
  });
}

VELMO_API int32_t RDFromFileMfg_Velmo(const char* fileName) {
  return velmo::api::Guard([&] {
    // A null header means that no file version is looked at, unlike in the user read.
    const int32_t c =
        files::ReadParamFile(fileName, true, true, velmo::state::Nodes().currentNode, nullptr);
    return c < st::kInnerSuccess ? kReadFailure + c : st::kSuccess;
  });
}

VELMO_API int32_t WRToFileUser_Velmo(const char* fileName) {
  return velmo::api::Guard([&] { return WriteSet(fileName, false); });
}

VELMO_API int32_t WRToFileMfg_Velmo(const char* fileName) {
  return velmo::api::Guard([&] { return WriteSet(fileName, true); });
}
