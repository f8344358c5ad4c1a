// Tool seam: tools/velmo runs this drive behind --sim.
// The virtual drive: a model of the drive's FPGA register file, its parameter
// EEPROM, motor memory, fault history and BiQuad coefficient memory, with the
// factory contents of a real drive of a given model, logic version, edition
// and firmware.
//
// The model works on raw register and cell values only; it shares no code
// with the libraries it is the test peer of. Every public member is
// thread-safe: a front-end thread (pseudo-terminal server) and a test thread
// may use the same drive at once.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "sim/live_script.h"

namespace velmo::sim {

enum class Edition { Analog, Fieldbus };
// The motor's feedback device: none, first generation (EEPROM) or second
// generation (EEPROM and serial flash), sim/feedback_device.h.
enum class FeedbackKind { None, Gen1, Gen2 };

struct DriveConfig {
  int model = 28;                   // 5-bit model code: 14, 15, 26 to 31
  int logic = 3;                    // logic version 2, 3 or 4
  std::string firmware = "3.2B";    // firmware text: "3.2B", "S1.0C", ...
  Edition edition = Edition::Analog;
  std::string serial = "VS060-000001";  // serial number text, at most 24 characters
  uint8_t setupSwitches = 0x00;     // register 25: S1 in bits 7-4, S2 in bits 3-0
  FeedbackKind feedback = FeedbackKind::None;
};

struct EepromCell {
  uint8_t data = 0xFF;
  uint8_t tag = 127;  // FPGA register the byte belongs to (0 to 127)
};

// Checks a configuration; on false *why holds a one-line reason.
bool ValidateConfig(const DriveConfig& config, std::string* why);
// Firmware text to motor memory bytes 509, 510, 511. False for a malformed text.
bool FirmwareBytes(const std::string& text, std::array<uint8_t, 3>* bytes509to511);

// The feedback device behind registers 22 to 24 and the diagnostics mode bits of
// register 58. Without one, writes to 22/23 are stored, 24 reads 0 and bit 6 of
// register 58 stays clear. Called with the drive's lock held.
class FeedbackPort {
 public:
  virtual ~FeedbackPort() = default;
  // Bit 1 of register 58 was written (1 asks for diagnostics mode).
  virtual void RequestDiagnostics(bool on) = 0;
  // Shown in bit 6 of register 58.
  virtual bool InDiagnostics() = 0;
  // Register 22 or 23 written.
  virtual void WritePort(uint8_t reg, uint8_t value) = 0;
  // Register 24 read.
  virtual uint8_t ReadPort() = 0;
  // The drive's motor memory (512 bytes), which the device's motor data is
  // copied into; given when the port is attached.
  virtual void Connect(uint8_t* motorMemory) { (void)motorMemory; }
  // Saved state: lines of the device's own ("tqk-..."), and their loading
  // (motorMemory: the motor memory being loaded with them). False: malformed.
  virtual void SaveLines(std::string* out) { (void)out; }
  virtual bool Restore(const std::vector<std::string>& lines, const uint8_t* motorMemory) {
    (void)motorMemory;
    return lines.empty();
  }
  // A fault for tests: true while the drive is to act as if halted, taking
  // no request and sending no reply.
  virtual bool HaltsTheDrive() { return false; }
};

// The in-system programming engine behind register 77 (and 111) and the raw
// byte channel. Called with the drive's lock held.
class ProgrammingEngine {
 public:
  virtual ~ProgrammingEngine() = default;
  // Register 77 or 111 written.
  virtual void WriteRegister(uint8_t reg, uint8_t value) = 0;
  // True while the line carries raw bytes instead of two-byte requests.
  virtual bool RawMode() = 0;
  // One raw byte from the host.
  virtual void RawByte(uint8_t value) = 0;
  // An answer byte for the host, when one is ready.
  virtual bool TakeAnswer(uint8_t* answer) = 0;
  // Saved state: lines of the engine's own ("flash ..."), and their loading.
  // False: malformed (the load fails and nothing changes).
  virtual void SaveLines(std::string* out) { (void)out; }
  virtual bool Restore(const std::vector<std::string>& lines) { return lines.empty(); }
};

// The drive's programming engine (sim/programming_engine.h) for a logic
// version, with answers on time and no failures.
std::shared_ptr<ProgrammingEngine> MakeProgrammingEngine(int logicVersion);

class Drive {
 public:
  static constexpr int kRegisters = 128;
  static constexpr int kCells = 256;
  static constexpr int kMotorBytes = 512;
  static constexpr int kFaultBytes = 512;      // 64 entries of 8 bytes
  static constexpr int kCoefficientBytes = 256;

  explicit Drive(const DriveConfig& config = DriveConfig{});
  ~Drive();
  Drive(const Drive&) = delete;
  Drive& operator=(const Drive&) = delete;

  const DriveConfig& Config() const { return config_; }

  // --- Wire level: what a front-end does for each request ---------------------
  // Register read and write as the drive's FPGA performs them, with every side
  // effect. Only the low seven address bits are used.
  uint8_t Read(uint8_t address);
  void Write(uint8_t address, uint8_t value);
  // One two-byte request as it arrives on the line: bit 0 of the first byte
  // selects write, the address is the first byte shifted right. Applies the
  // fault injection settings. False when the reply is dropped; else *reply is
  // the byte to send back (the register value for a read, the data byte echoed
  // for a write).
  bool Serve(uint8_t first, uint8_t second, uint8_t* reply);
  // Raw byte channel of the programming engine.
  bool RawMode();
  void RawByte(uint8_t value);
  bool TakeRawAnswer(uint8_t* answer);

