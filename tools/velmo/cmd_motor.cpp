/*
 * Reads, writes, checks and repairs the 384-byte motor data block of the feedback device, and its
 * two calibration parameters. Writing commands load and check the block file first, open the link,
 * identify the device's generation and choose the write path from it. What was written goes to the
 * change journal, with the motor fields read before and after to show what changed. Long library
 * sequences report through a progress callback installed for the length of a scope. Repair uses
 * the same write, but first brings the device back to a state in which it can be recognised.
 */
#include "tools/velmo/cmd_motor.h"

#include <CLI.hpp>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string_view>
#include <thread>
#include <utility>

#include "tools/velmo/connection.h"
#include "tools/velmo/journal_option.h"
#include "tools/velmo/typed_input.h"
#include "tools/velmo/ui.h"
#include "velmo.h"
#include "velmo/jobs/change_record.h"
#include "velmo/jobs/motor_fields.h"
#include "velmo/jobs/sha256.h"
#include "velmo/motordata/progress.h"

namespace velmo::tool {

namespace {

// Size of a block in every form used here: 384 numbers in a plain file, 24 lines of 16 bytes in a
// hex dump, and one int32 per byte in memory.
constexpr int kBlockBytes = 384;
constexpr int kHexPerLine = 16;
// Elements needed for the flash image read from a second-generation device; both calibration
// offsets below lie inside it.
constexpr int kImageBytes = 17152;
// Image offsets of the calibration bytes kept in a second-generation device's flash.
constexpr int kImageSineOffset = 16642;  // the sine offset minus 10
constexpr int kImageCalibByte = 16692;
constexpr int32_t kSuccess = 1;
constexpr int32_t kWrongChecksum = 41;
constexpr int32_t kReadBackMismatch = 42;
constexpr int32_t kNotRecognised = 255;  // the device generation of an unrecognised device
// Register 58: bit 1 asks for the device's diagnostics mode, bit 6 shows it.
constexpr int32_t kDiagRegister = 58;
constexpr int32_t kDiagRequest = 0x02;
constexpr int32_t kDiagActive = 0x40;
// The device takes this long to enter or leave the mode.
constexpr int kDiagSettleMs = 1000;
// With the settle time of one second, the mode is given about three seconds to disappear.
constexpr int kDiagChecks = 3;
constexpr int32_t kDiagNotLeft = 51;  // the library's code for a device that stays in the mode
// What a refused write needs after an interrupted one.
constexpr const char* kRepairHint = "run velmo motor repair FILE (with --calib N when its calibration byte was lost)";

// The named fields, in the library's table order.
constexpr const char* kCalibParams[] = {"RDSINOffset", "SINGain"};

int Usage(const char* usage) { return Fail(std::string("usage: velmo ") + usage); }

// Only the text is lowered before comparing, so the tail must be given in lower case: "MOTOR.HEX"
// ends with ".hex", but a tail of ".HEX" would not match.
bool EndsWith(const std::string& text, const std::string& tail) {
  if (text.size() < tail.size()) return false;
  for (std::size_t i = 0; i < tail.size(); ++i) {
    const char c = text[text.size() - tail.size() + i];
    if (std::tolower(static_cast<unsigned char>(c)) != tail[i]) return false;
  }
  return true;
}

bool IsHexFile(const std::string& file) { return EndsWith(file, ".hex"); }

// Removes trailing spaces only; a text of nothing but spaces becomes empty.
std::string Trimmed(const char* text) {
  std::string s = text;
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// The casts matter because std::tolower is undefined for negative values, which a plain char may
// hold for bytes above 127.
bool SameNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

// The calibration parameter's own spelling, or empty for a name it is not.
std::string CalibSpelling(const std::string& typed) {
  for (const char* name : kCalibParams) {
    if (SameNoCase(typed, name)) return name;
  }
  return "";
}

// A progress bar per phase of a long sequence, fed by the sequence's own
// step counts while the object lives.
class SequenceProgress {
 public:
  // Takes over the library's progress callback and keeps the one that was set. The callback holds
  // this object's address, so the object must live through the sequence and cannot be copied.
  SequenceProgress() {
    previous_ = motordata::SetMotorDataProgress(
        [this](std::string_view phase, int32_t done, int32_t total) { Step(phase, done, total); });
  }
  // The bar is dropped first, which clears its line, and then the earlier callback is put back.
  // Callers end the object's scope before they print a result, so messages do not land on the
  // bar's line.
  ~SequenceProgress() {
    bar_.reset();
    motordata::SetMotorDataProgress(std::move(previous_));
  }
  SequenceProgress(const SequenceProgress&) = delete;
  SequenceProgress& operator=(const SequenceProgress&) = delete;

 private:
  void Step(std::string_view phase, int32_t done, int32_t total) {
    // A new phase name or a new total starts a new bar; otherwise the step moves the present one.
    if (!bar_ || phase != phase_ || static_cast<std::size_t>(total) != total_) {
      bar_.reset();  // clears the last phase's line first
      // Copied because a string_view does not keep its characters alive, and the name is compared
      // again at the next step.
      phase_ = std::string(phase);
      total_ = static_cast<std::size_t>(total < 0 ? 0 : total);
      bar_ = std::make_unique<ProgressBar>(total_, phase_);
    }
    bar_->Update(static_cast<std::size_t>(done < 0 ? 0 : done), "");
  }

  // The callback found at construction, given back at destruction.
  motordata::ProgressFn previous_;
  std::unique_ptr<ProgressBar> bar_;
  std::string phase_;
  std::size_t total_ = 0;
};

// --- block files ---------------------------------------------------------------

bool ParseHexDump(std::istream& in, std::vector<int32_t>* block, std::string* why) {
  std::string line;
  int number = 0;
  // Each line that is not blank is an offset, a colon and bytes, such as "0010: 0A FF". The number
  // of bytes on a line is free as long as the next offset follows on.
  while (std::getline(in, line)) {
    ++number;
    const std::string where = "line " + std::to_string(number) + ": ";
    std::istringstream words(line);
    std::string word;
    if (!(words >> word)) continue;  // a blank line
    int64_t offset = 0;
    // The offset is written without a prefix, so "0x" is put in front for the parser: "0010:"
    // becomes "0x0010", which is 16.
    if (word.size() < 2 || word.back() != ':' ||
        !ParseWholeNumber("0x" + word.substr(0, word.size() - 1), 0, kBlockBytes, true, &offset)) {
      *why = where + "expected a hex offset and ':', not '" + word + "'";
      return false;
    }
    // The offset must equal the count of bytes read so far, so a missing, repeated or swapped line
    // is caught. After two lines of 16 bytes the next must start at 0020.
    if (offset != static_cast<int64_t>(block->size())) {
      *why = where + "offset " + word.substr(0, word.size() - 1) + " does not follow on (expected " +
             [&] {
               char text[8];
               std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(block->size()));
               return std::string(text);
             }() +
             ")";
      return false;
    }
    while (words >> word) {
      int64_t byte = 0;
      // One or two hex digits are taken, so "A" and "0A" both give 10.
      if (word.size() > 2 || !ParseWholeNumber("0x" + word, 0, 255, true, &byte)) {
        *why = where + "'" + word + "' is not a hex byte";
        return false;
      }
      // Checked before storing, so the block does not grow past 384. A dump that is too short
      // passes here and is refused by ReadBlockFile.
      if (block->size() == kBlockBytes) {
        *why = where + "more than " + std::to_string(kBlockBytes) + " bytes";
        return false;
      }
      block->push_back(static_cast<int32_t>(byte));
    }
  }
  return true;
}

// Numbers are separated by any white space, so the line layout does not matter. A failure is
// reported by the number's position, counted from 1.
bool ParseNumbers(std::istream& in, std::vector<int32_t>* block, std::string* why) {
  std::string word;
  while (in >> word) {
    int32_t value = 0;
    // ParseInt32 alone is not enough: the base check also refuses a number typed in another base,
    // such as hex.
    if (!ParseInt32(word, &value) || NumberBase(word) != 10) {
      *why = "number " + std::to_string(block->size() + 1) + ": '" + word + "' is not a decimal number";
      return false;
    }
    if (block->size() == kBlockBytes) {
      *why = "more than " + std::to_string(kBlockBytes) + " numbers";
      return false;
    }
    block->push_back(value);
  }
  return true;
}

// --- commands --------------------------------------------------------------------

int RunShow(const Options& options, const Args& args) {
  if (!args.empty()) return Usage("motor show");
  Connection link;
  if (!link.Open(options)) return 1;
  // The data is loaded once, and the loop then asks for one field after the other. The table is
  // printed after the loop, so a failing field leaves no partial table.
  const int32_t status = LoadShowData_TQKMDB();
  if (status != kSuccess) return FailStatus("motor show: reading the fields", status);
  Table table({{"Name"}, {"Value", Align::right}, {"Unit"}});
  for (const char* name : jobs::kMotorFields) {
    char value[60] = {};  // the library writes up to 47 bytes
    char unit[16] = {};   // and up to 13
    const int32_t shown = GetMotorData_TQKMDB(name, value);
    if (shown != kSuccess) return FailStatus(std::string("motor show: ") + name, shown);
    const int32_t united = GetDataUnit_TQKMDB(name, unit);
    if (united != kSuccess) return FailStatus(std::string("motor show: unit of ") + name, united);
    table.AddRow({name, value, Trimmed(unit)});
  }
  table.Print();
  return 0;
}

int RunRead(const Options& options, const Args& args) {
  if (args.size() != 1) return Usage("motor read FILE");
  Connection link;
  if (!link.Open(options)) return 1;
  std::vector<int32_t> block(kBlockBytes, 0);
  int32_t status = 0;
  {
    // The inner braces end the progress display before the status is reported; the same pattern is
    // used around the other long sequences.
    SequenceProgress progress;
    status = Read_TQKMDB(block.data());
  }
  if (status != kSuccess) return FailStatus("motor read", status);
  std::string why;
  // The file is created only after a successful read, so a failed read leaves an existing file as
  // it was.
  if (!WriteBlockFile(args[0], block, &why)) return Fail("motor read: " + args[0] + ": " + why);
  std::printf("read the motor data block into %s\n", args[0].c_str());
  return 0;
}

// Prints the reason itself, with command and file name, so callers just return 1 on false.
bool LoadBlock(const char* command, const std::string& file, std::vector<int32_t>* block) {
  std::string why;
  if (ReadBlockFile(file, block, &why)) return true;
  Fail(std::string(command) + ": " + file + ": " + why);
  return false;
}

// --- the change journal ----------------------------------------------------------

// The motor data fields as the drive shows them: empty when they cannot be
// read (no device, or a block that fails its checksum).
std::vector<std::pair<std::string, std::string>> ReadMotorFields() {
  // The list is complete or empty, in the order of kMotorFields. That lets JournalBlockWrite
  // compare two lists position by position.
  std::vector<std::pair<std::string, std::string>> fields;
  if (LoadShowData_TQKMDB() != kSuccess) return fields;
  for (const char* name : jobs::kMotorFields) {
    char value[60] = {};  // the library writes up to 47 bytes
    // One unreadable field discards those already read, since a partial list could not be compared
    // by position.
    if (GetMotorData_TQKMDB(name, value) != kSuccess) return {};
    fields.emplace_back(name, Trimmed(value));
  }
  return fields;
}

// The checksum ties the journal line to the file's content, which may change later under the same
// name. A file that cannot be hashed is noted as "unreadable" and does not stop the journaling.
std::string FileDetail(const std::string& file) {
  std::string hex;
  if (!jobs::FileSha256Hex(file, &hex)) hex = "unreadable";
  return file + " sha256 " + hex;
}

// Journals one block write: the block itself with the file and its checksum,
// then, when it was done and the fields could be read before and after, one
// line for each field whose shown value changed.
void JournalBlockWrite(jobs::ChangeRecorder& recorder, const std::string& file, int32_t status,
                       const std::vector<std::pair<std::string, std::string>>& before, const std::string& note) {
  // Returns before the fields are read again, which would be needless work when nothing is
  // recorded.
  if (!recorder.Enabled()) return;
  const std::string detail = FileDetail(file) + (note.empty() ? "" : "; " + note);
  // The fields are read again only after a successful write with a known state before it. After a
  // failed write the list stays empty, its size differs from a filled earlier list, and no field
  // lines are written.
  const std::vector<std::pair<std::string, std::string>> after =
      status == kSuccess && !before.empty() ? ReadMotorFields() : decltype(before){};
  std::string changed;
  // When both lists are empty the sizes agree and the loops do nothing, so just the block entry
  // remains.
  if (after.size() == before.size()) {
    for (std::size_t i = 0; i < before.size(); ++i) {
      if (before[i].second != after[i].second) changed += (changed.empty() ? "" : ",") + before[i].first;
    }
  }
  jobs::JournalEntry block;
  block.name = "motor data block";
  block.where = "motor";
  block.newValue = file;
  block.status = status;
  block.detail = detail + (changed.empty() ? "" : "; fields changed: " + changed);
  // The block entry goes first and is written for failed writes too, with their status; the field
  // entries follow it.
  recorder.Record(block);
  if (after.size() != before.size()) return;
  for (std::size_t i = 0; i < before.size(); ++i) {
    if (before[i].second == after[i].second) continue;
    jobs::JournalEntry field;
    field.name = before[i].first;
    field.where = "motor";
    field.oldValue = before[i].second;
    field.newValue = after[i].second;
    // Reached only when both lists were read, which requires the block write to have succeeded.
    field.status = kSuccess;
    field.detail = detail;
    recorder.Record(field);
  }
}

// Writes to a first-generation device's EEPROM only the words that change,
// or through the path the device's generation takes, carrying the
// calibration values given or, where none is given, the device's own.
int RunWrite(const Options& options, const Args& args, int64_t offsetOption, int64_t calibOption) {
  if (args.size() != 1) return Usage("motor write FILE [--offset N] [--calib N]");
  std::vector<int32_t> block;
  // The file is read and checked before the link is opened, so a bad file stops the command before
  // the drive is involved.
  if (!LoadBlock("motor write", args[0], &block)) return 1;
  Connection link;
  if (!link.Open(options)) return 1;

  int32_t generation = 0, baudCode = 0, supported = 0;
  int32_t status = Check_gen_of_TQK(&generation, &baudCode, &supported);
  if (status != kSuccess) return FailStatus("motor write: identifying the feedback device", status);
  if (generation == kNotRecognised) {
    return Fail("motor write: the feedback device's generation is not recognised (an interrupted write leaves "
                "it in diagnostics mode so): " + std::string(kRepairHint));
  }
  jobs::ChangeRecorder recorder = JournalFor(options, "motor write");
  if (!ReadyToJournal(recorder)) return 1;
  // The state before the write must be captured here, ahead of any write. Without a journal it
  // stays an empty list of the same type.
  const auto fieldsBefore = recorder.Enabled() ? ReadMotorFields() : decltype(ReadMotorFields()){};

  // A first-generation device takes the word-by-word path unless --offset was given; then it goes
  // through the general write below, which carries the offset.
  if (generation == 1 && offsetOption < 0) {
    int32_t retries = 0, index = 0, readBack = 0, expected = 0;
    {
      SequenceProgress progress;
      status = Write_Verify_TQKMDB(block.data(), &retries, &index, &readBack, &expected);
    }
    // Journaled before the status is looked at, so a failed write leaves an entry too.
    JournalBlockWrite(recorder, args[0], status, fieldsBefore, "");
    if (status != kSuccess) {
      // The library counts in words of two bytes, 192 to a block: word 5 is bytes 10 and 11. An
      // index outside that range is not printed.
      if (index >= 0 && index < kBlockBytes / 2) {
        std::fprintf(stderr, "velmo: word %d (bytes %d and %d) did not take the new data\n", index, 2 * index,
                     2 * index + 1);
      }
      return FailStatus("motor write " + args[0], status);
    }
    std::printf("wrote %s to the feedback device's EEPROM (%d retries)\n", args[0].c_str(), retries);
    return 0;
  }

  // An option that was not given arrives as -1. The offset keeps that mark until it is filled in,
  // while a missing calibration byte starts as 0.
  int32_t offset = static_cast<int32_t>(offsetOption);
  int32_t calib = static_cast<int32_t>(calibOption < 0 ? 0 : calibOption);
  // A device this drive cannot write is left to the library to refuse.
  if (generation == 2 && supported == 1 && (offsetOption < 0 || calibOption < 0)) {
    // The flash is read only when at least one value is missing; if both were given, nothing is
    // needed from the device.
    std::vector<int32_t> image(kImageBytes, 0);
    {
      SequenceProgress progress;
      status = Read_TQK_2_Memory(image.data());
    }
    // The calibration values would have to come from a block that fails its checksum, so the write
    // stops here and points to the repair command.
    if (status == kWrongChecksum) {
      JournalBlockWrite(recorder, args[0], status, fieldsBefore, "the device's flash block fails its checksum");
      FailStatus("motor write: reading the device's flash", status);
      return Fail("the device's flash block fails its checksum (an interrupted write leaves it so): " +
                  std::string(kRepairHint));
    }
    if (status != kSuccess) return FailStatus("motor write: reading the device's flash", status);
    // The flash keeps the sine offset less 10, so a stored 40 stands for 50. A value given on the
    // command line is not replaced.
    if (offsetOption < 0) offset = image[kImageSineOffset] + 10;
    if (calibOption < 0) calib = image[kImageCalibByte];
  }
  if (offset < 0) offset = 0;  // a device not recognised: the library's answer says so
  {
    SequenceProgress progress;
    status = Write_Verify_TQKMDB_v2(block.data(), &calib, &offset);
  }
  JournalBlockWrite(recorder, args[0], status, fieldsBefore,
                    "sine offset " + std::to_string(offset) + ", calibration byte " + std::to_string(calib));
  if (status != kSuccess) {
    FailStatus("motor write " + args[0], status);
    // A second-generation device can report the bad checksum at this point too, as when both
    // values were given and the flash was not read above. The hint to repair follows the status.
    if (status == kWrongChecksum && generation == 2) {
      Fail("the device's flash block fails its checksum (an interrupted write leaves it so): " +
           std::string(kRepairHint));
    }
    return 1;
  }
  std::printf("wrote %s to the feedback device (generation %d, sine offset %d, calibration byte %d)\n",
              args[0].c_str(), generation, offset, calib);
  return 0;
}

// Takes the device out of diagnostics mode whatever an interrupted sequence
// left: the request bit set (when it was not) and cleared again, so that the
// device sees a request to leave; then the mode seen gone.
int32_t LeaveDiagnostics(bool* wasIn) {
  // The result flag is written only after the register was read, so the caller sets it to false
  // beforehand.
  int32_t value = 0;
  int32_t status = ReadUnitFPGA_Velmo(kDiagRegister, &value);
  if (status != kSuccess) return status;
  *wasIn = (value & (kDiagRequest | kDiagActive)) != 0;
  if (!*wasIn) return kSuccess;
  // Both values are worked out from the first reading. With 0x42 the request bit is already set,
  // so only 0x40 is written. With 0x40 the loop writes 0x42 and then 0x40, giving the device a
  // request that goes away.
  for (int32_t bits : {value | kDiagRequest, value & ~kDiagRequest}) {
    if ((bits & kDiagRequest) == (value & kDiagRequest)) continue;  // already so
    status = WriteUnitFPGA_Velmo(kDiagRegister, bits & 0xFF);
    if (status != kSuccess) return status;
    // Remembers what was written, so that the second pass compares with the register's new state
    // and not with the first reading.
    value = bits;
    std::this_thread::sleep_for(std::chrono::milliseconds(kDiagSettleMs));
  }
  // A failed read is retried like a mode that is still active. After three tries the last read
  // error is returned, or kDiagNotLeft when the reads worked but the mode stayed.
  for (int i = 0; i < kDiagChecks; ++i) {
    status = ReadUnitFPGA_Velmo(kDiagRegister, &value);
    if (status == kSuccess && (value & kDiagActive) == 0) return kSuccess;
    std::this_thread::sleep_for(std::chrono::milliseconds(kDiagSettleMs));
  }
  return status != kSuccess ? status : kDiagNotLeft;
}

// Brings back a feedback device that an interrupted write left unusable:
// out of diagnostics mode, generation recognised again, the flash block's
// checksum made whole, then the file's block written with its calibration
// bytes and verified through the drive.
int RunRepair(const Options& options, const Args& args, int64_t offsetOption, int64_t calibOption) {
  if (args.size() != 1) return Usage("motor repair FILE [--offset N] [--calib N]");
  std::vector<int32_t> block;
  if (!LoadBlock("motor repair", args[0], &block)) return 1;
  Connection link;
  if (!link.Open(options)) return 1;
  jobs::ChangeRecorder recorder = JournalFor(options, "motor repair");
  if (!ReadyToJournal(recorder)) return 1;

  bool wasInDiagnostics = false;
  // This must come before the generation check, because a device still in diagnostics mode is not
  // recognised.
  int32_t status = LeaveDiagnostics(&wasInDiagnostics);
  if (status != kSuccess) return FailStatus("motor repair: leaving the device's diagnostics mode", status);
  int32_t generation = 0, baudCode = 0, supported = 0;
  status = Check_gen_of_TQK(&generation, &baudCode, &supported);
  if (status != kSuccess) return FailStatus("motor repair: identifying the feedback device", status);
  if (generation == kNotRecognised) {
    return Fail("motor repair: the feedback device's generation is still not recognised: check its cable, "
                "power-cycle the drive and try again");
  }
  // The fields as the drive shows them now (none while the block fails its checksum).
  const auto fieldsBefore = recorder.Enabled() ? ReadMotorFields() : decltype(ReadMotorFields()){};
  if (supported != 1) {
    return Fail("motor repair: this drive cannot write the device: it needs firmware 3.2N or later" +
                std::string(generation == 2 ? ", and the 115200 baud transfer link (see motor check)" : ""));
  }

  // As in RunWrite, -1 marks a value not given. The steps below fill both before the block is
  // written.
  int32_t offset = static_cast<int32_t>(offsetOption);
  int32_t calib = static_cast<int32_t>(calibOption);
  bool checksumRepaired = false;
  if (generation == 2) {
    std::vector<int32_t> image(kImageBytes, 0);
    {
      SequenceProgress progress;
      status = Read_TQK_2_Memory(image.data());
    }
    // A wrong checksum is an expected state here and does not end the repair; other failures do.
    if (status != kSuccess && status != kWrongChecksum) {
      return FailStatus("motor repair: reading the device's flash", status);
    }
    const bool whole = status == kSuccess;
    // An erased block took the calibration bytes along (they read 0xFF).
    if (offset < 0 && (whole || image[kImageSineOffset] != 0xFF)) offset = image[kImageSineOffset] + 10;
    // In a whole block 0xFF is a real value and is taken as 255. In a block that fails its
    // checksum it counts as erased, so the value stays -1 and must come from elsewhere.
    if (calib < 0 && (whole || image[kImageCalibByte] != 0xFF)) calib = image[kImageCalibByte];
    // The offset can still be recovered from the EEPROM. The calibration byte has no such second
    // source here, so its absence ends the command below.
    if (offset < 0) {
      // The sine offset the device's EEPROM keeps.
      double eeprom = 0;
      status = Read_TQK("RDSINOffset", &eeprom);
      if (status != kSuccess) return FailStatus("motor repair: reading RDSINOffset from the device", status);
      offset = static_cast<int32_t>(eeprom);
    }
    // Tested before the checksum is corrected, so the command stops for a missing value before it
    // changes the flash.
    if (calib < 0) {
      return Fail("motor repair: the device's calibration byte was erased with its block; give it with "
                  "--calib N (from an earlier motor write or the motor's documents)");
    }
    // Done before the block is written, and only when the flash read reported a wrong checksum.
    if (!whole) {
      {
        SequenceProgress progress;
        status = Correct_chs(0);
      }
      if (status != kSuccess) return FailStatus("motor repair: making the flash block's checksum whole", status);
      checksumRepaired = true;
    }
  } else {
    // A device that is not second generation has no flash image to read, so a missing offset is
    // taken from its EEPROM.
    if (offset < 0) {
      double eeprom = 0;
      status = Read_TQK("RDSINOffset", &eeprom);
      if (status != kSuccess) return FailStatus("motor repair: reading RDSINOffset from the device", status);
      offset = static_cast<int32_t>(eeprom);
    }
    if (calib < 0) calib = 0;  // a first-generation device has no calibration byte
  }
  {
    SequenceProgress progress;
    status = Write_Verify_TQKMDB_v2(block.data(), &calib, &offset);
  }
  int32_t retries = 0, index = 0, readBack = 0, expected = 0;
  // The write's own status is kept, because the check below reuses the variable. The two together
  // tell a failed write from a failed comparison in the messages.
  const int32_t written = status;
  if (written == kSuccess) {
    SequenceProgress progress;
    status = Check_TQKMDB(block.data(), &retries, &index, &readBack, &expected);
  }
  // The entry carries the final status, so a block that was written but failed the comparison is
  // journaled as failed.
  JournalBlockWrite(recorder, args[0], status, fieldsBefore,
                    std::string(wasInDiagnostics ? "left diagnostics mode, " : "") +
                        (checksumRepaired ? "flash checksum made whole, " : "") + "sine offset " +
                        std::to_string(offset) + (generation == 2 ? ", calibration byte " + std::to_string(calib) : ""));
  if (written != kSuccess) return FailStatus("motor repair: writing " + args[0], status);
  if (status != kSuccess) return FailStatus("motor repair: checking the drive's block against " + args[0], status);
  std::printf("repaired the feedback device (generation %d%s%s): wrote %s, sine offset %d%s, verified\n",
              generation, wasInDiagnostics ? ", left diagnostics mode" : "",
              checksumRepaired ? ", flash checksum made whole" : "", args[0].c_str(), offset,
              generation == 2 ? (", calibration byte " + std::to_string(calib)).c_str() : "");
  return 0;
}

const char* GenerationText(int32_t generation) {
  switch (generation) {
    case 1: return "1 (EEPROM)";
    case 2: return "2 (EEPROM and serial flash)";
    default: return "not recognised";
  }
}

int RunCheck(const Options& options, const Args& args) {
  if (args.size() > 1) return Usage("motor check [FILE]");
  std::vector<int32_t> given;
  // With a FILE given, a file that cannot be used ends the command; it does not fall through to
  // the general check.
  if (args.size() == 1 && !LoadBlock("motor check", args[0], &given)) return 1;
  Connection link;
  if (!link.Open(options)) return 1;

  // LoadBlock accepts only full blocks, so a non-empty list means that a FILE was given.
  if (!given.empty()) {
    int32_t retries = 0, index = 0, readBack = 0, expected = 0;
    int32_t status = 0;
    {
      SequenceProgress progress;
      status = Check_TQKMDB(given.data(), &retries, &index, &readBack, &expected);
    }
    // The position and both byte values are printed only for this status, the one that reports a
    // difference between the two blocks.
    if (status == kReadBackMismatch) {
      std::fprintf(stderr, "velmo: byte %d of the drive's block is %d, %s has %d\n", index, readBack,
                   args[0].c_str(), expected);
    }
    if (status != kSuccess) return FailStatus("motor check " + args[0], status);
    std::printf("the drive's motor data block matches %s\n", args[0].c_str());
    return 0;
  }

  int32_t generation = 0, baudCode = 0, supported = 0;
  int32_t status = Check_gen_of_TQK(&generation, &baudCode, &supported);
  if (status != kSuccess) return FailStatus("motor check: identifying the feedback device", status);
  std::printf("feedback device: generation %s\n", GenerationText(generation));
  // The library's code 115 is shown as 115200 baud, and other codes as 19200.
  std::printf("link during transfers: %s baud\n", baudCode == 115 ? "115200" : "19200");
  std::printf("writable by this drive: %s\n", supported == 1 ? "yes" : "no");
  // The data read here is not shown; the read is done for its status, which tells whether the
  // drive's block is valid.
  std::vector<int32_t> block(kBlockBytes, 0);
  {
    SequenceProgress progress;
    status = Read_TQKMDB(block.data());
  }
  if (status != kSuccess) return FailStatus("motor check: the drive's block", status);
  std::printf("motor data block: valid\n");
  return 0;
}

int RunTqkGet(const Options& options, const Args& args) {
  if (args.size() != 1) return Usage("tqk get RDSINOffset|SINGain");
  // Names are taken in any letter case and passed on in the library's spelling; an unknown one is
  // refused before the link is opened.
  const std::string name = CalibSpelling(args[0]);
  if (name.empty()) return Fail("unknown calibration parameter '" + args[0] + "' (RDSINOffset or SINGain)");
  Connection link;
  if (!link.Open(options)) return 1;
  double value = 0;
  const int32_t status = Read_TQK(name.c_str(), &value);
  if (status != kSuccess) return FailStatus("tqk get " + name, status);
  std::printf("%s %.0f\n", name.c_str(), value);
  return 0;
}

int RunTqkSet(const Options& options, const Args& args) {
  if (args.size() != 2) return Usage("tqk set RDSINOffset|SINGain VALUE");
  const std::string name = CalibSpelling(args[0]);
  if (name.empty()) return Fail("unknown calibration parameter '" + args[0] + "' (RDSINOffset or SINGain)");
  const std::optional<double> value = ParseReal(args[1]);
  if (!value) return Fail("VALUE must be a number, not '" + args[1] + "'");
  Connection link;
  if (!link.Open(options)) return 1;
  jobs::ChangeRecorder recorder = JournalFor(options, "tqk set");
  if (!ReadyToJournal(recorder)) return 1;
  jobs::JournalEntry entry;
  entry.name = name;
  entry.where = "motor";
  entry.newValue = jobs::ValueText(*value);
  double old = 0;
  // The old value is read for the journal only. If that read fails the entry has no old value, and
  // the set goes ahead.
  if (recorder.Enabled() && Read_TQK(name.c_str(), &old) == kSuccess) entry.oldValue = jobs::ValueText(old);
  int32_t status = Write_TQK(name.c_str(), *value);
  if (status != kSuccess) {
    // A refused write is journaled with its status and the value asked for.
    entry.status = status;
    recorder.Record(entry);
    return FailStatus("tqk set " + name, status);
  }
  // The device keeps whole numbers: what it holds is what is told.
  double held = 0;
  status = Read_TQK(name.c_str(), &held);
  if (status == kSuccess) {
    entry.newValue = jobs::ValueText(held);
    // The entry shows the value the device holds; the request is added as detail only when the two
    // differ.
    if (held != *value) entry.detail = "asked for " + args[1];
  } else {
    entry.detail = "asked for " + args[1] + "; the value could not be read back";
  }
  // Recorded even when the value could not be read back, because the write itself was accepted.
  recorder.Record(entry);
  if (status != kSuccess) return FailStatus("tqk set " + name + ": reading the value back", status);
  char text[64];
  std::snprintf(text, sizeof text, "%.0f", held);
  // Three outcomes are worded apart: 12 held as 12 is a plain success, 12.4 held as 12 is less
  // than 1 away and called rounded, and a difference of 1 or more is stated as the device holding
  // another value.
  if (held == *value) {
    std::printf("%s set to %s\n", name.c_str(), text);
  } else if (held - *value < 1 && *value - held < 1) {
    std::printf("%s set to %s (the device holds whole numbers: %s was rounded)\n", name.c_str(), text,
                args[1].c_str());
  } else {
    std::printf("%s set to %s (the device holds %s, not %s)\n", name.c_str(), text, text, args[1].c_str());
  }
  return 0;
}

}  // namespace

bool ReadBlockFile(const std::string& file, std::vector<int32_t>* block, std::string* why) {
  std::ifstream in(file);
  if (!in) {
    *why = "cannot open the file";
    return false;
  }
  // Needed because both parsers take the list's size as their position: leftover entries would
  // shift the offsets and the count.
  block->clear();
  const bool parsed = IsHexFile(file) ? ParseHexDump(in, block, why) : ParseNumbers(in, block, why);
  if (!parsed) return false;
  // The parsers stop a file that is too long; this catches one that is too short or empty.
  if (block->size() != kBlockBytes) {
    *why = "holds " + std::to_string(block->size()) + (IsHexFile(file) ? " bytes" : " numbers") +
           ", a block has " + std::to_string(kBlockBytes);
    return false;
  }
  return true;
}

// Writes the two forms ReadBlockFile takes, chosen by the same extension test, so a file written
// here can be read back under its name.
bool WriteBlockFile(const std::string& file, const std::vector<int32_t>& block, std::string* why) {
  std::ofstream out(file, std::ios::trunc);
  if (!out) {
    *why = "cannot create the file";
    return false;
  }
  const bool hex = IsHexFile(file);
  char item[16];
  for (std::size_t i = 0; i < block.size(); ++i) {
    // Each hex line starts with the offset of its first byte; for a full block the last of the 24
    // lines is 0170, which is 368.
    if (i % kHexPerLine == 0 && hex) {
      std::snprintf(item, sizeof item, "%04X:", static_cast<unsigned>(i));
      out << item;
    }
    // Hex items are cut to the low eight bits and always have a leading space after the colon or
    // the previous byte. Decimal items are written whole, without a space at the start of a line.
    if (hex) std::snprintf(item, sizeof item, " %02X", static_cast<unsigned>(block[i] & 0xFF));
    else std::snprintf(item, sizeof item, i % kHexPerLine == 0 ? "%d" : " %d", block[i]);
    out << item;
    // The second condition ends the last line when the block is not a multiple of 16.
    if (i % kHexPerLine == kHexPerLine - 1 || i + 1 == block.size()) out << '\n';
  }
  // Closing flushes what is still buffered, so the test after it also sees a write that fails at
  // the end, as on a full disk.
  out.close();
  if (!out) {
    *why = "cannot write the file";
    return false;
  }
  return true;
}

void RegisterMotorCommands(CLI::App& app, const Options& options) {
  CLI::App* motor =
      AddCommandGroup(app, {"motor", "show|read|write|repair|check", "the motor data of the feedback device"});
  AddArgsCommand(*motor, {"show", "", "every motor data field with its value and unit"}, options, RunShow);
  AddArgsCommand(*motor, {"read", "FILE", "the drive's motor data block into FILE (384 numbers, or a hex dump for .hex)"},
                 options, RunRead);
  // The start value -1 means "not given" to RunWrite. The options accept 0 to 255, so a user
  // cannot type it. The lambda shares ownership of the holders, which keeps them alive until the
  // command runs.
  auto offset = std::make_shared<int64_t>(-1);
  auto calib = std::make_shared<int64_t>(-1);
  auto args = std::make_shared<Args>();
  CLI::App* write = AddCommand(
      *motor,
      {"write", "FILE [--offset N] [--calib N]",
       "FILE's block into the feedback device, verified (only changed words on a first-generation device)"},
      [&options, offset, calib, args] { return RunWrite(options, *args, *offset, *calib); });
  AddNumber(write, "--offset", offset, 0, 255, false, "sine offset to store with the block (default: the device's)");
  AddNumber(write, "--calib", calib, 0, 255, false,
            "calibration byte of a second-generation device (default: the device's)");
  AddFreeArgs(write, args, "FILE", "the block file");
  // Repair has holders of its own, so the options of the two commands do not mix.
  auto repairOffset = std::make_shared<int64_t>(-1);
  auto repairCalib = std::make_shared<int64_t>(-1);
  auto repairArgs = std::make_shared<Args>();
  CLI::App* repair = AddCommand(
      *motor,
      {"repair", "FILE [--offset N] [--calib N]",
       "bring back a device an interrupted write left unusable: out of diagnostics mode, checksum made whole, "
       "FILE's block written and verified"},
      [&options, repairOffset, repairCalib, repairArgs] {
        return RunRepair(options, *repairArgs, *repairOffset, *repairCalib);
      });
  AddNumber(repair, "--offset", repairOffset, 0, 255, false,
            "sine offset to store (default: the device's, or its EEPROM's when the flash lost it)");
  AddNumber(repair, "--calib", repairCalib, 0, 255, false,
            "calibration byte (default: the device's; needed when the flash lost it)");
  AddFreeArgs(repair, repairArgs, "FILE", "the block file");
  AddArgsCommand(*motor,
                 {"check", "[FILE]",
                  "the feedback device's generation and the drive's block, or the block compared with FILE"},
                 options, RunCheck);
  CLI::App* tqk =
      AddCommandGroup(app, {"tqk", "get|set", "the calibration parameters of the feedback device"});
  AddArgsCommand(*tqk, {"get", "RDSINOffset|SINGain", "a calibration parameter from the device's EEPROM"}, options,
                 RunTqkGet);
  AddArgsCommand(*tqk, {"set", "RDSINOffset|SINGain VALUE", "a calibration parameter into the device's EEPROM, verified"},
                 options, RunTqkSet);
}

}  // namespace velmo::tool
