#include "velmo/bulk/file_sets.h"

#include <vector>

#include "velmo/bulk/transfer.h"
#include "velmo/image/version_rules.h"
#include "velmo/files/param_file.h"
#include "velmo/image/drive_reads.h"
#include "velmo/image/offline_image.h"
#include "velmo/image/online_model.h"
#include "velmo/state/node_state.h"
#include "velmo/status/status_codes.h"

namespace velmo::bulk {

namespace {

namespace st = velmo::status;

// The scratch node a user file passes through on its way to the drive.
constexpr int32_t kScratchNode = 1;
// The version a manufacturing read gives back (its FileVersion is not interpreted).
constexpr int32_t kMfgFileVersion = 1;

bool UserFileVersion(int32_t version) { return version >= 2 && version <= 4; }

// Data types whose file text the set-from-text step takes back: enumerations
// and flags (0 to 3), engineering values (10 to 599, BiQuad 752), the
// command gain and offset (601, 602).
bool ReadableFromFile(const catalogue::Descriptor& d) {
  const int32_t t = d.datatype;
  return (t >= 0 && t <= 3) || (t >= 10 && t <= 599) || t == 601 || t == 602 || t == 752;
}

int32_t GetParamsNV(const char* fileName, ParamSet set) {
  const int32_t node = state::Nodes().currentNode;
  Selection list = ReadSelection(ParamSet::kUser);
  int32_t r = NvReadLoop(list, node);
  if (r < st::kInnerSuccess) return st::WithContext(st::kContextLoadFromEeprom, r);

  // The file lists what was read, followed by the set itself; the user set
  // passes the drive's version rules.
  const Selection tail = set == ParamSet::kUser
      ? catalogue::Cat().UserNvParams(catalogue::VersionFilter::ForDrive().AsDescriptorFilter())
      : catalogue::Cat().MfgDriveParams();
  list.insert(list.end(), tail.begin(), tail.end());
  // A line the file reader would refuse would make the whole file unusable:
  // the PWM command levels, which a set derives from CmdGain and CmdOffset
  // at its end, stay out.
  std::erase_if(list, [](const catalogue::Descriptor* d) { return !ReadableFromFile(*d); });

  const state::NodeRecord& record = *state::Nodes().At(node);
  int32_t mode = 0;
  int32_t c = state::GetImageMode(&mode);
  if (c != st::kSuccess) return st::WithContext(st::kContextModeOrModel, c);
  int32_t commandSource = 0;
  c = state::ReadCmdSrc(node, &commandSource);
  if (c != st::kSuccess) return st::WithContext(st::kContextModeOrModel, c);

  if (fileName == nullptr) return st::WithContext(st::kContextWriteFile, st::kCannotOpenFile);
  r = files::WriteParamFile(fileName, std::move(list), set == ParamSet::kMfg, record.model, mode,
                            record.driveType, commandSource, node);
  return st::WithContext(st::kContextWriteFile, r);
}

}  // namespace

int32_t SetUserParamsNV(const char* fileName) {
  state::SelectNode(kScratchNode);
  if (fileName == nullptr) return st::WithContext(st::kContextReadFile, st::kCannotOpenFile);
  files::FileHeader header;
  const int32_t r = files::ReadParamFile(fileName, false, false, kScratchNode, &header);
  if (r < st::kInnerSuccess) return st::WithContext(st::kContextReadFile, r);
  if (!UserFileVersion(header.fileVersion)) return st::kWrongFileVersion;
  int32_t c = state::CheckModelOnline();
  if (c != st::kSuccess) return st::WithContext(st::kContextModeOrModel, c);
  const int32_t fileModel = state::Nodes().At(kScratchNode)->model;
  int32_t driveModel = 0;
  c = state::ReadModelOnline(&driveModel);
  if (c != st::kSuccess) return c;
  if (driveModel != fileModel) return st::kWrongModel;
  c = WriteToNV(ParamSet::kUser);
  if (c != st::kSuccess) return c;
  state::SelectNode(0);
  return st::kSuccess;
}

int32_t SetMfgParamsNV(const char* fileName) {
  if (fileName == nullptr) return st::WithContext(st::kContextReadFile, st::kCannotOpenFile);
  const int32_t node = state::Nodes().currentNode;
  files::FileHeader header;
  int32_t r = files::ReadParamFile(fileName, true, true, node, &header);
  if (r < st::kInnerSuccess) return st::WithContext(st::kContextReadFile, r);
  if (header.fileVersion != kMfgFileVersion) return st::kWrongFileVersion;
  int32_t c = state::CheckModelOnline();
  if (c != st::kSuccess) return st::WithContext(st::kContextModeOrModel, c);
  r = NvWriteResult(NvWriteLoop(catalogue::Cat().MfgNvParams(), node));
  if (r != st::kSuccess) return r;
  c = EraseUnusedNV();
  if (c != st::kSuccess) return st::WithContext(st::kContextEraseEeprom, c);
  return st::kSuccess;
}

int32_t GetUserParamsNV(const char* fileName) { return GetParamsNV(fileName, ParamSet::kUser); }

int32_t GetMfgParamsNV(const char* fileName) { return GetParamsNV(fileName, ParamSet::kMfg); }

}  // namespace velmo::bulk
