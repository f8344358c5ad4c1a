/*
 * Simulates a motor drive as seen through its byte registers, backed by an EEPROM, motor memory, a
 * fault history and filter coefficients. Serve decodes a request and passes it to ReadLocked or
 * WriteLocked, which send special registers to their memories, the EEPROM engine or the attached
 * ports. FactoryLocked fills the lasting contents, and ResetLocked rebuilds the registers from the
 * cells as a power-up does. Methods ending in Locked expect the caller to hold mutex_; it is not
 * recursive, so they must not call the public methods that lock it.
 */
#include "sim/drive.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "sim/coefficient_table.h"
#include "sim/factory_cells.h"
#include "sim/feedback_device.h"
#include "sim/model_table.h"
#include "sim/motor_block_table.h"
#include "sim/register_table.h"

namespace velmo::sim {

namespace {

// A row left at zero has a null fields and a logicFrom of 0, so it stops the build instead of
// quietly overwriting a cell.
constexpr bool FactoryRowsComplete() {
  for (const FactoryCell& row : kFactoryCells) {
    if (row.fields == nullptr || row.logicFrom < 2 || row.logicTo > 4) return false;
  }
  return true;
}
static_assert(FactoryRowsComplete(), "every factory cell row must be filled in");

constexpr bool ModelRowsComplete() {
  for (const ModelDefaults& row : kModelTable) {
    if (row.designation == nullptr) return false;
  }
  return true;
}
static_assert(ModelRowsComplete(), "every model row must be filled in");

// Registers the drive treats specially.
constexpr uint8_t kEepromData = 17;
constexpr uint8_t kEepromTag = 18;
constexpr uint8_t kEepromArg = 19;
constexpr uint8_t kEepromOp = 20;
constexpr uint8_t kPortData = 22;
constexpr uint8_t kPortSelect = 23;
constexpr uint8_t kPortRead = 24;
constexpr uint8_t kSwitches = 25;
constexpr uint8_t kEepromReadData = 26;
constexpr uint8_t kEepromReadTag = 27;
constexpr uint8_t kLogicVer = 30;
constexpr uint8_t kAddressLow = 42;
constexpr uint8_t kAddressHigh = 43;
constexpr uint8_t kMotorData = 44;
constexpr uint8_t kInputs = 49;
constexpr uint8_t kStatus = 51;
constexpr uint8_t kStatus58 = 58;
constexpr uint8_t kFaultData = 62;
constexpr uint8_t kClearFault = 75;
constexpr uint8_t kIspRegister = 77;
constexpr uint8_t kCoefficientData = 108;
constexpr uint8_t kSpiEnable = 111;

// Cells with this tag belong to no register and are skipped by LoadCellLocked. The serial number
// is kept in such cells.
constexpr uint8_t kUnloadedTag = 127;

// Bits of register 58.
constexpr uint8_t kDiagRequest = 0x02;
constexpr uint8_t kEepromDone = 0x04;
constexpr uint8_t kDiagActive = 0x40;
constexpr uint8_t kMotorDataReceived = 0x80;

// The steady clock keeps a change of the system time from shortening or stretching an EEPROM
// delay.
uint64_t NowMs() {
  using namespace std::chrono;
  return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

const ModelDefaults* FindModel(int code) {
  for (const ModelDefaults& row : kModelTable) {
    if (row.model == code) return &row;
  }
  return nullptr;
}

// A 10-bit value left-aligned in two registers: the high byte holds bits 9-2,
// bits 7-6 of the low byte hold bits 1-0.
uint8_t TenBitHigh(int value) { return static_cast<uint8_t>((value & 0x3FF) >> 2); }
// For 821, TenBitHigh gives 205 and this gives 0x40. Bits 5-0 stay free, so a second field can
// share the register.
uint8_t TenBitLowBits(int value) { return static_cast<uint8_t>((value & 0x3) << 6); }

}  // namespace

// The bytes come out as letter, digit and leading number: "3.2B" gives {1, 2, 3}. In the S form
// the character's code plus 80 is the leading byte, so "S1.0C" gives {2, 0, 129}. The output is
// written only when the whole text is accepted.
bool FirmwareBytes(const std::string& text, std::array<uint8_t, 3>* bytes) {
  size_t pos = 0;
  int first = 0;
  if (!text.empty() && text[0] == 'S') {
    if (text.size() < 2) return false;
    first = static_cast<unsigned char>(text[1]) + 80;
    // Characters from '0' upward land at 128 and above, clear of the plain numbers, which end at
    // 127. The value 255 is left to the numeric form.
    if (first < 128 || first > 254) return false;
    pos = 2;
  } else {
    size_t digits = 0;
    // At most three digits are taken; a fourth then fails the length check below.
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && digits < 3) {
      first = first * 10 + (text[pos] - '0');
      ++pos;
      ++digits;
    }
    if (digits == 0 || (first > 127 && first != 255)) return false;
  }
  if (text.size() != pos + 3 || text[pos] != '.') return false;
  const char digit = text[pos + 1];
  const char letter = text[pos + 2];
  if (digit < '0' || digit > '9' || letter < 'A' || letter > 'Z') return false;
  (*bytes)[0] = static_cast<uint8_t>(letter - 'A');
  (*bytes)[1] = static_cast<uint8_t>(digit - '0');
  (*bytes)[2] = static_cast<uint8_t>(first);
  return true;
}

// Reports the first rule that is broken; why may be null. The Drive constructor does not call
// this, and FactoryLocked has its own fallbacks for a bad model, logic version or firmware text.
bool ValidateConfig(const DriveConfig& config, std::string* why) {
  auto fail = [why](const std::string& text) {
    if (why != nullptr) *why = text;
    return false;
  };
  if (FindModel(config.model) == nullptr) {
    return fail("unknown model code " + std::to_string(config.model) + " (14, 15, 26 to 31)");
  }
  if (config.logic < 2 || config.logic > 4) {
    return fail("logic version " + std::to_string(config.logic) + " not supported (2, 3 or 4)");
  }
  std::array<uint8_t, 3> bytes{};
  if (!FirmwareBytes(config.firmware, &bytes)) {
    return fail("malformed firmware text \"" + config.firmware + "\" (such as 3.2B or S1.0C)");
  }
  // FactoryLocked sets aside 24 cells for the text, from 255 down to 232.
  if (config.serial.size() > 24) return fail("serial number longer than 24 characters");
  for (char c : config.serial) {
    if (c < 0x20 || c > 0x7E) return fail("serial number holds a character that is not printable");
  }
  return true;
}

// A write or erase under way. Cell, data, tag and latch are copied at the start, so registers
// written while it runs do not change what gets stored.
struct Drive::Pending {
  enum Kind { WriteCell, EraseCell, EraseAll, WriteAll } kind;
  uint8_t cell;
  uint8_t data;
  uint8_t tag;
  bool enabled;  // write-enable latch when the operation started
  uint64_t dueMs;
};

// The factory contents must come first, because ResetLocked loads the registers from the cells.
// The feedback device is handed a pointer to motor_, so that memory has to be changed in place for
// as long as the device is attached.
Drive::Drive(const DriveConfig& config) : config_(config) {
  std::lock_guard<std::mutex> lock(mutex_);
  FactoryLocked();
  ResetLocked();
  if (config_.feedback != FeedbackKind::None) {
    feedback_ = std::make_shared<FeedbackDevice>(config_.feedback);
    feedback_->Connect(motor_.data());
  }
}

Drive::~Drive() = default;

// --- factory contents ---------------------------------------------------------

void Drive::FactoryLocked() {
  const Edition edition = config_.edition;
  const int logic = std::clamp(config_.logic, 2, 4);
  cells_.fill(EepromCell{});
  // General rows go in first; the model's own cells below replace whatever a row put there.
  for (const FactoryCell& row : kFactoryCells) {
    if (logic < row.logicFrom || logic > row.logicTo) continue;
    if (row.edition == EditionScope::Analog && edition != Edition::Analog) continue;
    if (row.edition == EditionScope::Fieldbus && edition != Edition::Fieldbus) continue;
    cells_[row.cell] = EepromCell{row.data, row.tag};
  }

  std::array<uint8_t, 3> firmware{};
  if (!FirmwareBytes(config_.firmware, &firmware)) firmware = {0, 0, 0};

  const ModelDefaults* model = FindModel(config_.model);
  // An unlisted model code falls back to model 28, so this second lookup relies on the table
  // having that row.
  if (model == nullptr) model = FindModel(28);
  // Firmware whose first byte is 3 to 127 uses a 6-bit DeadBand register.
  const int width = (firmware[2] >= 3 && firmware[2] <= 127) ? 6 : 5;
  const int tenths = logic >= 4 ? model->deadBandTenths4 : model->deadBandTenthsBelow4;
  // The scale is inverted: a larger dead band gives a smaller number, held at 0. With 20 tenths, 6
  // bits give 63 - 20 = 43 and 5 bits give 31 - 20 = 11.
  const int deadBand = std::max(0, ((1 << width) - 1) - tenths);
  const int pwmFreq = logic >= 4 ? model->pwmFreq4 : model->pwmFreqBelow4;
  const uint8_t modelBits = static_cast<uint8_t>((config_.model & 0x1F) << 3);
  // The model code takes bits 7-3 and the map bits 2-0; model 28 with map 1 gives 0xE1.
  cells_[3] = EepromCell{static_cast<uint8_t>(modelBits | (model->dm2Map & 0x07)), 4};
  cells_[15] = EepromCell{static_cast<uint8_t>(TenBitLowBits(model->vbusOV) | deadBand), 32};
  cells_[16] = EepromCell{TenBitHigh(model->vbusOV), 33};
  cells_[17] = EepromCell{static_cast<uint8_t>(TenBitLowBits(model->vbusUV) | (pwmFreq & 0x1F)), 34};
  cells_[18] = EepromCell{TenBitHigh(model->vbusUV), 35};
  cells_[19] = EepromCell{TenBitLowBits(model->vbusRG), 36};
  cells_[20] = EepromCell{TenBitHigh(model->vbusRG), 37};
  cells_[21] = EepromCell{static_cast<uint8_t>(model->hstSet), 39};
  cells_[37] = EepromCell{model->i2tTrip, 66};

  if (logic >= 3) {
    // BQ0K1, 10989 or 0x2AED, fills cells 77 to 80 with 2, 0xED, 3 and 0x2A. Each byte follows the
    // cell that sets its address, an order the loading at reset depends on.
    for (const FactoryCoefficient& c : kCoefficientTable) {
      cells_[c.firstCell] = EepromCell{c.index, kAddressLow};
      cells_[c.firstCell + 1] = EepromCell{static_cast<uint8_t>(c.value & 0xFF), kCoefficientData};
      cells_[c.firstCell + 2] = EepromCell{static_cast<uint8_t>(c.index + 1), kAddressLow};
      cells_[c.firstCell + 3] = EepromCell{static_cast<uint8_t>(c.value >> 8), kCoefficientData};
    }
  }

  // Serial number: one character per cell from 255 downward, 255 after the text.
  for (int k = 0; k < 24; ++k) {
    // For "AB", cell 255 holds 'A', cell 254 holds 'B' and the other 22 hold 0xFF.
    const uint8_t data =
        k < static_cast<int>(config_.serial.size()) ? static_cast<uint8_t>(config_.serial[k]) : 0xFF;
    cells_[255 - k] = EepromCell{data, kUnloadedTag};
  }

  motor_.fill(0);
  for (const MotorBlockByte& b : kMotorBlockTable) motor_[b.address] = b.value;
  // Set after the table so that the configured firmware wins. The three bytes lie above the 384
  // that SetMotorBlock replaces.
  motor_[509] = firmware[0];
  motor_[510] = firmware[1];
  motor_[511] = firmware[2];
  faults_.fill(0);
}

// --- power-up -----------------------------------------------------------------

void Drive::ResetLocked() {
  // A running write is finished rather than lost: a due time of 0 makes SettleLocked treat it as
  // complete.
  if (pending_) {
    pending_->dueMs = 0;
    SettleLocked();
  }
  // Power-up values come first, then the configuration's, then the EEPROM cells, so that a cell
  // can override both within the register's write mask.
  for (const RegisterRow& entry : kRegisterTable) regs_[entry.address] = entry.powerUp;
  regs_[kSwitches] = config_.setupSwitches;
  regs_[kLogicVer] = static_cast<uint8_t>(config_.logic & 0x0F);
  coefficients_.fill(0);
  eepromDone_ = false;
  writeEnabled_ = true;
  // Cells load in ascending order. An address cell has to come before its coefficient byte, and
  // where two cells name the same register the later one wins.
  for (const EepromCell& cell : cells_) LoadCellLocked(cell);
  // Gives the live registers a first sample, because Reg returns the stored bytes without taking
  // one.
  for (const RegisterRow& entry : kRegisterTable) {
    if (entry.live) LiveLocked(entry.address);
  }
}

void Drive::LoadCellLocked(const EepromCell& cell) {
  if (cell.tag >= kUnloadedTag) return;
  if (cell.tag == kCoefficientData) {
    // The address is whatever an earlier cell loaded into register 42.
    coefficients_[regs_[kAddressLow]] = cell.data;
    return;
  }
  // Bits outside the write mask keep their power-up value, whatever the cell holds.
  const uint8_t mask = kRegisterTable[cell.tag].writeMask;
  regs_[cell.tag] = static_cast<uint8_t>((regs_[cell.tag] & ~mask) | (cell.data & mask));
}

void Drive::Reset() {
  std::lock_guard<std::mutex> lock(mutex_);
  ResetLocked();
}

void Drive::FactoryReset() {
  std::lock_guard<std::mutex> lock(mutex_);
  // Dropped first, or ResetLocked would carry out the old operation on the fresh factory cells.
  // Pins, scripts and injected faults outlast a factory reset.
  pending_.reset();
  FactoryLocked();
  ResetLocked();
}

// --- EEPROM engine ------------------------------------------------------------

void Drive::EepromCommandLocked(uint8_t op) {
  // While a write or erase runs the EEPROM takes no command.
  if (pending_) return;
  const uint8_t arg = regs_[kEepromArg];
  // Records the operation with the registers as they are now and lowers the done flag; the cells
  // change later, in SettleLocked.
  auto start = [this](Pending::Kind kind, uint8_t cell) {
    pending_ = std::make_unique<Pending>();
    pending_->kind = kind;
    pending_->cell = cell;
    pending_->data = regs_[kEepromData];
    // The tag travels in bits 7-1 of its register. Tag 42 is written as 84 or 85, and a cell read
    // returns it as 42 * 2 + 1 = 85.
    pending_->tag = static_cast<uint8_t>(regs_[kEepromTag] >> 1);
    pending_->enabled = writeEnabled_;
    pending_->dueMs = NowMs() + static_cast<uint64_t>(eepromDelayMs_);
    eepromDone_ = false;
    // Without a delay the operation is already due and finishes within the command itself.
    if (eepromDelayMs_ <= 0) SettleLocked();
  };
  switch (op) {
    case 0:  // special command: the argument's top two bits choose it
      // Argument 0x00 disables writing, 0x40 writes all cells, 0x80 erases them all and 0xC0
      // enables writing.
      switch (arg >> 6) {
        case 0: writeEnabled_ = false; break;
        case 1: start(Pending::WriteAll, 0); break;
        case 2: start(Pending::EraseAll, 0); break;
        default: writeEnabled_ = true; break;
      }
      break;
    case 1: start(Pending::WriteCell, arg); break;
    case 2:
      // A read takes no time, needs no write enable and leaves the done flag as it was.
      regs_[kEepromReadData] = cells_[arg].data;
      regs_[kEepromReadTag] = static_cast<uint8_t>(cells_[arg].tag * 2 + 1);
      break;
    case 3: start(Pending::EraseCell, arg); break;
    default: break;  // not an operation code
  }
}

// Finishes an operation whose time has come. No timer does this: ReadLocked, WriteLocked, Reg,
// Cell and SaveState call it before they go on, so a cell changes at the first such access after
// the due time.
void Drive::SettleLocked() {
  if (!pending_ || NowMs() < pending_->dueMs) return;
  const Pending done = *pending_;
  pending_.reset();
  // With writing disabled the operation still takes its time and reports done, but no cell
  // changes.
  if (done.enabled) {
    switch (done.kind) {
      case Pending::WriteCell: cells_[done.cell] = EepromCell{done.data, done.tag}; break;
      case Pending::EraseCell: cells_[done.cell] = EepromCell{}; break;
      case Pending::EraseAll: cells_.fill(EepromCell{}); break;
      case Pending::WriteAll: cells_.fill(EepromCell{done.data, done.tag}); break;
    }
  }
  // Under NeverComplete the cells have changed all the same; just the done bit stays low.
  eepromDone_ = !neverComplete_;
}

// --- register file --------------------------------------------------------------

int Drive::SelectedAddressLocked() const {
  // Nine bits, 0 to 511: a 1 in register 43 and 0xFD in register 42 select 509.
  return ((regs_[kAddressHigh] & 1) << 8) | regs_[kAddressLow];
}

uint8_t Drive::Register58Locked() {
  // Starts from the writable bits alone; the done, diagnostics and motor data bits are then added
  // from the drive's present state, so old copies of them in regs_ do not matter.
  uint8_t value = static_cast<uint8_t>(regs_[kStatus58] & kRegisterTable[kStatus58].writeMask);
  if (eepromDone_) value |= kEepromDone;
  if (feedback_ && feedback_->InDiagnostics()) value |= kDiagActive;
  value |= kMotorDataReceived;
  return value;
}

uint8_t Drive::LiveLocked(uint8_t address) {
  // Small deterministic noise, so that runs repeat exactly.
  auto noise = [this](int span) {
    // A linear congruential step; unsigned overflow wraps, which the sequence relies on. The
    // result is centred on zero: a span of 5 gives -2 to 2, a span of 2 gives -1 or 0.
    liveTick_ = liveTick_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<int>((liveTick_ >> 33) % static_cast<uint64_t>(span)) - span / 2;
  };
  auto put16 = [this](int high, int value) {
    regs_[high] = static_cast<uint8_t>((value >> 8) & 0xFF);
    regs_[high - 1] = static_cast<uint8_t>(value & 0xFF);
  };
  // Twelve bits, left-aligned over two registers: -2 becomes 0xFFE, stored as 0xFF above and 0xE
  // in the upper half of the lower register. The lower half of that register is kept.
  auto put12 = [this](int high, int value) {
    const int y = value & 0xFFF;
    regs_[high] = static_cast<uint8_t>(y >> 4);
    regs_[high - 1] = static_cast<uint8_t>((regs_[high - 1] & 0x0F) | ((y & 0xF) << 4));
  };
  // A multi-byte value moves when its most significant register is read, so
  // the lower bytes read right after it belong to the same sample.
  switch (address) {
    case 0: regs_[0] = static_cast<uint8_t>(9 + noise(2)); break;        // motor thermistor, cold (about 500 ohm)
    case 38: regs_[38] = static_cast<uint8_t>(58 + noise(2)); break;     // heat sink about 35 degrees C
    case 55: {                                                           // bus voltage
      const bool lowVoltage = config_.model == 14 || config_.model == 15;
      const int raw = (lowVoltage ? 242 : 219) + noise(3);
      regs_[55] = TenBitHigh(raw);
      // Bits 5-0 of register 54 do not belong to the voltage and are kept.
      regs_[54] = static_cast<uint8_t>((regs_[54] & 0x3F) | TenBitLowBits(raw));
      break;
    }
    case 29: put16(29, noise(5)); break;   // VelFB at standstill
    case 73: put16(73, noise(5)); break;   // Velocity
    case 57: put16(57, noise(7)); break;   // CmdIn: analog input noise
    case 69: put12(69, noise(5)); break;   // IFB
    case 71: put12(71, noise(5)); break;   // IdFB
    case 47: {                             // PosFB jitters by a count around its rest position
      const int position = 0x012340 + noise(3);
      regs_[47] = static_cast<uint8_t>((position >> 16) & 0xFF);
      regs_[46] = static_cast<uint8_t>((position >> 8) & 0xFF);
      regs_[45] = static_cast<uint8_t>(position & 0xFF);
      // The emulated encoder outputs follow the position's quadrature phase.
      const int phase = position & 3;
      // Phases 0 to 3 give a and b as 00, 10, 11, 01, so one output changes for each count.
      const bool a = phase == 1 || phase == 2;
      const bool b = phase >= 2;
      regs_[kInputs] = static_cast<uint8_t>((regs_[kInputs] & ~0x0C) | (a ? 0x04 : 0) | (b ? 0x08 : 0));
      break;
    }
    case 20: {  // Enabled follows the software enable and the hardware enable input (active low)
      // A pin on register 49 counts here too, so pinning the hardware enable input also moves the
      // Enabled bit.
      const uint8_t inputs = pins_[kInputs] ? *pins_[kInputs] : regs_[kInputs];
      const bool enabled = (regs_[kStatus58] & 0x01) != 0 && (inputs & 0x02) == 0;
      regs_[20] = static_cast<uint8_t>((regs_[20] & ~0x08) | (enabled ? 0x08 : 0));
      break;
    }
    case kLogicVer:
      regs_[kLogicVer] = static_cast<uint8_t>((regs_[kLogicVer] & 0xF0) | (config_.logic & 0x0F));
      break;
    default: break;
  }
  return regs_[address];
}

// An alternation comes before everything else, then a pin, then the register's special source, a
// script, a live sample or the stored byte.
uint8_t Drive::ReadLocked(uint8_t address) {
  address &= 0x7F;
  SettleLocked();
  Alternation& alt = alternate_[address];
  if (alt.on) {
    const uint8_t value = alt.second ? alt.b : alt.a;
    alt.second = !alt.second;
    return value;
  }
  uint8_t value = 0;
  switch (address) {
    case kPortRead: value = feedback_ ? feedback_->ReadPort() : 0; break;
    case kMotorData: value = motor_[SelectedAddressLocked()]; break;
    case kStatus58: value = Register58Locked(); break;
    case kFaultData: value = faults_[SelectedAddressLocked()]; break;
    case kCoefficientData: value = coefficients_[regs_[kAddressLow]]; break;
    default:
      // A pinned register holds its script still.
      if (!pins_[address] && ScriptedLocked(address, &value)) break;
      value = kRegisterTable[address].live ? LiveLocked(address) : regs_[address];
      break;
  }
  // Applied last, so the read still has its side effects: the port is read and a live register
  // takes its next sample, although the pinned value is returned.
  if (pins_[address]) value = *pins_[address];
  return value;
}

void Drive::WriteLocked(uint8_t address, uint8_t value) {
  address &= 0x7F;
  SettleLocked();
  // A due EEPROM operation has already been settled above, so ignoring a write does not hold it
  // up.
  if (ignoreWrites_[address]) return;
  switch (address) {
    // The operation code is not stored, so register 20 keeps its contents.
    case kEepromOp: EepromCommandLocked(value); return;
    case kPortData:
    case kPortSelect:
      regs_[address] = value;
      if (feedback_) feedback_->WritePort(address, value);
      return;
    case kMotorData:   // motor memory is the drive's copy of the feedback device's data
    case kFaultData:   // the fault history is the drive's own record
      return;
    case kStatus58: {
      // Read before StoreLocked replaces it: the feedback device is called only when the written
      // request bit differs from the stored one.
      const bool wasRequested = (regs_[kStatus58] & kDiagRequest) != 0;
      StoreLocked(address, value);
      const bool requested = (value & kDiagRequest) != 0;
      if (feedback_ && requested != wasRequested) feedback_->RequestDiagnostics(requested);
      return;
    }
    case kClearFault:
      regs_[address] = value;
      // Writing with bit 0 clear just stores the value. The history in faults_ is kept in either
      // case.
      if (value & 1) {
        // Fault code cleared and DriveOK (bit 5) back to "No Fault".
        regs_[kStatus] = static_cast<uint8_t>((regs_[kStatus] & ~0x1F) | 0x20);
        regs_[63] = 0;
        regs_[67] = 0;
        regs_[68] = static_cast<uint8_t>(regs_[68] & ~0x07);
      }
      return;
    case kIspRegister:
    case kSpiEnable:
      regs_[address] = value;
      if (programming_) programming_->WriteRegister(address, value);
      return;
    case kCoefficientData: coefficients_[regs_[kAddressLow]] = value; return;
    default: StoreLocked(address, value); return;
  }
}

void Drive::StoreLocked(uint8_t address, uint8_t value) {
  // With a mask of 0xF0, writing 0x5A over 0x33 gives 0x53.
  const uint8_t mask = kRegisterTable[address].writeMask;
  regs_[address] = static_cast<uint8_t>((regs_[address] & ~mask) | (value & mask));
}

uint8_t Drive::Read(uint8_t address) {
  std::lock_guard<std::mutex> lock(mutex_);
  return ReadLocked(address);
}

void Drive::Write(uint8_t address, uint8_t value) {
  std::lock_guard<std::mutex> lock(mutex_);
  WriteLocked(address, value);
}

// The first byte holds the register address in bits 7-1 and the write flag in bit 0: register 17
// is read with 34 and written with 35. A write is answered with its own data, even if the register
// masks or ignores it. False means that no reply is to be sent.
bool Drive::Serve(uint8_t first, uint8_t second, uint8_t* reply) {
  std::lock_guard<std::mutex> lock(mutex_);
  ++requests_;
  // A halted drive: the request is lost on the line.
  if (feedback_ && feedback_->HaltsTheDrive()) return false;
  const uint8_t address = static_cast<uint8_t>(first >> 1);
  if (first & 1) {
    WriteLocked(address, second);
    *reply = second;
  } else {
    *reply = ReadLocked(address);
  }
  // Judged after the access, so a write whose reply is dropped has still taken effect. With 3, the
  // replies to requests 3, 6 and 9 are lost; requests to a halted drive count as well.
  return !(dropEvery_ > 0 && requests_ % static_cast<uint64_t>(dropEvery_) == 0);
}

// Without a programming engine, RawMode and TakeRawAnswer return false and RawByte drops its byte.
bool Drive::RawMode() {
  std::lock_guard<std::mutex> lock(mutex_);
  return programming_ && programming_->RawMode();
}

void Drive::RawByte(uint8_t value) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (programming_) programming_->RawByte(value);
}

