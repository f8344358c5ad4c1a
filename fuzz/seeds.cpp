// Writes the seed corpora of the fuzz targets, each into its own folder under
// the folder given on the command line, with the project's own writers: the
// parameter-file writer on the model defaults, the ISC and I00 writers on
// patterned images, and the replies a virtual drive gives to the serial
// target's operations.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "commvelmo.h"
#include "commvelmo/state.h"
#include "platform/clock.h"
#include "platform/serial.h"
#include "sim/drive.h"
#include "sim/inprocess_link.h"
#include "tools/velmo/flash_files.h"
#include "velmo.h"
#include "velmo/library.h"
#include "velmo/state/node_state.h"

namespace fs = std::filesystem;

namespace {

// Replaces an existing file. Binary mode keeps newlines and zero bytes as given, which the
// selector bytes and drive replies need.
void Put(const fs::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::string Slurp(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// User and manufacturing files of the default sets of a few models and
// logic versions, as the library writes them.
void ParamSeeds(const fs::path& dir) {
  struct Case {
    int32_t model, logic, driveType;
  };
  // The first case must stay: its user file, m28_v3_user.txt, is read back below for the short
  // seed.
  const Case cases[] = {{28, 3, 1}, {26, 2, 1}, {30, 4, 2}, {14, 3, 2}, {31, 4, 1}};
  for (const Case& c : cases) {
    velmo::ResetLibrary();
    SetupOfflineNode_Velmo(1);
    SetNode_Velmo(1);
    velmo::state::Nodes().nodes[1].logicVersion = c.logic;
    SetModel_Velmo(c.model);
    SetDriveType_Velmo(c.driveType);
    SetParamsArray_Velmo();
    // The drive type is not in the name, so two cases with the same model and logic version would
    // overwrite each other's files.
    const std::string stem = "m" + std::to_string(c.model) + "_v" + std::to_string(c.logic);
    WRToFileUser_Velmo((dir / (stem + "_user.txt")).string().c_str());
    WRToFileMfg_Velmo((dir / (stem + "_mfg.txt")).string().c_str());
  }
  // A short file: only the header of the first one.
  const std::string first = Slurp(dir / "m28_v3_user.txt");
  size_t end = 0;
  // Steps to the fourth newline: with one-letter lines the newlines sit at 1, 3, 5 and 7, so the
  // first 8 bytes are kept. Fewer newlines end in npos and no file; the loop must stop there,
  // since npos + 1 wraps to 0 and would search from the start again.
  for (int line = 0; line < 4 && end != std::string::npos; ++line) end = first.find('\n', end + 1);
  if (end != std::string::npos) Put(dir / "header_only.txt", first.substr(0, end + 1));
}

// Gives size bytes, the first used of them pseudo-random and the rest 0xFF; a used beyond size is
// cut to size. The same seed gives the same image, so the seed files are repeatable.
std::vector<uint8_t> Pattern(size_t size, size_t used, uint32_t seed) {
  std::vector<uint8_t> image(size, 0xFF);
  uint32_t x = seed;
  for (size_t i = 0; i < used && i < size; ++i) {
    x = x * 1103515245u + 12345u;
    // Bits 16 to 23 are taken because the low bits of such a generator repeat after short periods.
    // Seed 1 first gives x = 0x41C67EA6, so the first byte is 0xC6.
    image[i] = static_cast<uint8_t>(x >> 16);
  }
  return image;
}

void IscSeeds(const fs::path& dir) {
  const std::string full = velmo::tool::flash::MakeIscFile(Pattern(262144, 262144, 1));
  Put(dir / "full.isc", full);
  Put(dir / "blank.isc", velmo::tool::flash::MakeIscFile(std::vector<uint8_t>{}));
  // Cut at 3000 characters, wherever that falls in a line, to give the reader an incomplete file.
  Put(dir / "first_lines.isc", full.substr(0, 3000));
}

// The I00 target takes the file-name selector as its first byte.
void I00Seeds(const fs::path& dir) {
  using velmo::tool::flash::MakeI00File;
  const auto small = Pattern(524288, 300, 2);
  Put(dir / "v4.i00", std::string(1, '\0') + MakeI00File(small, 4));
  // Selector 1 picks ABC-DEF004-GH.i00 in the target's name table; with -1 as the version for the
  // text, the name is left to supply it.
  Put(dir / "by_name.i00", std::string(1, '\1') + MakeI00File(small, -1, 16));
  Put(dir / "empty.i00", std::string(1, '\0') + MakeI00File(std::vector<uint8_t>{}, 4));
  // Records across two 64 KiB segments, near the end of the image.
  std::vector<uint8_t> split(524288, 0xFF);
  // Fills 32 bytes, 16 on each side of the boundary at 0x70000: 0xF0 to 0xFF below it, 0x00 to
  // 0x0F above.
  for (size_t i = 0x6FFF0; i < 0x70010; ++i) split[i] = static_cast<uint8_t>(i);
  for (size_t i = 524280; i < 524288; ++i) split[i] = 0x11;
  Put(dir / "segments.i00", std::string(1, '\0') + MakeI00File(split, 4, 16));
}

// Records the reply bytes a virtual drive sends while the serial target's
// operations run against it.
class RecordingPort : public velmo::platform::SerialPort {
 public:
  RecordingPort(velmo::sim::Drive& drive, std::string* replies) : link_(drive), replies_(replies) {}
  bool Apply(const velmo::platform::SerialSettings& s) override { return link_.Apply(s); }
  bool SetTimeouts(const velmo::platform::SerialTimeouts& t) override { return link_.SetTimeouts(t); }
  bool ClearError(velmo::platform::SerialStatus* s) override { return link_.ClearError(s); }
  bool Write(const uint8_t* d, uint32_t n) override { return link_.Write(d, n); }
  int ReadByte(uint8_t* byte) override {
    const int rc = link_.ReadByte(byte);
    if (rc == 1) replies_->push_back(static_cast<char>(*byte));
    return rc;
  }
  // Bulk reads are passed on unrecorded: the target's port serves its input through ReadByte only,
  // so bytes recorded here would shift the later replies.
  bool Read(uint8_t* d, uint32_t n, uint32_t* got, uint32_t w) override { return link_.Read(d, n, got, w); }
  bool FlushOutput() override { return link_.FlushOutput(); }

 private:
  velmo::sim::InProcessLink link_;
  std::string* replies_;
};

// Makes one seed per operation mask: the six single groups, then 63 for all of them. The calls
// keep the order of the fuzz target's, because its port hands out bytes purely by position; a call
// added, dropped or moved on one side only would give later operations the wrong replies.
void SerialSeeds(const fs::path& dir) {
  for (int groups : {1, 2, 4, 8, 16, 32, 63}) {
    velmo::sim::DriveConfig config;
    // Only mask 4 on its own runs on logic 4; 63 includes that group but stays on logic 3.
    config.logic = groups == 4 ? 4 : 3;
    if (groups & 16) {
      config.feedback = velmo::sim::FeedbackKind::Gen2;
      config.firmware = "3.2N";
    }
    velmo::sim::Drive drive(config);
    drive.SetEepromDelayMs(0);
    // The mask leads the file because the target takes its first input byte as the group selector.
    std::string replies(1, static_cast<char>(groups));
    velmo::platform::SetSerialOpener([&](int32_t) -> std::unique_ptr<velmo::platform::SerialPort> {
      return std::make_unique<RecordingPort>(drive, &replies);
    });
    // Both states are rebuilt for each mask, as the target does for each input, so the recorded
    // run starts from the same point as the replayed one.
    velmo::ResetLibrary();
    velmo::comm::ResetCommState();
    if (InitComPort(1, 19200) == 1) {
      int32_t value = 0, second = 0;
      double v = 0;
      char text[32];
      uint8_t yes = 0, fault = 0;
      int32_t tag = 0, data = 0, model = 0;
      if (groups & 1) {
        for (int32_t address : {0, 30, 58, 127}) GetVarFromFPGA(address, &value, &second);
        for (const char* name : {"KVP", "VBus", "OpMode", "ILmtPlus", "LogicVer", "Model"})
          GetVariableOnline_Velmo(name, &v);
        CKLogicVersion_Velmo(&yes);
        GetModelOnline_Velmo(&model);
        GetFaultHistory_Velmo(0, 0, &fault);
      }
      if (groups & 2) {
        GetVarFromEEPROM(10, &tag, &data);
        PutVarToEEPROM(10, 30, 7);
        NVEraseUnit(3);
      }
      if (groups & 4) {
        SetNode_Velmo(0);
        RDFromDriveUser_Velmo();
      }
      if (groups & 8) {
        GetStringOnline_Velmo("SerialNum", "", text);
        GetStringOnline_Velmo("VerLW", "", text);
      }
      if (groups & 16) {
        int32_t generation = 0, baud = 0, supported = 0, bytes[3] = {};
        std::vector<int32_t> block(384);
        Check_gen_of_TQK(&generation, &baud, &supported);
        Read_TQKFPGA(bytes);
        Read_TQKMDB(block.data());
        LoadShowData_TQKMDB();
        char field[64];
        GetMotorData_TQKMDB("DPoles", field);
        Read_TQK("SINGain", &v);
      }
      if (groups & 32) {
        for (int32_t entry : {0, 1, 63}) GetFaultHistory_Velmo(entry, 7, &fault);
        double mean = 0, spread = 0;
        char unit[16];
        GetParmMeanRMS_Velmo("VBus", 3, &mean, &spread, unit);
        int32_t enabled = 0, mode = 0;
        for (const char* name : {"KVP", "FBDivisor", "AFBMitEn", "ILmtPlus"}) {
          GetParamEnabled_Velmo(name, 0, &enabled);
          UserNVPara_Velmo(name, &yes);
          MfgNVPara_Velmo(name, &yes);
        }
        GetModeOnline_GUI_Velmo(&mode);
        CKModel_Velmo();
        char combined[226];
        GetValStr_Velmo("AuxFBMitFlt", 0x7F, combined);
      }
      // Closes the port while the drive behind it still exists.
      InitComPort(0, 19200);
    }
    // The opener refers to this iteration's drive and replies, so it is removed before they go out
    // of scope.
    velmo::platform::SetSerialOpener({});
    Put(dir / ("drive_" + std::to_string(groups) + ".bin"), replies);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s SEED_FOLDER\n", argv[0]);
    return 2;
  }
  const fs::path root = argv[1];
  // The device pauses of the motor data sequences, cut short.
  velmo::platform::SetPauseDivisor(1000);
  struct Target {
    const char* name;
    void (*make)(const fs::path&);
  };
  const Target targets[] = {{"param_file_fuzz", ParamSeeds},
                            {"isc_file_fuzz", IscSeeds},
                            {"i00_file_fuzz", I00Seeds},
                            {"serial_reply_fuzz", SerialSeeds}};
  for (const Target& t : targets) {
    const fs::path dir = root / t.name;
    // Seeds from an earlier run are cleared out first, along with anything else put in this
    // target's folder.
    fs::remove_all(dir);
    fs::create_directories(dir);
    t.make(dir);
  }
  velmo::ResetLibrary();
  velmo::comm::ResetCommState();
  return 0;
}
