/*
 * Answers the commissioning page's requests by calling the drive library and turning the results
 * into HTTP statuses with JSON bodies. lock_ lets one request at a time use the link, while the
 * job slot turns a second transfer away at once instead of letting it queue. Progress has its own
 * lock, so it can be polled while a transfer holds the drive. Requests that set a variable, store,
 * restore or program get a change recorder first and stop before changing the drive when its
 * journal is not ready. The live stream samples between requests and gives way to a running job.
 */
#include "tools/velmo/serve/drive_service.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>
#include <ctime>
#include <utility>

#include "platform/messages.h"
#include "platform/random.h"
#include "velmo/jobs/motor_fields.h"
#include "tools/velmo/flash_state.h"
#include "tools/velmo/serve/drive_sets.h"
#include "tools/velmo/typed_input.h"
#include "velmo.h"
#include "velmo/bulk/progress.h"
#include "velmo/catalogue/catalogue.h"
#include "velmo/image/link_queries.h"
#include "velmo/jobs/fault_history.h"
#include "velmo/jobs/report.h"
#include "velmo_status.h"

namespace velmo::tool::serve {

namespace {

using nlohmann::json;
using Lock = std::unique_lock<std::timed_mutex>;

constexpr int32_t kDriveNode = 0;
// How long a request waits for another one's library calls. A restore over
// a slow line is the longest (some tens of seconds).
constexpr auto kCallWait = std::chrono::seconds(120);

std::string ErrorText(int32_t code) {
  char text[120] = {};  // the library writes up to 120 bytes
  ErrorMessage_Velmo(code, text);
  return text;
}

// The codes a read gets when the drive does not answer at all.
bool IsLinkFailure(int32_t code) {
  // In Drive, Faults, MotorData and ReadyToJournal these codes give a 503 and other failures a
  // 422, so a code left out here would be reported as a refusal by the drive.
  return code == VELMO_NO_RESPONSE || code == VELMO_NO_SUCH_PORT || code == VELMO_OUTPUT_ERROR ||
         code == VELMO_TRANSFER_ERROR || code == VELMO_FIELDBUS_READ_FAILED ||
         code == VELMO_FIELDBUS_WRITE_FAILED;
}

std::string Trimmed(const char* text) {
  std::string s = text != nullptr ? text : "";
  const std::size_t first = s.find_first_not_of(' ');
  const std::size_t last = s.find_last_not_of(' ');
  return first == std::string::npos ? "" : s.substr(first, last - first + 1);
}

// These two are read with GetStringOnline_Velmo instead of as numbers. VarJson therefore gives
// them no range or choices, PutVar handles them ahead of its numeric path, and StreamNames refuses
// them.
bool IsText(const std::string& name) { return name == "SerialNum" || name == "VerLW"; }

// Returns the catalogue's spelling, or an empty string for an unknown name. Handlers must go on
// with the result and not with the typed text, because IsText and PutVar compare names letter for
// letter.
std::string StandardName(const std::string& typed) {
  char text[64] = {};
  if (!GetStdVarName_Velmo(typed.c_str(), text)) return "";
  return text;
}

// A double for JSON, which has no NaN or infinity.
json Number(double v) {
  if (!std::isfinite(v)) return nullptr;
  // Negative zero equals 0 and goes out as plain 0.
  return v == 0 ? 0.0 : v;
}

std::string ChoiceText(const std::string& name, double value) {
  // Rules out fractions, NaN and values beyond int32_t before the cast below; such a value has no
  // choice text.
  if (value != std::trunc(value) || std::fabs(value) > 2147483647.0) return "";
  char text[240] = {};
  if (!GetValStr_Velmo(name.c_str(), static_cast<int32_t>(value), text)) return "";
  return text;
}

json Choices(const std::string& name) {
  json list = json::array();
  // The list ends at the first index without an entry; the bound of 256 ends the loop even if the
  // library keeps answering.
  for (int32_t index = 0; index < 256; ++index) {
    char text[64] = {};  // 60 bytes hold any list entry
    if (!GetIdxStr_Velmo(name.c_str(), index, text)) break;
    int32_t value = 0;
    if (GetIdxVal_Velmo(name.c_str(), index, &value) == 2) break;
    list.push_back({{"value", value}, {"text", std::string(text)}});
  }
  return list;
}

// Membership of a parameter set wins: a dynamic variable that belongs to a set is still "user" or
// "mfg", and "live" is left for those outside the sets.
const char* GroupOf(const catalogue::Descriptor& d, bool dynamic) {
  using F = catalogue::Flag;
  if (d.Has(F::paramSet)) return d.Has(F::userParam) ? "user" : "mfg";
  return dynamic || d.Has(F::statusVar) ? "live" : "other";
}

}  // namespace

Reply StatusReply(int httpStatus, int32_t code) {
  return {httpStatus, {{"code", code}, {"message", ErrorText(code)}}};
}

// A job's failure: its status and the jobs layer's one line for it (what
// failed, at which variable, on which line of the file).
Reply JobReply(int httpStatus, const jobs::Outcome& o) {
  return {httpStatus, {{"code", o.status}, {"message", jobs::Describe(o)}}};
}

// There is no library status behind these replies, so "code" repeats the HTTP status and the body
// keeps the shape of StatusReply.
Reply MessageReply(int httpStatus, const std::string& message) {
  return {httpStatus, {{"code", httpStatus}, {"message", message}}};
}

// Holds the job slot for one transfer; a second transfer finds it taken.
class DriveService::Job {
 public:
  // The compare-and-exchange makes testing and taking the slot one step, so two requests cannot
  // both claim it. A Job that loses changes nothing, and its destructor does nothing either; the
  // handler has to ask Claimed() and answer 409.
  Job(DriveService& service, std::string name) : service_(service), name_(std::move(name)) {
    bool expected = false;
    claimed_ = service_.jobRunning_.compare_exchange_strong(expected, true);
    if (!claimed_) return;
    service_.Report(name_, 0, 0, "");
    previous_ = bulk::SetTransferProgress([this](int32_t done, int32_t total, std::string_view at) {
      service_.Report(name_, done, total, std::string(at));
    });
  }
  ~Job() {
    if (!claimed_) return;
    // The callback holds this Job's address, so it is replaced before the Job goes away. The slot
    // is released last: earlier, a new Job could install its callback and report its name, only
    // for this one to overwrite both.
    bulk::SetTransferProgress(std::move(previous_));
    service_.Report("", 0, 0, "");
    service_.jobRunning_.store(false);
  }
  Job(const Job&) = delete;
  Job& operator=(const Job&) = delete;
  bool Claimed() const { return claimed_; }