bool Drive::TakeRawAnswer(uint8_t* answer) {
  std::lock_guard<std::mutex> lock(mutex_);
  return programming_ && programming_->TakeAnswer(answer);
}

// --- direct access ----------------------------------------------------------

uint8_t Drive::Reg(int address) {
  std::lock_guard<std::mutex> lock(mutex_);
  const uint8_t a = static_cast<uint8_t>(address & 0x7F);
  SettleLocked();
  // Looks without disturbing: unlike ReadLocked it takes no live sample, reads no port and
  // advances neither a script nor an alternation.
  if (pins_[a]) return *pins_[a];
  switch (a) {
    case kMotorData: return motor_[SelectedAddressLocked()];
    case kStatus58: return Register58Locked();
    case kFaultData: return faults_[SelectedAddressLocked()];
    case kCoefficientData: return coefficients_[regs_[kAddressLow]];
    default: return regs_[a];
  }
}

// Goes past the write mask, ignored writes and special handling, so setting register 20 starts no
// EEPROM operation.
void Drive::SetReg(int address, uint8_t value) {
  std::lock_guard<std::mutex> lock(mutex_);
  regs_[static_cast<uint8_t>(address & 0x7F)] = value;
}

EepromCell Drive::Cell(int cell) {
  std::lock_guard<std::mutex> lock(mutex_);
  SettleLocked();
  return cells_[static_cast<uint8_t>(cell & 0xFF)];
}

