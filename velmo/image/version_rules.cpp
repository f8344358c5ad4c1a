/*
 * Ties the version table's test to values read from a drive. A VersionFilter takes the drive's
 * logic version and firmware text once; Keep then finds each name's row and passes it on with
 * them. VersionSupports adds a NodeSlots, through which the rules can ask for settings that depend
 * on the node.
 */
#include "velmo/image/version_rules.h"

#include "velmo/image/drive_reads.h"
#include "velmo/online/online_access.h"
#include "velmo/online/register_map.h"
#include "velmo/state/node_state.h"

namespace velmo::catalogue {

namespace {

// A node's settings as the register map holds them.
class NodeSlots final : public NodeSettings {
 public:
  explicit NodeSlots(int32_t node) : node_(node) {}
  bool FilterType(int32_t* value) const override {
    return online::ReadSlot("FilterType", node_, value) == 1;
  }
  bool FbType(int32_t* value) const override {
    if (node_ == 0) return online::ReadLiveRaw("FbType", value) == 1;
    return online::ReadSlot("FbType", node_, value) == 1;
  }

 private:
  int32_t node_;
};

// LogicVer as the register map reads it from the drive; 0 when it fails.
int32_t DriveLogicVersion() {
  int32_t logic = 0;
  return ReadDriveLogicVersionRaw(&logic) ? logic : 0;
}

}  // namespace

bool VersionSupports(std::size_t row, std::string_view firmwareText, int32_t logicVersion,
                     int32_t node) {
  if (node < 0 || node >= state::kNodeCount) {
    return VersionSupportsWith(row, firmwareText, logicVersion, nullptr);
  }
  const NodeSlots slots(node);
  return VersionSupportsWith(row, firmwareText, logicVersion, &slots);
}

std::string DriveFirmwareText(int32_t driveLogic) {
  if (driveLogic <= 2) return {};
  // A failed LogicVer read arrives here as 0, so it also ends with an empty text and no further
  // read.
  const std::string& kept = state::Nodes().firmwareVersionText;
  if (kept.empty()) {
    std::string read;
    online::GetStringOnline("VerLW", &read);  // keeps the text it read
  }
  // kept is a reference into the shared node state, so it shows the text stored by the read above,
  // although the local copy is dropped.
  return kept;
}

VersionFilter FilterByVersion(int32_t node) { return VersionFilter::ForNode(node); }

VersionFilter VersionFilter::ForNode(int32_t node) {
  VersionFilter f;
  if (node != 0) return f;
  f = ForDrive();
  f.node_ = 0;
  return f;
}

VersionFilter VersionFilter::ForDrive() {
  VersionFilter f;
  f.keepAll_ = false;
  f.logic_ = DriveLogicVersion();
  f.text_ = DriveFirmwareText(f.logic_);
  f.node_ = kNoNode;
  return f;
}

bool VersionFilter::Keep(std::string_view name) const {
  if (keepAll_) return true;
  std::optional<std::size_t> row = FindVersionRow(name);
  return row && VersionSupports(*row, text_, logic_, node_);
}

DescriptorFilter VersionFilter::AsDescriptorFilter() const {
  // The lambda holds its own copy of the filter, so it stays usable after this object is gone.
  return [filter = *this](const Descriptor& d) { return d.name != nullptr && filter.Keep(d.name); };
}

}  // namespace velmo::catalogue
