// Version support: whether a drive with a given logic version and firmware
// version text has a variable, by the version table alone.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "velmo/catalogue/catalogue.h"

namespace velmo::catalogue {

// No node: turns the node-dependent rules off.
inline constexpr int32_t kNoNode = -1;

// The row position of a name, compared exactly; none when it has no row.
std::optional<std::size_t> FindVersionRow(std::string_view name);

// The version column for a logic version and firmware text: 0 below logic
// version 3, 1 to 14 for a known firmware, none for a text shorter than four
// characters (supports nothing), kUnknownFirmware for an unknown firmware
// (supports everything).
inline constexpr int kUnknownFirmware = -1;
std::optional<int> VersionColumn(std::string_view firmwareText, int32_t logicVersion);

// The settings of one node that the node-dependent rules look at, asked for
// only when a rule needs them. Each answers false when it cannot be read.
class NodeSettings {
 public:
  virtual bool FilterType(int32_t* value) const = 0;
  virtual bool FbType(int32_t* value) const = 0;

 protected:
  ~NodeSettings() = default;
};

// The support test of a row. On the "4.0" column and with a node (settings
// not null) the BiQuad coefficients follow that node's FilterType and
// FBDivisor its FbType; on the "105." and "106." columns the coefficients
// need logic version 3.
bool VersionSupportsWith(std::size_t row, std::string_view firmwareText, int32_t logicVersion,
                         const NodeSettings* node);

}  // namespace velmo::catalogue