// Changes the EEPROM alone; the register named by the tag follows at the next reset. A running
// operation on the same cell still lands on top of this value.
void Drive::SetCell(int cell, uint8_t data, uint8_t tag) {
  std::lock_guard<std::mutex> lock(mutex_);
  cells_[static_cast<uint8_t>(cell & 0xFF)] = EepromCell{data, static_cast<uint8_t>(tag & 0x7F)};
}

uint8_t Drive::MotorByte(int address) {
  std::lock_guard<std::mutex> lock(mutex_);
  return motor_[static_cast<size_t>(address & 0x1FF)];
}

void Drive::SetMotorByte(int address, uint8_t value) {
  std::lock_guard<std::mutex> lock(mutex_);
  motor_[static_cast<size_t>(address & 0x1FF)] = value;
}

// The first 384 of the 512 bytes, which leaves out the firmware bytes at 509 to 511.
std::array<uint8_t, 384> Drive::MotorBlock() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::array<uint8_t, 384> block{};
  std::copy_n(motor_.begin(), block.size(), block.begin());
  return block;
}

void Drive::SetMotorBlock(const std::array<uint8_t, 384>& block) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Copied into place, since the feedback port holds a pointer to this memory.
  std::copy(block.begin(), block.end(), motor_.begin());
}

