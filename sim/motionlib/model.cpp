/*
 * Answers the library calls from a table of numbered objects and hands node commands to virtual
 * drives. A call that can be made to fail asks FailureFor first, then checks handle and arguments,
 * does its work and logs its line with the resulting code. Commands reach their drive through
 * DriveOf, which picks the shared drive or the node's own one on a virtual bus; creating a
 * controller is the moment when the bus named by the environment is taken up. Public methods that
 * touch shared state lock mutex_, and the private helpers rely on that lock being held: std::mutex
 * is not recursive, so a helper must not lock again.
 */
#include "sim/motionlib/model.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "sim/bus_layout.h"
#include "sim/motionlib/motion_control.h"

namespace velmo::sim::motion {

namespace {

constexpr uint32_t kDefaultIdentity[2] = {0x0030, 0x0003};
constexpr uint32_t kDefaultFpga[2] = {0x0400, 0x020E};

// Node addresses of the 32-bit read.
constexpr int32_t kIdentityLow = 0xC0400;
constexpr int32_t kIdentityHigh = 0xC0404;
constexpr int32_t kFpgaFirst = 0x10004;
constexpr int32_t kFpgaSecond = 0x10038;

// The names SetFailure accepts. They must match the texts passed to FailureFor, including those
// from ValidateStep and DeleteStep, or a step could not be made to fail.
const char* const kSteps[] = {
    "ControlCreate", "ControlInitMethod", "ControlValidate", "ControlDelete", "QuorixCreate",
    "QuorixDelete",  "NodeCreate",        "NodeValidate",    "NodeCommand",   "NodeDelete",
};

const char* ValidateStep(Kind kind) {
  return kind == Kind::Controller ? "ControlValidate" : "NodeValidate";
}

const char* DeleteStep(Kind kind) {
  switch (kind) {
    case Kind::Controller:
      return "ControlDelete";
    case Kind::Bus:
      return "QuorixDelete";
    case Kind::Node:
      break;
  }
  return "NodeDelete";
}

// Decimal text without std::to_string, whose digit table would otherwise be
// exported from the library.
std::string Dec(int32_t value) {
  // The longest value, "-2147483648", takes 12 bytes with its terminator.
  char text[16];
  std::snprintf(text, sizeof text, "%d", static_cast<int>(value));
  return text;
}

std::string Hex(int32_t value) {
  char text[16];
  // The cast shows negative values as their 32-bit pattern, so -1 becomes 0xFFFFFFFF. There are no
  // leading zeros: kAlreadyDone is logged as 0x601.
  std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(value));
  return text;
}

DriveConfig FieldbusDrive() {
  DriveConfig config;
  config.edition = Edition::Fieldbus;
  return config;
}

// An unset variable and an empty one look the same to the callers, and both mean no bus or no
// state folder.
std::string EnvironmentText(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

bool FileExists(const std::string& path) { return std::ifstream(path).good(); }

}  // namespace

Model& Model::Instance() {
  // A local static is built once even when several threads make the first call together. Its
  // constructor runs Reset, which sets up the first drive.
  static Model model;
  return model;
}

Model::Model() { Reset(); }

// nextHandle_ is deliberately absent from this list of resets: handles from before keep failing
// the checks instead of matching new objects.
void Model::Reset() {
  std::lock_guard<std::mutex> lock(mutex_);
  // This destroys the former own drive, so a pointer to it from CurrentDrive ends here. drive_ is
  // set anew below under the same lock, which also lets go of an attached drive.
  ownDrive_ = std::make_unique<Drive>(FieldbusDrive());
  // The same programming engine as velmo-sim's, so that programming over the
  // fieldbus runs end to end.
  ownDrive_->AttachProgrammingEngine(MakeProgrammingEngine(ownDrive_->Config().logic));
  drive_ = ownDrive_.get();
  identity_[0] = kDefaultIdentity[0];
  identity_[1] = kDefaultIdentity[1];
  fpga_[0] = kDefaultFpga[0];
  fpga_[1] = kDefaultFpga[1];
  failures_.clear();
  objects_.clear();
  log_.clear();
  counts_.clear();
  // Clears chosen as well, so the environment decides about the bus again at the next controller
  // create.
  bus_ = Bus{};
}

// Counts down as it answers, so a library call must ask only once. With code 0x301 and skip 2, two
// calls get 0 while skip falls to 0, and the third and later ones get 0x301 until the step is set
// again.
int32_t Model::FailureFor(const std::string& step) {
  auto it = failures_.find(step);
  if (it == failures_.end() || it->second.code == 0) return 0;
  if (it->second.skip > 0) {
    --it->second.skip;
    return 0;
  }
  return it->second.code;
}

// The kind has to match too: a live node handle given where a bus object is expected counts as no
// such object.
bool Model::Is(Handle handle, Kind kind) const {
  auto it = objects_.find(handle);
  return it != objects_.end() && it->second.kind == kind;
}

// Copies the controller from the parent, so it is known without walking up. In a new model,
// controller 0x1000 gets bus object 0x1001 and that gets node 0x1002; both carry controller
// 0x1000.
Handle Model::NewObject(Kind kind, Handle parent, int32_t number) {
  Handle handle = nextHandle_++;
  Handle controller = handle;
  if (kind != Kind::Controller) {
    auto it = objects_.find(parent);
    controller = it != objects_.end() ? it->second.controller : 0;
  }
  objects_[handle] = Object{kind, parent, controller, number};
  return handle;
}

void Model::Erase(Handle handle) {
  auto it = objects_.find(handle);
  if (it == objects_.end()) return;
  if (it->second.kind != Kind::Controller) {
    objects_.erase(it);
    return;
  }
  // The controller's own entry holds its own handle in this field, so the one test removes it
  // together with its bus objects and nodes.
  std::erase_if(objects_, [handle](const auto& entry) { return entry.second.controller == handle; });
}

void Model::Log(std::string line) {
  // The shape of a call: its function, and for a node command its four
  // command words and its address, without the data.
  size_t end = line.find(' ');
  // For "breloQxNodeCommand 0 2 0 0 0x0 5 -> 0x0" the first space ends the name, and five more
  // steps pass the four command words and the address. The cut falls before the data 5, so writes
  // of different data share one count.
  if (line.find("NodeCommand ") != std::string::npos) {
    for (int words = 0; words < 5 && end != std::string::npos; ++words) end = line.find(' ', end + 1);
  }
  ++counts_[line.substr(0, end)];
  // The call was counted before this, so counts_ also covers lines the log has already dropped.
  if (log_.size() >= kLogLines) log_.pop_front();
  log_.push_back(std::move(line));
}

// The number is looked up anew for each command, so node objects made before a change of bus talk
// to the new one, and two objects with the same number share a drive.
Drive* Model::DriveOf(Handle node) {
  if (!bus_.on) return drive_;
  auto object = objects_.find(node);
  if (object == objects_.end()) return nullptr;
  auto it = bus_.drives.find(object->second.number);
  return it != bus_.drives.end() ? it->second.get() : nullptr;
}

int32_t Model::SetBusLocked(const std::string& layout, const std::string& stateFolder) {
  // The drives going away keep what they hold before the new ones load.
  for (const auto& [node, drive] : bus_.drives) SaveNodeLocked(node);
  // Built aside and moved into bus_ only at the end, so a return of -1 leaves the current bus as
  // it was. The new one starts with chosen false and no stop node; callers set those afterwards.
  Bus bus;
  bus.layout = layout;
  bus.stateFolder = stateFolder;
  if (!layout.empty()) {
    std::vector<BusDrive> drives;
    std::string why;
    if (!ParseBus(layout, true, &drives, &why)) return -1;
    for (const BusDrive& entry : drives) {
      auto drive = std::make_unique<Drive>(entry.config);
      // velmo-sim's programming engine, attached before the state (which
      // holds its flash) is loaded.
      drive->AttachProgrammingEngine(MakeProgrammingEngine(entry.config.logic));
      const std::string file = BusStateFile(stateFolder, true, entry.address);
      // A missing file is normal and leaves the drive as new. A file that exists but does not load
      // refuses the whole bus.
      if (!stateFolder.empty() && FileExists(file) && !drive->LoadState(file)) return -1;
      bus.drives[entry.address] = std::move(drive);
    }
    bus.on = true;
  }
  bus_ = std::move(bus);
  return 0;
}

void Model::FollowEnvironmentLocked() {
  if (bus_.chosen) return;
  const std::string layout = EnvironmentText("VELMO_SIM_BUS");
  const std::string state = EnvironmentText("VELMO_SIM_BUS_STATE");
  // An unchanged environment keeps the running drives and what they hold. With both variables
  // unset this matches the empty texts of a fresh Bus, so nothing is built.
  if (layout == bus_.layout && state == bus_.stateFolder) return;
  // The failure is not reported to the create. The stored layout stays the old one, so the next
  // controller create tries again.
  if (SetBusLocked(layout, state) != 0) return;
  // "NODE:COMMANDS": that node falls silent part way through a session.
  const std::string stop = EnvironmentText("VELMO_SIM_BUS_STOP");
  const size_t colon = stop.find(':');
  // "3:100" gives stopNode 3 and stopAfter 100. Without a colon stopNode keeps its -1, and no node
  // falls silent.
  if (colon != std::string::npos) {
    bus_.stopNode = std::atoi(stop.substr(0, colon).c_str());
    bus_.stopAfter = std::atoll(stop.substr(colon + 1).c_str());
  }
}

void Model::SaveNodeLocked(int32_t node) {
  auto it = bus_.drives.find(node);
  // Covers the cases with nothing to save, so Delete can call this for any node without asking
  // whether a bus is on.
  if (bus_.stateFolder.empty() || it == bus_.drives.end()) return;
  it->second->SaveState(BusStateFile(bus_.stateFolder, true, node));
}

int32_t Model::SetBus(const std::string& layout, const std::string& stateFolder) {
  std::lock_guard<std::mutex> lock(mutex_);
  const int32_t code = SetBusLocked(layout, stateFolder);
  // Asked for by the caller: the environment no longer decides.
  if (code == 0) bus_.chosen = true;
  return code;
}

int32_t Model::CreateController(const char* function, int32_t type, const Address* address,
                                Handle* controller, const std::string& extra) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::string line = std::string(function) + " " + Dec(type);
  if (address != nullptr) {
    line += " " + Dec(address->number);
    // Text and port belong to type 4 alone, so they are not read for other types.
    if (type == 4) {
      line += " \"" + std::string(address->text != nullptr ? address->text : "(null)") + "\":" +
              Dec(address->port);
    }
  }
  line += extra;
  // Runs before the checks, so even a create that then fails can switch the bus.
  FollowEnvironmentLocked();
  int32_t code = FailureFor("ControlCreate");
  if (code == 0 && (controller == nullptr || address == nullptr || (type != 3 && type != 4) ||
                    (type == 4 && address->text == nullptr))) {
    code = kErrorArgument;
  }
  if ((code == 0 || code == kAlreadyDone) && controller != nullptr) {
    *controller = NewObject(Kind::Controller, 0, address->number);
  }
  Log(line + " -> " + Hex(code));
  return code;
}