 private:
  DriveService& service_;
  std::string name_;
  bool claimed_ = false;
  bulk::ProgressFn previous_;
};

// Either callback may be empty; Drive and Program test them before calling.
DriveService::DriveService(std::function<bool()> reconnect, std::function<void()> beforeProgramming)
    : reconnect_(std::move(reconnect)), beforeProgramming_(std::move(beforeProgramming)) {}

void DriveService::Report(const std::string& job, int32_t done, int32_t total,
                          const std::string& name) {
  std::lock_guard<std::mutex> hold(progressLock_);
  // The serial rises with each report, so a reader can tell a new report from the last one even
  // when the other fields are equal. An empty job name means that no transfer runs.
  ++progress_.serial;
  progress_.job = job;
  progress_.done = done;
  progress_.total = total;
  progress_.name = name;
}

// Returns a copy and needs progressLock_ alone, so it answers while a transfer holds lock_ for
// many seconds.
JobProgress DriveService::Progress() const {
  std::lock_guard<std::mutex> hold(progressLock_);
  return progress_;
}

jobs::ChangeRecorder DriveService::Recorder(const std::string& command) {
  // Without a journal factory the recorder is switched off, which ReadyToJournal lets through at
  // once, so handlers need no separate case for it.
  if (!journal_) return jobs::ChangeRecorder(jobs::JournalSettings{false, ""}, command);
  return journal_(command);
}

// Call it with lock_ held and before the first write, since it may read the drive's serial number.
// On false, *failure is the complete reply to return, and nothing has been changed on the drive.
bool DriveService::ReadyToJournal(jobs::ChangeRecorder& recorder, Reply* failure) {
  if (!recorder.Enabled()) return true;
  std::string why;
  if (!recorder.Ready(&why)) {
    *failure = MessageReply(500, why);
    return false;
  }
  std::string serial;
  const int32_t status = recorder.Serial(&serial);
  if (status != 1) {
    if (IsLinkFailure(status)) linkUp_.store(false);
    *failure = StatusReply(IsLinkFailure(status) ? 503 : 422, status);
    failure->body["message"] = "reading the drive's serial number for the change journal: " +
                               failure->body["message"].get<std::string>();
    return false;
  }
  return true;
}

// Declares the lock in the handler's own scope, so the drive is held until the handler returns. It
// contains a return of a Reply and therefore fits only functions with that result; Backup and
// Sample, which return bool, take the lock by hand.
#define VELMO_HOLD_DRIVE(lock)                                         \
  Lock lock(lock_, std::defer_lock);                                   \
  if (!lock.try_lock_for(kCallWait)) return MessageReply(503, "the drive is busy")

// --- the drive header --------------------------------------------------------

Reply DriveService::Drive() {
  VELMO_HOLD_DRIVE(hold);
  int32_t model = 0;
  int32_t status = GetModelOnline_Velmo(&model);
  // Reconnecting is tried once, and only when the drive did not answer; a drive that refuses the
  // read has a working link. The second model read then decides the reply.
  if (status != 1 && IsLinkFailure(status) && reconnect_ && reconnect_()) {
    status = GetModelOnline_Velmo(&model);
  }
  if (status != 1) {
    if (IsLinkFailure(status)) linkUp_.store(false);
    Reply r = StatusReply(IsLinkFailure(status) ? 503 : 422, status);
    r.body["link"] = !IsLinkFailure(status);
    return r;
  }
  // From here the reply is a 200 whatever the later reads give. Edition, logic version, serial
  // number and firmware become null when their read fails, while the operating mode, control mode
  // and fault keys are left out.
  linkUp_.store(true);
  json out;
  out["link"] = true;
  out["model"] = model;
  out["modelText"] = ChoiceText("Model", model);
  double value = 0;
  out["edition"] = nullptr;
  int32_t type = 0;
  if (GetDriveType_Velmo(&type) == 1) out["edition"] = type == 2 ? "fieldbus" : "analog";
  out["logic"] = GetVariableOnline_Velmo("LogicVer", &value) == 1 ? Number(value) : json(nullptr);
  // Every text read becomes the library's firmware text: the serial number
  // first, the firmware version last.
  auto text = [](const char* name) -> json {
    char t[25] = {};
    return GetStringOnline_Velmo(name, "", t) == 1 ? json(std::string(t)) : json(nullptr);
  };
  out["serial"] = text("SerialNum");
  out["firmware"] = text("VerLW");
  if (GetVariableOnline_Velmo("OpMode", &value) == 1) {
    out["opMode"] = Number(value);
    out["opModeText"] = ChoiceText("OpMode", value);
  }
  int32_t mode = 0;
  if (GetModeOnline_GUI_Velmo(&mode) == 1) {
    static constexpr std::array<const char*, 3> kModes = {"torque", "velocity", "position"};
    // The range test guards the array index: mode 1 gives "velocity", while 3 or a negative number
    // gives "unknown".
    out["controlMode"] = mode >= 0 && mode <= 2 ? kModes[static_cast<std::size_t>(mode)] : "unknown";
  }
  // The conversions take position as velocity: leave the online mode so.
  GetModeOnline_Velmo(&mode);
  if (GetVariableOnline_Velmo("FaultCode", &value) == 1) {
    out["fault"] = Number(value);
    out["faultText"] = ChoiceText("FaultCode", value);
  }
  return {200, out};
}

// --- variables ---------------------------------------------------------------

json DriveService::VarJson(const std::string& name) {
  // The caller holds lock_ and passes the catalogue's spelling. Keys get neutral values before the
  // calls that may fill them, so the page finds the same shape for each variable. A failed read
  // still returns the object, with a null value and an "error" beside it.
  json v;
  v["name"] = name;
  const catalogue::Descriptor* d = catalogue::Cat().FindVar(name);
  v["description"] = d != nullptr && d->description != nullptr ? d->description : "";
  int32_t kind = 0;
  const bool dynamic = GetParamStaticOrDynamic_Velmo(name.c_str(), &kind) == 1 && kind == 1;
  v["dynamic"] = dynamic;
  v["group"] = d != nullptr ? GroupOf(*d, dynamic) : "other";
  uint8_t flag = 0;
  v["readOnly"] = ReadOnly_Velmo(name.c_str(), &flag) && flag != 0;
  int32_t enabled = 0;
  v["enabled"] = nullptr;
  v["applicable"] = true;
  // The library's answer has three states: 1 is enabled, -1 is not applicable to this drive, and
  // another number is applicable but not enabled. When the call fails, "enabled" stays null and
  // the variable counts as applicable.
  if (GetParamEnabled_Velmo(name.c_str(), kDriveNode, &enabled) == 1) {
    v["enabled"] = enabled == 1;
    v["applicable"] = enabled != -1;
  }
  v["unit"] = "";
  v["text"] = nullptr;
  v["choices"] = json::array();
  v["min"] = nullptr;
  v["max"] = nullptr;
  v["default"] = nullptr;
  if (IsText(name)) {
    char t[25] = {};
    const int32_t status = GetStringOnline_Velmo(name.c_str(), "", t);
    v["value"] = status == 1 ? json(std::string(t)) : json(nullptr);
    v["text"] = v["value"];
    if (status != 1) v["error"] = {{"code", status}, {"message", ErrorText(status)}};
    return v;
  }
  int32_t datatype = 0;
  double lo = 0, hi = 0, def = 0;
  char unit[32] = {};
  // GetProp_Velmo takes no node, so the drive's node is selected first; the enabled and unit
  // lookups are given it as an argument.
  SetNode_Velmo(kDriveNode);
  const int32_t prop = GetProp_Velmo(name.c_str(), &datatype, &lo, &hi, &def, unit);
  if (prop == 1 || prop == 99) {
    v["min"] = Number(lo);
    v["max"] = Number(hi);
    v["default"] = Number(def);
  }
  // The catalogue's unit for the drive's node comes first. GetProp_Velmo's unit is the fallback
  // and is used only for status 1; status 99 supplies the limits and the default but no unit.
  const char* driveUnit = catalogue::UnitFor(name, kDriveNode);
  v["unit"] = Trimmed(driveUnit != nullptr ? driveUnit : (prop == 1 ? unit : ""));
  v["choices"] = Choices(name);
  double value = 0;
  const int32_t status = GetVariableOnline_Velmo(name.c_str(), &value);
  if (status != 1) {
    v["value"] = nullptr;
    v["error"] = {{"code", status}, {"message", ErrorText(status)}};
    if (IsLinkFailure(status)) linkUp_.store(false);
    return v;
  }
  v["value"] = Number(value);
  const std::string choice = ChoiceText(name, value);
  if (!choice.empty()) v["text"] = choice;
  return v;
}

Reply DriveService::Vars() {
  VELMO_HOLD_DRIVE(hold);
  // The values put in m are dropped. The two reads are made so that the library's conversions go
  // by the drive's present model and mode for the list that follows.
  int32_t m = 0;
  GetModelOnline_Velmo(&m);
  GetModeOnline_Velmo(&m);
  json list = json::array();
  // Variable numbers start at 1. A variable that cannot be read stays in the list with its own
  // error and does not end the loop.
  for (int32_t n = 1; n <= GetVarNum_Velmo(); ++n) {
    char name[32] = {};
    if (GetVarName_Velmo(n, name)) list.push_back(VarJson(name));
  }
  return {200, list};
}

Reply DriveService::Var(const std::string& typed) {
  const std::string name = StandardName(typed);
  if (name.empty()) return MessageReply(404, "no variable named " + typed);
  VELMO_HOLD_DRIVE(hold);
  return {200, VarJson(name)};
}

Reply DriveService::PutVar(const std::string& typed, const json& body) {
  const std::string name = StandardName(typed);
  if (name.empty()) return MessageReply(404, "no variable named " + typed);
  // Equal answers mean both keys or neither: {} and {"value": 1, "text": "x"} are refused alike,
  // so exactly one of them is present below.
  if (!body.is_object() || (body.contains("value") == body.contains("text"))) {
    return MessageReply(400, "give {\"value\": number} or {\"text\": choice}");
  }
  VELMO_HOLD_DRIVE(hold);
  if (name == "VerLW") return MessageReply(422, "VerLW is the drive's firmware version; it cannot be set");
  if (name == "SerialNum") {
    if (!body.contains("text") || !body["text"].is_string()) {
      return MessageReply(400, "SerialNum takes {\"text\": ...}");
    }
    const std::string text = body["text"].get<std::string>();
    jobs::ChangeRecorder recorder = Recorder("serve set");
    Reply failure;
    if (!ReadyToJournal(recorder, &failure)) return failure;
    // The journal of the serial number the drive had: its changes until now
    // are there.
    jobs::JournalEntry entry;
    entry.name = name;
    entry.where = "live";
    entry.newValue = text;
    // The old value costs a read over the link, so it is fetched only when it will be journaled.
    // If that read fails, the entry goes without an old value and the change still proceeds.
    if (recorder.Enabled()) {
      char before[25] = {};
      if (GetStringOnline_Velmo(name.c_str(), "", before) == 1) entry.oldValue = before;
    }
    const int32_t status = PutStringOnline_Velmo(name.c_str(), text.c_str());
    if (status != 1) {
      entry.status = status;
      entry.detail = "refused";
    }
    // Recorded before the status is returned, so that a refused write leaves an entry too.
    recorder.Record(entry);
    if (status != 1) return StatusReply(422, status);
    return {200, VarJson(name)};
  }
  double value = 0;
  if (body.contains("value")) {
    if (!body["value"].is_number()) return MessageReply(400, "value must be a number");
    value = body["value"].get<double>();
    if (!std::isfinite(value)) return MessageReply(400, "value must be a finite number");
  } else {
    if (!body["text"].is_string()) return MessageReply(400, "text must be a string");
    const std::string text = body["text"].get<std::string>();
    bool found = false;
    // An entry spelled exactly like the text wins; the looser ChoiceInAnyCase is asked only when
    // the whole list has no such entry.
    for (int32_t index = 0; index < 256 && !found; ++index) {
      char display[64] = {};
      if (!GetIdxStr_Velmo(name.c_str(), index, display)) break;
      if (text == display) {
        int32_t v = 0;
        GetIdxVal_Velmo(name.c_str(), index, &v);
        value = v;
        found = true;
      }
    }
    if (!found) {
      const std::optional<int32_t> any = ChoiceInAnyCase(name, text);
      if (!any) return MessageReply(422, "'" + text + "' is not a choice of " + name);
      value = *any;
    }
  }
  jobs::ChangeRecorder recorder = Recorder("serve set");
  Reply failure;
  if (!ReadyToJournal(recorder, &failure)) return failure;
  // As in Vars, these reads serve the conversions: the value is in engineering units and must be
  // converted for the model and mode the drive has now.
  int32_t m = 0;
  GetModelOnline_Velmo(&m);
  GetModeOnline_Velmo(&m);
  double stored = 0;
  // The recorder is passed along with the write, so this path makes no Record call of its own,
  // unlike the one for SerialNum. The reply then reads the variable again, and the page shows what
  // the drive holds, not what was typed.
  const int32_t status = jobs::SetLiveJournaled(recorder, name, value, &stored);
  if (status != 1) {
    if (IsLinkFailure(status)) linkUp_.store(false);
    return StatusReply(422, status);
  }
  return {200, VarJson(name)};
}

Reply DriveService::StoreUser() {
  // The slot is claimed before the lock. In the other order a second transfer would wait up to
  // kCallWait for the drive, when it can be told at once that another is running.
  Job job(*this, "store");
  if (!job.Claimed()) return MessageReply(409, "another transfer is running");
  VELMO_HOLD_DRIVE(hold);
  jobs::ChangeRecorder recorder = Recorder("serve store");
  Reply failure;
  if (!ReadyToJournal(recorder, &failure)) return failure;
  // StoreLiveUserSet takes no recorder; it is handed over through this scope, which has to stay
  // alive until the call is done.
  jobs::JobJournalScope journal(&recorder);
  const jobs::Outcome o = StoreLiveUserSet();
  if (!o.ok()) return JobReply(422, o);
  return {200, {{"stored", true}}};
}

// --- diagnostics -------------------------------------------------------------

// Newest first; a byte lost on the line fails the read rather than leave an
// entry out.
Reply DriveService::Faults() {
  VELMO_HOLD_DRIVE(hold);
  std::vector<jobs::FaultEntry> entries;
  std::string where;
  const int32_t status = jobs::ReadFaultHistory(&entries, &where);
  if (status != 1) return StatusReply(IsLinkFailure(status) ? 503 : 422, status);
  json list = json::array();
  for (const jobs::FaultEntry& e : entries)
    list.push_back({{"entry", e.entry}, {"code", e.bytes[0]}, {"text", e.text}});
  return {200, list};
}

Reply DriveService::MotorData() {
  VELMO_HOLD_DRIVE(hold);
  // Loads the motor data once; the loop then picks out the fields by name. A field without a value
  // is left out of the list, and the others are still shown.
  const int32_t status = LoadShowData_TQKMDB();
  if (status != 1) return StatusReply(IsLinkFailure(status) ? 503 : 422, status);
  json list = json::array();
  for (const char* name : jobs::kMotorFields) {
    char value[60] = {};  // the library writes up to 47 bytes
    char unit[16] = {};   // and up to 13
    if (GetMotorData_TQKMDB(name, value) != 1) continue;
    GetDataUnit_TQKMDB(name, unit);
    list.push_back({{"name", name}, {"value", Trimmed(value)}, {"unit", Trimmed(unit)}});
  }
  return {200, list};
}

// --- the configuration flash --------------------------------------------------

namespace {

// The library posts its flash progress (step, total) to a window.
constexpr uint32_t kProgressMessage = 0x40E;

std::string ProgramFileName(bool isc) {
  unsigned char bytes[8] = {};
  platform::RandomBytes(bytes, sizeof bytes);
  std::string stem = "velmo-serve-";
  for (unsigned char b : bytes) {
    static constexpr char kHex[] = "0123456789abcdef";
    // Each byte becomes two hex digits, high half first: 0xA7 gives "a7", so the eight bytes add
    // 16 characters to the name.
    stem += kHex[b >> 4];
    stem += kHex[b & 15];
  }
  std::error_code error;
  return (std::filesystem::temp_directory_path(error) / (stem + (isc ? ".isc" : ".i00"))).string();
}

}  // namespace

Reply DriveService::Program(const std::string& fileText, bool isc, bool verify) {
  const std::string jobName = verify ? "verify" : "program";
  Job job(*this, jobName);
  if (!job.Claimed()) return MessageReply(409, "another transfer is running");
  VELMO_HOLD_DRIVE(hold);
  const std::string path = ProgramFileName(isc);
  {
    // The block closes the stream before the library opens the file by its path.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << fileText;
    if (!out) return MessageReply(500, "cannot write a temporary file");
  }
  // A verify changes nothing: only programming is journaled.
  jobs::ChangeRecorder recorder =
      verify ? jobs::ChangeRecorder(jobs::JournalSettings{false, ""}, "serve verify")
             : Recorder("serve program");
  Reply refused;
  // This return comes before the removal at the end of the function, so the temporary copy is
  // deleted here.
  if (!ReadyToJournal(recorder, &refused)) {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    return refused;
  }
  // Runs before the state is read and the worker starts, so whatever the callback attaches is in
  // place for both.
  if (beforeProgramming_) beforeProgramming_();
  // What the drive reads as now, to tell after a failed run whether it was
  // left enabled or with registers changed.
  const DriveStateBefore before = ReadDriveStateBefore();
  // The transfer runs on a worker while this thread owns the progress window
  // and turns its messages into the job's progress.
  const platform::WindowHandle window =
      platform::RegisterWindow([this, &jobName](uint32_t message, uintptr_t step, intptr_t total) {
        // Other messages, and a total that is not positive, carry no usable progress. Steps count
        // from 0 and are shown from 1: step 4 of 10 is reported as 5 of 10.
        if (message != kProgressMessage || total <= 0) return;
        Report(jobName, static_cast<int32_t>(step) + 1, static_cast<int32_t>(total), "");
      });
  std::atomic<bool> done{false};
  int32_t status = 0;
  // The library call lasts for the whole run, so it cannot share the thread that pumps the
  // messages. The worker uses the link under the lock this thread holds, and this thread makes no
  // library call of its own until the join. It also reads status only after the join.
  std::thread worker([&] {
    const int32_t operation = verify ? 1 : 0;
    status = isc ? HandleISCFile_Velmo(path.c_str(), operation, static_cast<int64_t>(window))
                 : HandleI00File_Velmo(path.c_str(), operation, static_cast<int64_t>(window));
    done = true;
  });
  // Drains the waiting messages, then sleeps briefly; without the sleep the loop would keep a
  // processor busy for the whole run.
  while (!done) {
    while (platform::PumpOneMessage()) {
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  worker.join();
  // Progress posted after the loop's last pass is still queued, so it is delivered before the
  // window goes away.
  while (platform::PumpOneMessage()) {
  }
  platform::UnregisterWindow(window);
  std::vector<std::string> state;
  // Read back only after a failure, while lock_ is still held, so no other request can alter the
  // drive between the run and this check.
  if (status != 1) state = DriveStateAfterFailure(before);
  std::string warnings;
  for (const std::string& w : state) warnings += (warnings.empty() ? "" : " ") + w;
  // The journal entry includes the file's SHA-256, so this has to come before the copy is removed.
  // For a verify the recorder is off and nothing is written.
  JournalFlash(recorder, "flash", path, status, warnings,
               std::string("a file from the page (") + (isc ? ".isc" : ".i00") + ")");
  std::error_code error;
  std::filesystem::remove(path, error);
  if (status != 1) {
    // The drive's state goes with the failure: the page shows it beside the
    // message.
    Reply failed = StatusReply(422, status);
    failed.body["driveState"] = state;
    return failed;
  }
  return {200, {{verify ? "verified" : "programmed", true}}};
}

Reply DriveService::Reset() {
  // Claims no job slot, so a reset asked for during a transfer waits for the lock and is answered
  // 503 if the transfer outlasts kCallWait.
  VELMO_HOLD_DRIVE(hold);
  const int32_t status = Reset_Drive();
  if (status != 1) return StatusReply(422, status);
  return {200, {{"reset", true}}};
}

// --- sets --------------------------------------------------------------------

bool DriveService::Backup(std::string* file, std::string* fileName, Reply* failure) {
  // Returns bool because success yields a file and not a JSON body. On false only *failure is
  // meant for the caller.
  Job job(*this, "backup");
  if (!job.Claimed()) {
    *failure = MessageReply(409, "another transfer is running");
    return false;
  }
  Lock hold(lock_, std::defer_lock);
  if (!hold.try_lock_for(kCallWait)) {
    *failure = MessageReply(503, "the drive is busy");
    return false;
  }
  std::string serial;
  const jobs::Outcome o = BackupUserSet(file, &serial);
  if (!o.ok()) {
    *failure = JobReply(422, o);
    return false;
  }
  std::string safe;
  // The serial number is text from the drive and becomes part of a file name, so only ASCII
  // letters, digits, '-' and '_' are kept: "AB 12/3" gives "AB123". If nothing is left, the name
  // starts with "drive".
  for (char c : serial) {
    const bool plain = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                       c == '-' || c == '_';
    if (plain) safe += c;
  }
  char date[16] = {};
  const std::time_t now = std::time(nullptr);
  std::tm local{};
#if defined(_WIN32)
  // The two platforms' functions take their arguments in opposite order.
  localtime_s(&local, &now);
#else
  localtime_r(&now, &local);
#endif
  std::strftime(date, sizeof date, "%Y-%m-%d", &local);
  *fileName = (safe.empty() ? std::string("drive") : safe) + "_" + date + ".txt";
  return true;
}

Reply DriveService::Diff(const std::string& fileText) {
  // The slot is claimed although nothing is journaled or stored here: the job then has progress to
  // show, and Sample stands aside while it runs.
  Job job(*this, "diff");
  if (!job.Claimed()) return MessageReply(409, "another transfer is running");
  VELMO_HOLD_DRIVE(hold);
  std::vector<SetDifference> rows;
  const jobs::Outcome o = DiffWithDrive(fileText, &rows);
  if (!o.ok()) return JobReply(422, o);
  json list = json::array();
  for (const SetDifference& d : rows) {
    list.push_back({{"name", d.name}, {"file", d.file}, {"drive", d.drive}, {"unit", d.unit}});
  }
  return {200, list};
}

Reply DriveService::Restore(const std::string& fileText, const std::vector<std::string>& only) {
  // The chosen names are resolved before the slot or the lock is taken, so one unknown name
  // refuses the whole request with the drive unchanged.
  std::vector<std::string> names;
  for (const std::string& typed : only) {
    const std::string name = StandardName(typed);
    if (name.empty()) return MessageReply(400, "no variable named " + typed);
    names.push_back(name);
  }
  Job job(*this, "restore");
  if (!job.Claimed()) return MessageReply(409, "another transfer is running");
  VELMO_HOLD_DRIVE(hold);
  jobs::ChangeRecorder recorder = Recorder("serve restore");
  Reply failure;
  if (!ReadyToJournal(recorder, &failure)) return failure;
  // Both scopes have to outlive RestoreToDrive, which gets neither as an argument. With three
  // names chosen, the source reads "a file from the page (3 chosen)".
  jobs::JobJournalScope journal(&recorder);
  // The page hands the file's text, not its name.
  jobs::JournalSourceScope source(names.empty() ? "a file from the page"
                                                : "a file from the page (" +
                                                      std::to_string(names.size()) + " chosen)");
  std::vector<SetDifference> changed;
  const jobs::Outcome o = RestoreToDrive(fileText, names, &changed);
  if (!o.ok()) return JobReply(422, o);
  json list = json::array();
  for (const SetDifference& d : changed) {
    list.push_back({{"name", d.name}, {"file", d.file}, {"drive", d.drive}, {"unit", d.unit}});
  }
  return {200, {{"restored", true}, {"changed", list}, {"warnings", o.warnings}}};
}

// --- the live stream ---------------------------------------------------------

bool DriveService::StreamNames(const std::vector<std::string>& typed,
                               std::vector<std::string>* names, Reply* failure) {
  // Names keep their order and duplicates stay, so position i here is position i in the values
  // Sample returns. On failure *names may already hold the names before the bad one.
  for (const std::string& t : typed) {
    const std::string name = StandardName(t);
    if (name.empty()) {
      *failure = MessageReply(400, "no variable named " + t);
      return false;
    }
    if (IsText(name)) {
      *failure = MessageReply(400, name + " is a text, not a number to plot");
      return false;
    }
    names->push_back(name);
  }
  return true;
}

bool DriveService::Sample(const std::vector<std::string>& names, std::chrono::milliseconds wait,
                          std::vector<double>* values, bool* linkLost) {
  *linkLost = false;
  // Tested before the lock so that the stream skips its turn at once during a transfer. False with
  // *linkLost unset means busy, not broken, and *values is then left as it was.
  if (jobRunning_.load()) return false;
  Lock hold(lock_, std::defer_lock);
  if (!hold.try_lock_for(wait)) return false;
  values->clear();
  for (const std::string& name : names) {
    double v = 0;
    const int32_t status = GetVariableOnline_Velmo(name.c_str(), &v);
    if (status != 1) {
      if (IsLinkFailure(status)) {
        linkUp_.store(false);
        *linkLost = true;
        return false;
      }
      // A variable the drive refuses becomes NaN instead of being dropped, which would shift the
      // values after it onto the wrong names.
      v = std::nan("");
    }
    values->push_back(v);
  }
  // Reached when no read failed for want of an answer, so this also clears an earlier loss of the
  // link.
  linkUp_.store(true);
  return true;
}

#undef VELMO_HOLD_DRIVE

}  // namespace velmo::tool::serve