uint8_t Drive::Coefficient(int index) {
  std::lock_guard<std::mutex> lock(mutex_);
  return coefficients_[static_cast<uint8_t>(index & 0xFF)];
}

void Drive::SetCoefficient(int index, uint8_t value) {
  std::lock_guard<std::mutex> lock(mutex_);
  coefficients_[static_cast<uint8_t>(index & 0xFF)] = value;
}

uint8_t Drive::FaultByte(int address) {
  std::lock_guard<std::mutex> lock(mutex_);
  return faults_[static_cast<size_t>(address & 0x1FF)];
}

void Drive::SetFaultByte(int address, uint8_t value) {
  std::lock_guard<std::mutex> lock(mutex_);
  faults_[static_cast<size_t>(address & 0x1FF)] = value;
}

void Drive::SetFaultEntry(int entry, const std::array<uint8_t, 8>& bytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  // 64 entries of 8 bytes fill the history; entry 63 starts at 504, and entry 64 wraps to 0.
  const size_t base = static_cast<size_t>(entry & 0x3F) * 8;
  std::copy(bytes.begin(), bytes.end(), faults_.begin() + static_cast<std::ptrdiff_t>(base));
}

bool Drive::WriteEnabled() {
  std::lock_guard<std::mutex> lock(mutex_);
  return writeEnabled_;
}