// Changes no object: it checks and logs. Each check runs only while code is still 0, so the first
// problem found is the one returned.
int32_t Model::InitController(const char* function, Handle controller, const char* version) {
  std::lock_guard<std::mutex> lock(mutex_);
  int32_t code = FailureFor("ControlInitMethod");
  if (code == 0 && !Is(controller, Kind::Controller)) code = kErrorHandle;
  if (code == 0 && version == nullptr) code = kErrorArgument;
  Log(std::string(function) + " " + (version != nullptr ? version : "(null)") + " -> " +
      Hex(code));
  return code;
}

int32_t Model::CreateBus(const char* function, Handle controller, Handle* bus) {
  std::lock_guard<std::mutex> lock(mutex_);
  int32_t code = FailureFor("QuorixCreate");
  if (code == 0 && !Is(controller, Kind::Controller)) code = kErrorHandle;
  if (code == 0 && bus == nullptr) code = kErrorArgument;
  // kAlreadyDone comes only from an injected failure, which skips the checks above. Handle and
  // pointer are therefore tested again before the object is made.
  if ((code == 0 || code == kAlreadyDone) && bus != nullptr && Is(controller, Kind::Controller)) {
    *bus = NewObject(Kind::Bus, controller, 0);
  }
  Log(std::string(function) + " -> " + Hex(code));
  return code;
}

