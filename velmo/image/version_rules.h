// Version support on a node: the version table's test with the node's
// settings read from its image (or from the drive for node 0), and the filter
// the user parameter set passes through.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "velmo/catalogue/catalogue.h"
#include "velmo/catalogue/version_support.h"

namespace velmo::catalogue {

// VersionSupportsWith for a node (0 to 6; any other node turns the
// node-dependent rules off): FilterType comes from the node's image, FbType
// from the drive for node 0 and from the image otherwise.
bool VersionSupports(std::size_t row, std::string_view firmwareText, int32_t logicVersion,
                     int32_t node);

// The firmware text of the drive on the link, as the version rules need it:
// empty below logic version 3; from 3 on the text kept from the last VerLW
// read, which is read from the drive (once, and kept) when none is kept.
// Empty when it cannot be read: then the rules of logic version 3 and above
// let nothing through.
std::string DriveFirmwareText(int32_t driveLogic);

class VersionFilter;
// The filter of the user parameter set for a node (VersionFilter::ForNode).
VersionFilter FilterByVersion(int32_t node);

// The filter the user parameter set passes through. Made for a node, it reads
// the drive's LogicVer once (node 0) and then tests each candidate name.
class VersionFilter {
 public:
  // Node 0: the drive's LogicVer and, above 2, its firmware text
  // (DriveFirmwareText); the node-dependent rules for node 0. Nodes 1 to 6
  // keep every candidate.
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