// Applies to operations started from now on; a running one keeps its due time.
void Drive::SetEepromDelayMs(int ms) {
  std::lock_guard<std::mutex> lock(mutex_);
  eepromDelayMs_ = std::max(0, ms);
}

// Writes still reach the register behind the pin and show once it is removed.
void Drive::Pin(int address, uint8_t value) {
  std::lock_guard<std::mutex> lock(mutex_);
  pins_[static_cast<uint8_t>(address & 0x7F)] = value;
}

void Drive::Unpin(int address) {
  std::lock_guard<std::mutex> lock(mutex_);
  pins_[static_cast<uint8_t>(address & 0x7F)].reset();
}

void Drive::UnpinAll() {
  std::lock_guard<std::mutex> lock(mutex_);
  pins_.fill(std::nullopt);
}

// One script an address: a new one replaces the old and starts at its first value.
void Drive::Script(const LiveScript& script) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::erase_if(scripts_, [&](const Scripted& s) { return s.script.address == script.address; });
  scripts_.push_back(Scripted{script, 0});
}

void Drive::Unscript(int address) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::erase_if(scripts_, [&](const Scripted& s) { return s.script.address == (address & 0x7F); });
}

// Takes the next value of the script for this address and spreads it over the registers. A
// two-byte 0x1234 at 73 puts 0x12 in 73 and 0x34 in 72. Scripts are matched by their top register,
// so reading 72 afterwards does not advance this one.
bool Drive::ScriptedLocked(uint8_t address, uint8_t* value) {
  for (Scripted& s : scripts_) {
    if (s.script.address != address) continue;
    const uint64_t v = static_cast<uint64_t>(s.script.ValueAt(s.reads++));
    // Most significant byte in the named register, the lower ones below it.
    for (int k = 0; k < s.script.bytes; ++k) {
      regs_[address - k] = static_cast<uint8_t>((v >> (8 * (s.script.bytes - 1 - k))) & 0xFF);
    }
    *value = regs_[address];
    return true;
  }
  return false;
}

