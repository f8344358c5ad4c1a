// Motor data of the feedback device: field display, the flash image checksum
// and the transfer sequences.
#include <cstring>
#include <string>

#include "velmo.h"
#include "velmo/api/guard.h"
#include "velmo/motordata/motor_data.h"
#include "velmo/motordata/transfer.h"
#include "velmo/status/status_codes.h"

namespace {

namespace md = velmo::motordata;
using velmo::api::Guard;
using velmo::status::kInvalidParameter;

// Cuts the text to max characters and then adds the terminator, so out must hold max + 1 bytes.
// With max 12, a 15-character text leaves 12 characters and a zero in the 13th byte; a shorter
// text leaves the rest of the buffer untouched.
void CopyText(const std::string& text, std::size_t max, char* out) {
  const std::size_t n = text.size() < max ? text.size() : max;
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
}

}  // namespace

VELMO_API int32_t LoadShowData_TQKMDB(void) {
  return Guard([] { return md::LoadFields(); });
}

// A null pointer and a name FindField does not know give the same code, so the caller cannot tell
// them apart by status.
VELMO_API int32_t GetMotorData_TQKMDB(const char* name, char* text) {
  const velmo::api::ExportLock lock;
  if (name == nullptr || text == nullptr) return kInvalidParameter;
  return Guard([&] {
    const md::MdbField* field = md::FindField(name);
    if (field == nullptr) return kInvalidParameter;
    std::string shown;
    // The text is built from the library's stored cache, not from a transfer started here.
    const int32_t status = md::FieldText(*field, md::Store().cache, &shown);
    // The caller's buffer is written only on status 1 and keeps its old content otherwise; it
    // needs kFieldTextMax + 1 bytes.
    if (status == 1) CopyText(shown, md::kFieldTextMax, text);
    return status;
  });
}

// The unit belongs to the field's description, so this needs no cached data. The caller's buffer
// must hold 13 bytes, 12 characters and the terminator.
VELMO_API int32_t GetDataUnit_TQKMDB(const char* name, char* text) {
  const velmo::api::ExportLock lock;
  if (name == nullptr || text == nullptr) return kInvalidParameter;
  return Guard([&] {
    const md::MdbField* field = md::FindField(name);
    if (field == nullptr) return kInvalidParameter;
    CopyText(field->unit, 12, text);
    return 1;
  });
}

VELMO_API int32_t check_check_sum_all(void) {
  // The bool is turned into 1 or 0, so 0 here is the answer that the checksum does not match.
  return Guard([] { return md::ImageChecksumValid(md::Store().image) ? 1 : 0; });
}

VELMO_API int32_t compute_check_sum_all(void) {
  return Guard([] {
    // Works on the same stored image that check_check_sum_all tests. The computation hands back no
    // status, so the 1 below only says that it ran to its end.
    md::ComputeImageChecksum(&md::Store().image);
    return 1;
  });
}

VELMO_API int32_t Read_TQKMDB(int32_t* block) {
  const velmo::api::ExportLock lock;
  if (block == nullptr) return kInvalidParameter;
  return Guard([&] {
    // The block is read into a local first and copied out only on status 1, so a read that fails
    // halfway leaves the caller's array as it was. The array must have room for a whole md::Block.
    md::Block read{};
    const int32_t status = md::ReadBlock(&read);
    if (status == 1) std::memcpy(block, read.data(), sizeof read);
    return status;
  });
}

VELMO_API int32_t Check_TQKMDB(const int32_t* block, int32_t* retries, int32_t* index, int32_t* readBack,
                               int32_t* expected) {
  const velmo::api::ExportLock lock;
  if (block == nullptr || retries == nullptr || index == nullptr || readBack == nullptr || expected == nullptr) {
    return kInvalidParameter;
  }
  // The four outputs are all int32_t pointers, so the compiler would not notice a swapped pair:
  // keep the order retries, index, readBack, expected.
  return Guard([&] { return md::CheckBlock(block, md::VerifyOutputs{retries, index, readBack, expected}); });
}

VELMO_API int32_t Write_TQKMDB(const int32_t* block) {
  const velmo::api::ExportLock lock;
  if (block == nullptr) return kInvalidParameter;
  return Guard([&] { return md::WriteBlock(block); });
}

VELMO_API int32_t Write_Verify_TQKMDB(const int32_t* block, int32_t* retries, int32_t* index, int32_t* readBack,
                                      int32_t* expected) {
  const velmo::api::ExportLock lock;
  // All four outputs are required, even from a caller that wants only the status; nothing is
  // written to the device when one is missing.
  if (block == nullptr || retries == nullptr || index == nullptr || readBack == nullptr || expected == nullptr) {
    return kInvalidParameter;
  }
  return Guard([&] { return md::WriteVerifyBlock(block, md::VerifyOutputs{retries, index, readBack, expected}); });
}

// calibByte and offset are inputs although they come as pointers: they are read once, after the
// null test, and passed on by value.
VELMO_API int32_t Write_Verify_TQKMDB_v2(const int32_t* block, const int32_t* calibByte, const int32_t* offset) {
  const velmo::api::ExportLock lock;
  if (block == nullptr || calibByte == nullptr || offset == nullptr) return kInvalidParameter;
  return Guard([&] { return md::WriteVerifyBlockByGeneration(block, *calibByte, *offset); });
}

VELMO_API int32_t Read_TQK(const char* name, double* value) {
  const velmo::api::ExportLock lock;
  if (name == nullptr || value == nullptr) return kInvalidParameter;
  // The caller's variable is handed straight to ReadCalib, without the local copy Read_TQKMDB
  // uses, so use it only after a successful status.
  return Guard([&] { return md::ReadCalib(name, value); });
}

VELMO_API int32_t Write_TQK(const char* name, double value) {
  const velmo::api::ExportLock lock;
  if (name == nullptr) return kInvalidParameter;
  // Only the name can be tested here; the value goes on as given.
  return Guard([&] { return md::WriteCalib(name, value); });
}

VELMO_API int32_t Read_TQKFPGA(int32_t* bytes) {
  const velmo::api::ExportLock lock;
  if (bytes == nullptr) return kInvalidParameter;
  // No length is passed along, so the caller's array must be large enough for everything
  // ReadFirmwareBytes stores.
  return Guard([&] { return md::ReadFirmwareBytes(bytes); });
}

VELMO_API int32_t Check_gen_of_TQK(int32_t* generation, int32_t* baudCode, int32_t* supported) {
  const velmo::api::ExportLock lock;
  if (generation == nullptr || baudCode == nullptr || supported == nullptr) return kInvalidParameter;
  return Guard([&] { return md::CheckGeneration(generation, baudCode, supported); });
}

VELMO_API int32_t Read_TQK_2_Memory(int32_t* image) {
  const velmo::api::ExportLock lock;
  if (image == nullptr) return kInvalidParameter;
  // The image is read directly into the caller's array; take its content as valid only when the
  // status reports success.
  return Guard([&] { return md::ReadFlashImage(image); });
}

VELMO_API int32_t Write_Verify_TQK_2_MDB(const int32_t* block, const int32_t* calibByte, const int32_t* offsetByte) {
  const velmo::api::ExportLock lock;
  if (block == nullptr || calibByte == nullptr || offsetByte == nullptr) return kInvalidParameter;
  return Guard([&] { return md::WriteVerifyFlash(block, *calibByte, *offsetByte); });
}

// The argument is part of the exported signature but has no effect: every value leads to the same
// correction.
VELMO_API int32_t Correct_chs(int32_t /*value*/) {
  return Guard([] { return md::CorrectFlashChecksum(); });
}
