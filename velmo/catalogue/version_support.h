// Version support: whether a drive with a given logic version and firmware
// version text has a variable.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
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

// The support test of a row. On the "4.0" column and with a node (0 to 6) the
// BiQuad coefficients follow that node's FilterType and FBDivisor its FbType;
// on the "105." and "106." columns the coefficients need logic version 3.
bool VersionSupports(std::size_t row, std::string_view firmwareText, int32_t logicVersion,
                     int32_t node);

class VersionFilter;
// The filter of the user parameter set for a node (VersionFilter::ForNode).
VersionFilter FilterByVersion(int32_t node);

// The filter the user parameter set passes through. Made for a node, it reads
// the drive's LogicVer once (node 0) and then tests each candidate name.
class VersionFilter {
 public:
  // Node 0: the drive's LogicVer and, above 2, the stored firmware text; the
  // node-dependent rules for node 0. Nodes 1 to 6 keep every candidate.
  static VersionFilter ForNode(int32_t node);
  // The drive's values without a node, whatever node is current.
  static VersionFilter ForDrive();

  bool Keep(std::string_view name) const;
  // The same test for the catalogue's selections.
  DescriptorFilter AsDescriptorFilter() const;

 private:
  bool keepAll_ = true;
  std::string text_;
  int32_t logic_ = 0;
  int32_t node_ = kNoNode;
};

}  // namespace velmo::catalogue