// --- fault injection ----------------------------------------------------------

void Drive::DropEveryNth(int n) {
  std::lock_guard<std::mutex> lock(mutex_);
  dropEvery_ = std::max(0, n);
  // Restarted so that the n-th request from now is the first to lose its reply; RequestCount
  // starts again from 0 as well.
  requests_ = 0;
}

// Reads return a, b, a, b and so on until ClearFaults, even if the register is pinned.
void Drive::Alternate(int address, uint8_t a, uint8_t b) {
  std::lock_guard<std::mutex> lock(mutex_);
  alternate_[static_cast<uint8_t>(address & 0x7F)] = Alternation{true, a, b, false};
}

// Holds for Write and Serve until ClearFaults; SetReg still gets through.
void Drive::IgnoreWrites(int address) {
  std::lock_guard<std::mutex> lock(mutex_);
  ignoreWrites_[static_cast<uint8_t>(address & 0x7F)] = true;
}

// Looked at when an operation settles, so switching it off does not raise the done bit for one
// that has already finished.
void Drive::NeverComplete(bool on) {
  std::lock_guard<std::mutex> lock(mutex_);
  neverComplete_ = on;
}

// The drive itself does not wait. The value is kept for whoever sends the reply to ask for with
// ReplyDelay.
void Drive::ReplyDelayMs(int ms) {
  std::lock_guard<std::mutex> lock(mutex_);
  replyDelayMs_ = std::max(0, ms);
}