  // --- Direct access for tests (no side effects, no fault injection) ---------
  // Reg gives what a read would give (pins included) without moving live
  // values. Registers 24, 44, 62 and 108 and bits 2, 6 and 7 of register 58
  // are computed from the drive's state, so SetReg does not reach them; a live
  // register set with SetReg moves again on its next read (Pin holds it).
  uint8_t Reg(int address);
  void SetReg(int address, uint8_t value);
  EepromCell Cell(int cell);
  void SetCell(int cell, uint8_t data, uint8_t tag);
  uint8_t MotorByte(int address);
  void SetMotorByte(int address, uint8_t value);
  std::array<uint8_t, 384> MotorBlock();
  void SetMotorBlock(const std::array<uint8_t, 384>& block);
  uint8_t Coefficient(int index);
  void SetCoefficient(int index, uint8_t value);
  uint8_t FaultByte(int address);
  void SetFaultByte(int address, uint8_t value);
  void SetFaultEntry(int entry, const std::array<uint8_t, 8>& bytes);
  // The EEPROM's write-enable latch: set at power-up, cleared by special
  // command 0 (register 19 = 0), set again by 192.
  bool WriteEnabled();

  // Power-up: clears the registers to their power-up values and loads every
  // EEPROM cell, in cell order, into the register its tag names (cells tagged
  // 127 are not loaded). Cells tagged 42 and 108 select and fill the BiQuad
  // coefficient memory.
  void Reset();
  // Restores the factory EEPROM, motor memory and fault history, then Reset().
  void FactoryReset();

  // Time from the start of an EEPROM write or erase until it lands and bit 2 of
  // register 58 sets (default 3 ms; 0 completes at once). While it runs the
  // EEPROM takes no other command; a read (operation 2) delivers at once.
  void SetEepromDelayMs(int ms);

  // Live values (bus voltage, temperatures, inputs, feedback) move on every
  // read. A pinned register reads its pinned value instead.
  void Pin(int address, uint8_t value);
  void Unpin(int address);
  void UnpinAll();
  // Scripted live values (sim/live_script.h): reads of the script's register
  // follow the script from its first value, replacing the register's own
  // motion; a new script for the register starts over. Pins win over scripts.
  void Script(const LiveScript& script);
  void Unscript(int address);

  // --- Fault injection -------------------------------------------------------
  // Drop the reply to every nth request (0: never). The request still acts.
  void DropEveryNth(int n);
  // Reads of the register give a, b, a, b, ... (until ClearFaults).
  void Alternate(int address, uint8_t a, uint8_t b);
  // Writes to the register are acknowledged but change nothing.
  void IgnoreWrites(int address);
  // The EEPROM completion bit never sets.
  void NeverComplete(bool on);
  // Front-ends hold each reply back this long.
  void ReplyDelayMs(int ms);
  int ReplyDelay();
  // Ends every fault injection above (pins stay).
  void ClearFaults();

  // Number of two-byte requests served (dropped ones included).
  uint64_t RequestCount();

  // --- Extension points ------------------------------------------------------
  void AttachFeedbackPort(std::shared_ptr<FeedbackPort> port);
  // Runs f on the attached feedback port (null without one) under the drive's lock.
  void WithFeedbackPort(const std::function<void(FeedbackPort*)>& f);
  void AttachProgrammingEngine(std::shared_ptr<ProgrammingEngine> engine);

  // --- Saved state: EEPROM cells, motor memory and fault history -------------
  bool SaveState(const std::string& path);
  // Loads a saved state and performs Reset(). False (nothing changed) when the
  // file cannot be read or is malformed.
  bool LoadState(const std::string& path);

 private:
  struct Pending;
  uint8_t ReadLocked(uint8_t address);
  void WriteLocked(uint8_t address, uint8_t value);
  void StoreLocked(uint8_t address, uint8_t value);
  void LoadCellLocked(const EepromCell& cell);
  void EepromCommandLocked(uint8_t op);
  void SettleLocked();
  void ResetLocked();
  void FactoryLocked();
  uint8_t LiveLocked(uint8_t address);
  bool ScriptedLocked(uint8_t address, uint8_t* value);
  int SelectedAddressLocked() const;
  uint8_t Register58Locked();

  DriveConfig config_;
  std::mutex mutex_;
  std::array<uint8_t, kRegisters> regs_{};
  std::array<EepromCell, kCells> cells_{};
  std::array<uint8_t, kMotorBytes> motor_{};
  std::array<uint8_t, kFaultBytes> faults_{};
  std::array<uint8_t, kCoefficientBytes> coefficients_{};
  std::array<std::optional<uint8_t>, kRegisters> pins_{};

  // EEPROM engine
  bool writeEnabled_ = true;
  bool eepromDone_ = false;
  int eepromDelayMs_ = 3;
  std::unique_ptr<Pending> pending_;

  // live value motion
  uint64_t liveTick_ = 0;
  struct Scripted {
    LiveScript script;
    uint64_t reads = 0;
  };
  std::vector<Scripted> scripts_;

  // fault injection
  int dropEvery_ = 0;
  uint64_t requests_ = 0;
  struct Alternation {
    bool on = false;
    uint8_t a = 0, b = 0;
    bool second = false;
  };
  std::array<Alternation, kRegisters> alternate_{};
  std::array<bool, kRegisters> ignoreWrites_{};
  bool neverComplete_ = false;
  int replyDelayMs_ = 0;

  std::shared_ptr<FeedbackPort> feedback_;
  std::shared_ptr<ProgrammingEngine> programming_;
};

}  // namespace velmo::sim
