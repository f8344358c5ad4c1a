// Fuzz target: the reply path of the serial link. A stand-in serial port
// answers every request at once: first with the fuzz bytes, in order, then
// with a fixed pad byte (bit 2 set, so an EEPROM completion poll ends), so no
// exchange waits out the link's reply deadline. The first input byte selects
// which groups of operations run: single register reads and online variable
// reads, EEPROM cell sequences, a whole-set read of the live registers, the
// text reads (serial number, firmware), the motor data of the feedback device
// and the diagnostics (fault history, sampling, drive-dependent queries).
// Nothing may crash, overrun a caller's area or hang.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "commvelmo.h"
#include "commvelmo/state.h"
#include "fuzz/fuzz_support.h"
#include "platform/clock.h"
#include "platform/serial.h"
#include "velmo.h"
#include "velmo/library.h"

namespace {

constexpr uint8_t kPad = 0x04;

struct Replies {
  const uint8_t* data = nullptr;
  size_t size = 0;
  size_t next = 0;
  uint64_t requests = 0;
};
Replies g_replies;

class ReplayPort : public velmo::platform::SerialPort {
 public:
  bool Apply(const velmo::platform::SerialSettings&) override { return true; }
  bool SetTimeouts(const velmo::platform::SerialTimeouts&) override { return true; }
  bool ClearError(velmo::platform::SerialStatus* status) override {
    *status = {};
    return true;
  }
  bool Write(const uint8_t*, uint32_t) override {
    ++g_replies.requests;
    return true;
  }
  int ReadByte(uint8_t* byte) override {
    *byte = g_replies.next < g_replies.size ? g_replies.data[g_replies.next++] : kPad;
    return 1;
  }
  bool Read(uint8_t*, uint32_t, uint32_t* got, uint32_t) override {
    *got = 0;
    return true;
  }
  bool FlushOutput() override { return true; }
};

// A text area with guard bytes behind the size its header gives.
template <size_t N>
struct Guarded {
  char area[N + 8];
  Guarded() { std::memset(area, 0x5A, sizeof area); }
  // A text written on success ends within the area; nothing is written past it.
  void Check(int32_t status) const {
    if (status == 1) VELMO_FUZZ_CHECK(std::memchr(area, 0, N) != nullptr);
    for (size_t i = N; i < sizeof area; ++i) VELMO_FUZZ_CHECK(area[i] == 0x5A);
  }
};

void SingleReads() {
  int32_t value = -1, second = -1;
  for (int32_t address : {0, 30, 58, 127}) GetVarFromFPGA(address, &value, &second);
  double v = 0;
  for (const char* name : {"KVP", "VBus", "OpMode", "ILmtPlus", "LogicVer", "Model"})
    GetVariableOnline_Velmo(name, &v);
  uint8_t yes = 2;
  CKLogicVersion_Velmo(&yes);
  VELMO_FUZZ_CHECK(yes <= 1);
  int32_t model = 0;
  GetModelOnline_Velmo(&model);
  uint8_t fault = 0;
  GetFaultHistory_Velmo(0, 0, &fault);
}

// The texts come from EEPROM cells, each read after the cell's 6 ms wait.
void TextReads() {
  Guarded<25> serial;
  serial.Check(GetStringOnline_Velmo("SerialNum", "", serial.area));
  Guarded<25> firmware;
  firmware.Check(GetStringOnline_Velmo("VerLW", "", firmware.area));
}

void EepromSequences() {
  int32_t tag = -1, data = -1;
  GetVarFromEEPROM(10, &tag, &data);
  PutVarToEEPROM(10, 30, 7);
  NVEraseUnit(3);
}

// The feedback device's motor data through the drive's port registers.
void MotorData() {
  int32_t generation = -1, baud = -1, supported = -1;
  Check_gen_of_TQK(&generation, &baud, &supported);
  int32_t bytes[3] = {};
  Read_TQKFPGA(bytes);
  static int32_t block[384 + 8];
  for (int32_t& b : block) b = 0x5A5A5A5A;
  const int32_t rc = Read_TQKMDB(block);
  for (size_t i = 384; i < sizeof block / sizeof block[0]; ++i) VELMO_FUZZ_CHECK(block[i] == 0x5A5A5A5A);
  if (rc == 1) {
    for (size_t i = 0; i < 384; ++i) VELMO_FUZZ_CHECK(block[i] >= 0 && block[i] <= 255);
  }
  LoadShowData_TQKMDB();
  Guarded<47> text;
  text.Check(GetMotorData_TQKMDB("DPoles", text.area));
  double v = 0;
  Read_TQK("SINGain", &v);
}

// Fault history, sampling and the drive-dependent queries.
void Diagnostics() {
  uint8_t fault = 0;
  for (int32_t entry : {0, 1, 63}) GetFaultHistory_Velmo(entry, 7, &fault);
  double mean = 0, spread = 0;
  Guarded<16> unit;
  unit.Check(GetParmMeanRMS_Velmo("VBus", 3, &mean, &spread, unit.area));
  int32_t enabled = 0, mode = 0;
  for (const char* name : {"KVP", "FBDivisor", "AFBMitEn", "ILmtPlus"}) {
    GetParamEnabled_Velmo(name, 0, &enabled);
    uint8_t yes = 0;
    UserNVPara_Velmo(name, &yes);
    MfgNVPara_Velmo(name, &yes);
  }
  GetModeOnline_GUI_Velmo(&mode);
  CKModel_Velmo();
  Guarded<226> text;
  GetValStr_Velmo("AuxFBMitFlt", 0x7F, text.area);
}

void BulkRead() {
  SetNode_Velmo(0);
  RDFromDriveUser_Velmo();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static const bool once = [] {
    // The link's own waits are real time; the device pauses of the
    // sequences are cut short.
    velmo::platform::SetPauseDivisor(1000);
    velmo::platform::SetSerialOpener([](int32_t) -> std::unique_ptr<velmo::platform::SerialPort> {
      return std::make_unique<ReplayPort>();
    });
    return true;
  }();
  (void)once;
  const uint8_t groups = data[0];
  g_replies = Replies{data + 1, size - 1, 0, 0};
  velmo::ResetLibrary();
  velmo::comm::ResetCommState();
  VELMO_FUZZ_CHECK(InitComPort(1, 19200) == 1);
  if (groups & 1) SingleReads();
  if (groups & 2) EepromSequences();
  if (groups & 4) BulkRead();
  if (groups & 8) TextReads();
  if (groups & 16) MotorData();
  if (groups & 32) Diagnostics();
  InitComPort(0, 19200);
  return 0;
}