int Drive::ReplyDelay() {
  std::lock_guard<std::mutex> lock(mutex_);
  return replyDelayMs_;
}

// Leaves pins, scripts, the EEPROM delay and the request count as they are.
void Drive::ClearFaults() {
  std::lock_guard<std::mutex> lock(mutex_);
  dropEvery_ = 0;
  alternate_.fill(Alternation{});
  ignoreWrites_.fill(false);
  neverComplete_ = false;
  replyDelayMs_ = 0;
}

uint64_t Drive::RequestCount() {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

// Null detaches the present port. A new one gets the pointer to motor memory before any request
// can reach it, because the lock is held.
void Drive::AttachFeedbackPort(std::shared_ptr<FeedbackPort> port) {
  std::lock_guard<std::mutex> lock(mutex_);
  feedback_ = std::move(port);
  if (feedback_) feedback_->Connect(motor_.data());
}

// f runs with mutex_ held, so it must not call the drive's locking methods, or it would deadlock.
// It gets null when no port is attached.
void Drive::WithFeedbackPort(const std::function<void(FeedbackPort*)>& f) {
  std::lock_guard<std::mutex> lock(mutex_);
  f(feedback_.get());
}

void Drive::AttachProgrammingEngine(std::shared_ptr<ProgrammingEngine> engine) {
  std::lock_guard<std::mutex> lock(mutex_);
  programming_ = std::move(engine);
}

// --- saved state --------------------------------------------------------------
//
// Text, one record a line:
//   velmo-sim state 1
//   cell <n> <data> <tag>          256 lines, decimal
//   motor <address> <32 hex bytes> 16 lines
//   fault <address> <32 hex bytes> 16 lines

namespace {

constexpr const char* kStateHeader = "velmo-sim state 1";
constexpr int kBytesPerLine = 32;

void WriteHexLines(std::ostream& out, const char* kind, const uint8_t* data, int size) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (int base = 0; base < size; base += kBytesPerLine) {
    out << kind << ' ' << base;
    for (int i = base; i < base + kBytesPerLine && i < size; ++i) {
      out << ' ' << kHex[data[i] >> 4] << kHex[data[i] & 0xF];
    }
    out << '\n';
  }
}

// Accepts bare digits of the base, without sign or prefix, up to and including limit. *value is
// left alone on failure.
bool ParseNumber(const std::string& token, int base, int limit, int* value) {
  if (token.empty() || token.size() > 8) return false;
  int v = 0;
  for (char c : token) {
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    if (digit < 0 || digit >= base) return false;
    v = v * base + digit;
  }
  if (v > limit) return false;
  *value = v;
  return true;
}

// Reads an address and the bytes that follow it. A line may start anywhere and be of any length as
// long as it stays within size; seen records what was covered, so that LoadState can find gaps. A
// line without bytes is refused.
bool ParseHexLine(std::istringstream& in, uint8_t* data, int size, std::vector<bool>* seen) {
  std::string token;
  int base = 0;
  if (!(in >> token) || !ParseNumber(token, 10, size - 1, &base)) return false;
  int index = base;
  while (in >> token) {
    int byte = 0;
    if (index >= size || !ParseNumber(token, 16, 255, &byte)) return false;
    data[index] = static_cast<uint8_t>(byte);
    (*seen)[static_cast<size_t>(index)] = true;
    ++index;
  }
  return index > base;
}

}  // namespace