// The node number is not checked against the virtual bus. A node the bus lacks can be created and
// validated, and its commands then return kErrorNoAnswer.
int32_t Model::CreateNode(const char* function, Kind parentKind, Handle parent, int32_t node,
                          Handle* out) {
  std::lock_guard<std::mutex> lock(mutex_);
  int32_t code = FailureFor("NodeCreate");
  bool parentOk = Is(parent, parentKind);
  if (code == 0 && !parentOk) code = kErrorHandle;
  if (code == 0 && out == nullptr) code = kErrorArgument;
  if ((code == 0 || code == kAlreadyDone) && out != nullptr && parentOk) {
    *out = NewObject(Kind::Node, parent, node);
  }
  Log(std::string(function) + " " + Dec(node) + " -> " + Hex(code));
  return code;
}

int32_t Model::Validate(const char* function, Kind kind, Handle handle) {
  std::lock_guard<std::mutex> lock(mutex_);
  int32_t code = FailureFor(ValidateStep(kind));
  if (code == 0 && !Is(handle, kind)) code = kErrorHandle;
  Log(std::string(function) + " -> " + Hex(code));
  return code;
}

int32_t Model::Delete(const char* function, Kind kind, Handle handle) {
  std::lock_guard<std::mutex> lock(mutex_);
  int32_t code = FailureFor(DeleteStep(kind));
  if (code == 0 && !Is(handle, kind)) code = kErrorHandle;
  // Must come before Erase, which removes the entry holding the node number.
  if (code == 0 && kind == Kind::Node) SaveNodeLocked(objects_[handle].number);
  // Unlike in the creates, an injected kAlreadyDone does no work here, and the object stays alive.
  if (code == 0) Erase(handle);
  Log(std::string(function) + " -> " + Hex(code));
  return code;
}

