// Whole-set transfers between the current node's image, the drive's live
// registers, its EEPROM and parameter files; the model defaults stored in
// the drive.
#include "velmo.h"
#include "velmo/api/guard.h"
#include "velmo/bulk/default_sets.h"
#include "velmo/bulk/file_sets.h"
#include "velmo/bulk/transfer.h"

namespace {

using velmo::api::Guard;
using velmo::bulk::ParamSet;

}  // namespace

// Guard takes the export lock for the whole transfer, so other threads calling in wait until it
// ends. The status of ReadFromDrive is returned unchanged, or 99 after an exception.
VELMO_API int32_t RDFromDriveUser_Velmo(void) {
  return Guard([] { return velmo::bulk::ReadFromDrive(ParamSet::kUser); });
}

// Differs from the user export only in the ParamSet handed on; the same holds for the other
// transfer pairs below.
VELMO_API int32_t RDFromDriveMfg_Velmo(void) {
  return Guard([] { return velmo::bulk::ReadFromDrive(ParamSet::kMfg); });
}

// Takes no node argument: the transfer works on the current node, so the caller selects that one
// first.
VELMO_API int32_t WRToDriveUser_Velmo(void) {
  return Guard([] { return velmo::bulk::WriteToDrive(ParamSet::kUser); });
}

VELMO_API int32_t WRToDriveMfg_Velmo(void) {
  return Guard([] { return velmo::bulk::WriteToDrive(ParamSet::kMfg); });
}

// Same shape as RDFromDriveUser_Velmo, but the source is the EEPROM instead of the live registers.
VELMO_API int32_t RDFromNVUser_Velmo(void) {
  return Guard([] { return velmo::bulk::ReadFromNV(ParamSet::kUser); });
}

VELMO_API int32_t RDFromNVMfg_Velmo(void) {
  return Guard([] { return velmo::bulk::ReadFromNV(ParamSet::kMfg); });
}

// Goes to the EEPROM through WriteToNV, a separate operation from WriteToDrive; this export does
// not call the latter.
VELMO_API int32_t WRToNVUser_Velmo(void) {
  return Guard([] { return velmo::bulk::WriteToNV(ParamSet::kUser); });
}

VELMO_API int32_t WRToNVMfg_Velmo(void) {
  return Guard([] { return velmo::bulk::WriteToNV(ParamSet::kMfg); });
}

// Capturing fileName by reference is sound because Guard runs the body before it returns. The
// pointer goes on as given, with no null check at this level.
VELMO_API int32_t SetUserParamsNV_VelmoT(const char* fileName) {
  return Guard([&] { return velmo::bulk::SetUserParamsNV(fileName); });
}

VELMO_API int32_t SetMfgParamsNV_VelmoT(const char* fileName) {
  return Guard([&] { return velmo::bulk::SetMfgParamsNV(fileName); });
}

VELMO_API int32_t GetUserParamsNV_VelmoT(const char* fileName) {
  return Guard([&] { return velmo::bulk::GetUserParamsNV(fileName); });
}

VELMO_API int32_t GetMfgParamsNV_VelmoT(const char* fileName) {
  return Guard([&] { return velmo::bulk::GetMfgParamsNV(fileName); });
}

// Takes neither a file nor a node; the status is whatever SetDefaultUser returns, or 99 after an
// exception.
VELMO_API int32_t SetDefaultUser_Velmo(void) {
  return Guard([] { return velmo::bulk::SetDefaultUser(); });
}

VELMO_API int32_t SetDefaultMfg_Velmo(void) {
  return Guard([] { return velmo::bulk::SetDefaultMfg(); });
}