bool Drive::SaveState(const std::string& path) {
  std::ostringstream out;
  {
    // Held just while the text is built, so requests do not wait for the disk. An operation that
    // is due is settled into the cells; one still running is not part of the saved state.
    std::lock_guard<std::mutex> lock(mutex_);
    SettleLocked();
    out << kStateHeader << '\n';
    for (int i = 0; i < kCells; ++i) {
      out << "cell " << i << ' ' << static_cast<int>(cells_[i].data) << ' ' << static_cast<int>(cells_[i].tag)
          << '\n';
    }
    WriteHexLines(out, "motor", motor_.data(), kMotorBytes);
    WriteHexLines(out, "fault", faults_.data(), kFaultBytes);
    if (programming_) {
      std::string engine;
      programming_->SaveLines(&engine);
      out << engine;
    }
    if (feedback_) {
      std::string device;
      feedback_->SaveLines(&device);
      out << device;
    }
  }
  // Written beside the target and renamed over it, so that a failed or
  // interrupted save leaves the previous state intact.
  const std::string temporary = path + ".tmp";
  {
    std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
    if (!file) return false;
    file << out.str();
    // A write error such as a full disk may not show until the buffer is flushed, so the stream is
    // checked after this.
    file.flush();
    if (!file) {
      file.close();
      std::remove(temporary.c_str());
      return false;
    }
  }
  // Some systems do not rename onto an existing file: remove it, then retry.
  if (std::rename(temporary.c_str(), path.c_str()) != 0 &&
      (std::remove(path.c_str()) != 0 || std::rename(temporary.c_str(), path.c_str()) != 0)) {
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}

// Parses the whole file into local copies before taking the lock, so a malformed or incomplete
// file returns false with the drive unchanged.
bool Drive::LoadState(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  std::string line;
  if (!std::getline(file, line)) return false;
  // Lines ending in CR LF are accepted too, as the file is opened in binary mode.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line != kStateHeader) return false;

  std::array<EepromCell, kCells> cells{};
  std::array<uint8_t, kMotorBytes> motor{};
  std::array<uint8_t, kFaultBytes> faults{};
  std::vector<bool> cellSeen(kCells, false), motorSeen(kMotorBytes, false), faultSeen(kFaultBytes, false);
  std::vector<std::string> engineLines;  // the programming engine's flash
  std::vector<std::string> deviceLines;  // the feedback device's own
  while (std::getline(file, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    std::istringstream in(line);
    std::string kind;
    in >> kind;
    if (kind == "cell") {
      std::string a, b, c, extra;
      int n = 0, data = 0, tag = 0;
      // A fourth value on the line makes it invalid, as a missing one does.
      if (!(in >> a >> b >> c) || (in >> extra)) return false;
      if (!ParseNumber(a, 10, kCells - 1, &n) || !ParseNumber(b, 10, 255, &data) ||
          !ParseNumber(c, 10, 127, &tag)) {
        return false;
      }
      // If a cell is listed twice, the later line wins.
      cells[static_cast<size_t>(n)] = EepromCell{static_cast<uint8_t>(data), static_cast<uint8_t>(tag)};
      cellSeen[static_cast<size_t>(n)] = true;
    } else if (kind == "motor") {
      if (!ParseHexLine(in, motor.data(), kMotorBytes, &motorSeen)) return false;
    } else if (kind == "fault") {
      if (!ParseHexLine(in, faults.data(), kFaultBytes, &faultSeen)) return false;
    } else if (kind == "flash") {
      engineLines.push_back(line);
    } else if (kind.rfind("tqk-", 0) == 0) {
      // Kinds that begin with tqk- are kept whole for the feedback device; any other unknown kind
      // makes the file invalid.
      deviceLines.push_back(line);
    } else {
      return false;
    }
  }
  auto all = [](const std::vector<bool>& seen) { return std::all_of(seen.begin(), seen.end(), [](bool s) { return s; }); };
  // Each cell and byte must have been listed, so a file cut short at a line end is refused instead
  // of being filled up with zeros.
  if (!all(cellSeen) || !all(motorSeen) || !all(faultSeen)) return false;

  std::lock_guard<std::mutex> lock(mutex_);
  // A state with a device's lines loads into a drive without one: they are left out.
  if (feedback_ && !feedback_->Restore(deviceLines, motor.data())) return false;
  // Without an engine the flash lines are left out.
  if (programming_ && !programming_->Restore(engineLines)) return false;
  // Dropped before the reset, which would otherwise carry out the old operation on the loaded
  // cells.
  pending_.reset();
  cells_ = cells;
  motor_ = motor;
  faults_ = faults;
  // Registers and coefficients are not in the file; they are rebuilt from the loaded cells as
  // after a power-up.
  ResetLocked();
  return true;
}

}  // namespace velmo::sim