int32_t Model::Command(const char* function, Handle node, const int32_t words[6],
                       int32_t* result) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::string line = function;
  if (words != nullptr) {
    // The address, word 4, is written in hexadecimal and the rest in decimal. Log finds the shape
    // by counting these single spaces.
    for (int i = 0; i < 6; ++i) line += (i == 4 ? " " + Hex(words[i]) : " " + Dec(words[i]));
  }
  int32_t code = FailureFor("NodeCommand");
  if (code == 0 && !Is(node, Kind::Node)) code = kErrorHandle;
  if (code == 0 && (words == nullptr || result == nullptr)) code = kErrorArgument;
  Drive* drive = code == 0 ? DriveOf(node) : nullptr;
  // The countdown stands last, so only commands that passed the checks and go to the stop node use
  // it up. With stopAfter 2 two commands are answered, the third finds 0 and fails, and the count
  // stays below zero from then on.
  if (drive != nullptr && bus_.stopNode >= 0 && objects_[node].number == bus_.stopNode &&
      bus_.stopAfter-- <= 0) {
    drive = nullptr;
  }
  if (code == 0 && drive == nullptr) code = kErrorNoAnswer;
  if (code == 0) {
    const int32_t w0 = words[0], w1 = words[1], w2 = words[2], write = words[3];
    const int32_t address = words[4], data = words[5];
    if (w0 == 0 && w1 == 0 && w2 == 0 && (write == 0 || write == 1)) {
      // Register file of the drive's FPGA.
      if (address < 0 || address >= Drive::kRegisters) {
        code = kErrorAddress;
      } else if (write == 1) {
        // Data is held to one byte for the same reason. A write leaves *result untouched.
        if (data < 0 || data > 255) {
          code = kErrorArgument;
        } else {
          drive->Write(static_cast<uint8_t>(address), static_cast<uint8_t>(data));
        }
      } else {
        *result = drive->Read(static_cast<uint8_t>(address));
      }
    } else if (w0 == 0 && w1 == 2 && w2 == 0 && address == 0 && (write == 0 || write == 1)) {
      // The in-system programming byte channel.
      if (write == 1) {
        if (data < 0 || data > 255) {
          code = kErrorArgument;
        } else {
          drive->RawByte(static_cast<uint8_t>(data));
        }
      } else {
        uint8_t answer = 0;
        // An empty channel is reported as kErrorNoData with *result unchanged, which a caller can
        // tell from an answer of 0.
        if (drive->TakeRawAnswer(&answer)) {
          *result = answer;
        } else {
          code = kErrorNoData;
        }
      }
    } else if (w0 == 8 && w1 == 0 && w2 == 3 && write == 0) {
      // These words come from the model and not from the drive, so all nodes on a virtual bus show
      // the same values.
      switch (address) {
        case kIdentityLow:
          *result = static_cast<int32_t>(identity_[0]);
          break;
        case kIdentityHigh:
          *result = static_cast<int32_t>(identity_[1]);
          break;
        case kFpgaFirst:
          *result = static_cast<int32_t>(fpga_[0]);
          break;
        case kFpgaSecond:
          *result = static_cast<int32_t>(fpga_[1]);
          break;
        default:
          code = kErrorAddress;
      }
    } else {
      code = kErrorCommand;
    }
  }
  // Only the command words and the code are logged; a value that was read is not.
  Log(line + " -> " + Hex(code));
  return code;
}

