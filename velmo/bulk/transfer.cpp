#include "velmo/bulk/transfer.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "commvelmo.h"
#include "velmo/bulk/progress.h"
#include "velmo/image/version_rules.h"
#include "velmo/image/offline_image.h"
#include "velmo/image/online_model.h"
#include "velmo/online/online_access.h"
#include "velmo/online/register_map.h"
#include "velmo/state/node_state.h"
#include "velmo/status/status_codes.h"

namespace velmo::bulk {

namespace {

namespace st = velmo::status;
using catalogue::Descriptor;
using catalogue::Flag;

constexpr int32_t kLinkFieldbus = 2;
constexpr int32_t kEraseBusy = 2;

int32_t Walked(const Selection& selection) {
  return st::kInnerSuccess + static_cast<int32_t>(selection.size());
}

int32_t Total(const Selection& selection) { return static_cast<int32_t>(selection.size()); }

// A write loop's result as a set operation returns it. A failure of the
// node's state in the re-encoding (80000 + c) comes with its context already.
int32_t WriteResult(int32_t context, int32_t loop) {
  if (loop >= st::kInnerSuccess && st::ContextOf(loop) > 1) return loop;
  return st::WithContext(context, loop);
}

// The drive's LogicVer in engineering units (the eligibility test).
int32_t ReadDriveLogic(double* logic) { return online::ReadVariableOnline("LogicVer", logic); }

bool Eligible(const Descriptor& d, double driveLogic) { return d.minLogicVersion <= driveLogic; }

// Steps 1 and 2 of both read loops: model and control mode of the drive
// become node n's (ReadModelOnline also sets node 0's and the online model).
int32_t TakeModelAndMode(int32_t node) {
  state::NodeRecord& record = *state::Nodes().At(node);
  int32_t model = 0;
  int32_t c = state::ReadModelOnline(&model);
  if (c != st::kSuccess) return c;
  record.model = model;
  int32_t mode = 0;
  c = state::ReadModeOnline(state::ModeRule::kOnline, &mode);
  if (c != st::kSuccess) return c;
  record.controlMode = mode;
  return st::kSuccess;
}

int32_t NodeIndex(int32_t node) { return node >= 1 && node < state::kNodeCount ? node : 0; }

// What the write loops take as the drive's logic version: LogicVer read as a
// raw integer; when that read fails, the integer part of the engineering
// reading that decides eligibility.
struct DriveVersions {
  double logic = 0;           // engineering LogicVer
  int32_t logicInt = 0;       // for the re-encoding and the version rules
  std::string firmwareText;   // empty below logic version 3
};

// For the live write (forLiveWrite) the online model is refreshed between the
// two LogicVer reads (its status does not stop the write), and the firmware
// text its version rules need is made sure of; the EEPROM write applies no
// version rules.
int32_t ReadDriveVersions(bool forLiveWrite, DriveVersions* v) {
  int32_t raw = 0;
  const bool rawRead = online::ReadLiveRaw("LogicVer", &raw) == st::kSuccess;
  if (forLiveWrite) {
    int32_t model = 0;
    state::ReadModelOnline(&model);
  }
  const int32_t c = ReadDriveLogic(&v->logic);
  if (c != st::kSuccess) return c;
  v->logicInt = rawRead ? raw
                        : static_cast<int32_t>(std::trunc(std::clamp(v->logic, -1.0e9, 1.0e9)));
  if (forLiveWrite) v->firmwareText = catalogue::DriveFirmwareText(v->logicInt);
  return st::kSuccess;
}

template <typename Load>
int32_t ReadLoop(const Selection& selection, int32_t node, Load load) {
  double logic = 0;
  int32_t c = ReadDriveLogic(&logic);
  if (c != st::kSuccess) return c;
  const int32_t total = Total(selection);
  for (int32_t i = 0; i < total; ++i) {
    const Descriptor& d = *selection[static_cast<std::size_t>(i)];
    ReportProgress(i, total, d.name);
    if (!Eligible(d, logic)) continue;
    c = load(d.name, node);
    if (c != st::kSuccess) return c;
  }
  ReportProgress(total, total, {});
  return Walked(selection);
}

// One variable's transfer with the node's slot re-encoded for the drive's
// logic version. Afterwards the node's own encoding is undone, and the slot
// and the node's logic version are put back exactly as they were: the
// re-encoding there and back is not exact for every value (a value the
// drive's version cannot hold fails its range test on the way there), and a
// transfer that fails must not leave the image changed either.
// An offline node's DeadBand that the drive's register cannot hold (a wider
// register's value for a 5-bit drive) is not sent in the node's encoding,
// which the drive would read as another dead time: its refusal stops the set.
template <typename Transfer>
int32_t InDriveEncoding(const char* name, int32_t node, int32_t nodeVersion, int32_t driveVersion,
                        Transfer transfer, int32_t* restoreStatus) {
  online::RegEntry* entry = online::FindRegEntry(name);
  state::NodeRecord& record = *state::Nodes().At(node);
  const int32_t savedVersion = record.logicVersion;
  const int32_t savedWidth = record.deadBandWidth;
  const int32_t savedSlot = entry != nullptr ? entry->slots[static_cast<std::size_t>(node)] : 0;
  const int32_t converted = state::ConvertForLogic(name, node, nodeVersion, driveVersion);
  const bool refused = converted != st::kSuccess && node != 0 && std::string_view(name) == "DeadBand";
  const int32_t c = refused ? converted : transfer(name, node);
  *restoreStatus = refused ? st::kSuccess
                           : state::RestoreAfterLogic(name, node, nodeVersion, driveVersion);
  if (entry != nullptr) entry->slots[static_cast<std::size_t>(node)] = savedSlot;
  record.logicVersion = savedVersion;
  record.deadBandWidth = savedWidth;
  return c;
}

bool IsTqkMotorParameter(const Descriptor& d) {
  return d.Has(Flag::tqkSelectable) || d.Has(Flag::tqkSelector);
}

}  // namespace

int32_t LiveReadLoop(const Selection& selection, int32_t node) {
  node = NodeIndex(node);
  int32_t c = TakeModelAndMode(node);
  if (c != st::kSuccess) return c;
  int32_t s21 = 0;
  c = online::ReadLiveRaw("SetupS2-1", &s21);
  if (c != st::kSuccess) return c;
  state::Nodes().At(node)->switchS21 = s21;
  return ReadLoop(selection, node, online::LoadSlotFromDrive);
}

int32_t NvReadLoop(const Selection& selection, int32_t node) {
  node = NodeIndex(node);
  const int32_t c = TakeModelAndMode(node);
  if (c != st::kSuccess) return c;
  return ReadLoop(selection, node, online::LoadSlotFromNV);
}

int32_t LiveWriteLoop(const Selection& selection, int32_t node) {
  node = NodeIndex(node);
  const int32_t nodeVersion = state::Nodes().At(node)->logicVersion;
  DriveVersions drive;
  int32_t c = ReadDriveVersions(true, &drive);
  if (c != st::kSuccess) return c;

  int32_t written = 0;
  const int32_t total = Total(selection);
  for (int32_t i = 0; i < total; ++i) {
    const Descriptor& d = *selection[static_cast<std::size_t>(i)];
    ReportProgress(i, total, d.name);
    if (!Eligible(d, drive.logic)) continue;
    const std::optional<std::size_t> row = catalogue::FindVersionRow(d.name);
    if (!row) continue;
    if (!catalogue::VersionSupports(*row, drive.firmwareText, drive.logicInt, catalogue::kNoNode)) {
      continue;
    }
    int32_t restored = st::kSuccess;
    c = InDriveEncoding(d.name, node, nodeVersion, drive.logicInt, online::StoreSlotToDrive,
                        &restored);
    // A motor parameter the drive may take from the feedback device need not
    // read back as written.
    if (c != st::kSuccess && !(c == st::kTransferError && IsTqkMotorParameter(d))) return c;
    ++written;
  }
  ReportProgress(total, total, {});
  return st::kInnerSuccess + written;
}

int32_t NvWriteLoop(const Selection& selection, int32_t node) {
  node = NodeIndex(node);
  const int32_t nodeVersion = state::Nodes().At(node)->logicVersion;
  DriveVersions drive;
  int32_t c = ReadDriveVersions(false, &drive);
  if (c != st::kSuccess) return c;

  int32_t restored = st::kSuccess;
  const int32_t total = Total(selection);
  for (int32_t i = 0; i < total; ++i) {
    const Descriptor& d = *selection[static_cast<std::size_t>(i)];
    ReportProgress(i, total, d.name);
    if (!Eligible(d, drive.logic)) continue;
    c = InDriveEncoding(d.name, node, nodeVersion, drive.logicInt, online::StoreSlotToNV,
                        &restored);
    if (c != st::kSuccess) return c;
  }
  ReportProgress(total, total, {});
  return restored == st::kSuccess ? Walked(selection) : restored;
}

int32_t HighestUsedCell() {
  int32_t highest = -1;
  for (const online::RegEntry& e : online::Map().Entries()) {
    if (e.cell < 0 || e.cell == 255) continue;
    const int32_t top = e.convCode == online::kCodeBiQuad ? e.cell + 3 : e.cell;
    highest = std::max(highest, top);
  }
  return highest;
}

int32_t EraseUnusedNV() {
  const int32_t first = HighestUsedCell() + 1;
  const int32_t total = std::max(0, kLastErasableCell - first + 1);
  for (int32_t cell = first; cell <= kLastErasableCell; ++cell) {
    ReportProgress(cell - first, total, "EEPROM cell " + std::to_string(cell));
    int32_t answer = NVEraseUnit(cell);
    if (answer == kEraseBusy) answer = NVEraseUnit(cell);
    if (answer != st::kSuccess) return answer;
  }
  ReportProgress(total, total, {});
  return st::kSuccess;
}

Selection ReadSelection(ParamSet set) {
  const catalogue::Catalogue& cat = catalogue::Cat();
  return set == ParamSet::kUser ? cat.AllDriveParams() : cat.MfgDriveParams();
}

Selection WriteSelection(ParamSet set) {
  const catalogue::Catalogue& cat = catalogue::Cat();
  if (set == ParamSet::kMfg) return cat.MfgDriveParams();
  return GetCommType() == kLinkFieldbus ? cat.UserDriveParamsForFieldbus() : cat.UserDriveParams();
}

int32_t ReadFromDrive(ParamSet set) {
  int32_t model = 0;
  const int32_t c = state::ReadModelOnline(&model);
  if (c != st::kSuccess) return st::WithContext(st::kContextModeOrModel, c);
  return st::WithContext(st::kContextLoadFromFpga,
                         LiveReadLoop(ReadSelection(set), state::Nodes().currentNode));
}

int32_t WriteToDrive(ParamSet set) {
  return WriteResult(st::kContextSendToFpga,
                     LiveWriteLoop(WriteSelection(set), state::Nodes().currentNode));
}

int32_t ReadFromNV(ParamSet set) {
  return st::WithContext(st::kContextLoadFromEeprom,
                         NvReadLoop(ReadSelection(set), state::Nodes().currentNode));
}

int32_t NvWriteResult(int32_t loop) { return WriteResult(st::kContextSendToEeprom, loop); }

int32_t WriteToNV(ParamSet set) {
  return NvWriteResult(NvWriteLoop(WriteSelection(set), state::Nodes().currentNode));
}

}  // namespace velmo::bulk