int32_t Model::Message(int32_t code, char* text) {
  // Callers give at least 64 bytes.
  if (text == nullptr) return kErrorArgument;
  // Stays in place for codes not listed below, such as other injected ones. The method still
  // returns 0 for them.
  const char* message = "unknown code";
  switch (code) {
    case 0:
      message = "no error";
      break;
    case kErrorHandle:
      message = "no such object";
      break;
    case kErrorArgument:
      message = "missing or bad argument";
      break;
    case kErrorCommand:
      message = "unknown node command";
      break;
    case kErrorAddress:
      message = "no such address";
      break;
    case kErrorNoData:
      message = "no answer waiting";
      break;
    case kErrorNoAnswer:
      message = "node does not answer";
      break;
    case kAlreadyDone:
      message = "already done";
      break;
    default:
      break;
  }
  std::snprintf(text, 64, "%s", message);
  return 0;
}

int32_t Model::SetFailure(const char* step, int32_t code, int32_t skip) {
  if (step == nullptr) return -1;
  for (const char* known : kSteps) {
    if (std::strcmp(known, step) == 0) {
      std::lock_guard<std::mutex> lock(mutex_);
      // Replaces an earlier failure of the step along with what was left of its skip. Code 0 is
      // stored too, and FailureFor treats it as no failure.
      failures_[step] = Failure{code, skip > 0 ? skip : 0};
      return 0;
    }
  }
  return -1;
}

void Model::SetIdentity(uint32_t low, uint32_t high) {
  std::lock_guard<std::mutex> lock(mutex_);
  identity_[0] = low;
  identity_[1] = high;
}

void Model::SetFpgaVersion(uint32_t first, uint32_t second) {
  std::lock_guard<std::mutex> lock(mutex_);
  fpga_[0] = first;
  fpga_[1] = second;
}

// Gives the shared drive even while a virtual bus is on, when node commands do not reach it. The
// lock covers only fetching the pointer, not later calls on the drive.
Drive* Model::CurrentDrive() {
  std::lock_guard<std::mutex> lock(mutex_);
  return drive_;
}

void Model::AttachDrive(Drive* drive) {
  std::lock_guard<std::mutex> lock(mutex_);
  // A caller's drive is only pointed to, not owned. The own drive is kept meanwhile, so null can
  // return to it.
  drive_ = drive != nullptr ? drive : ownDrive_.get();
}

int32_t Model::CopyLog(char* text, int32_t size) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::string all;
  for (const std::string& line : log_) {
    all += line;
    all += '\n';
  }
  if (text != nullptr && size > 0) {
    // One byte is kept for the terminator: size 10 copies at most 9 bytes. The cut drops the end,
    // so the oldest lines survive.
    size_t n = all.size() < static_cast<size_t>(size) - 1 ? all.size() : static_cast<size_t>(size) - 1;
    std::memcpy(text, all.data(), n);
    text[n] = '\0';
  }
  // The full length without the terminator, even when the copy was cut. A caller can ask with a
  // null text first and then provide one byte more.
  return static_cast<int32_t>(all.size());
}

void Model::ClearLog() {
  std::lock_guard<std::mutex> lock(mutex_);
  log_.clear();
  counts_.clear();
}

int32_t Model::CopyCallCounts(char* text, int32_t size) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::string all;
  // The map keeps its shapes sorted, so lines come in text order and not in the order of the
  // calls.
  for (const auto& [shape, count] : counts_) {
    char number[24];
    std::snprintf(number, sizeof number, "%lld", static_cast<long long>(count));
    all += shape + " " + number + "\n";
  }
  if (text != nullptr && size > 0) {
    const size_t n = all.size() < static_cast<size_t>(size) - 1 ? all.size() : static_cast<size_t>(size) - 1;
    std::memcpy(text, all.data(), n);
    text[n] = '\0';
  }
  return static_cast<int32_t>(all.size());
}

int32_t Model::LiveObjects(int32_t kind) {
  std::lock_guard<std::mutex> lock(mutex_);
  int32_t count = 0;
  for (const auto& [handle, object] : objects_) {
    // Callers pass plain numbers, so the order of the enumerators in Kind is part of the
    // interface. A number outside 0 to 2 matches nothing and gives 0.
    if (static_cast<int32_t>(object.kind) == kind) ++count;
  }
  return count;
}

}  // namespace velmo::sim::motion
