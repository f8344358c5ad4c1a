// Tool seam: tools/velmo reads the descriptors (vars, var) through Cat().
// The variable catalogue: the fixed table of drive variables with its
// upper-case name index, lookups by name and number, and the selections the
// whole-set transfers and parameter files walk.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "velmo/catalogue/descriptor.h"
#include "velmo/catalogue/descriptor_table.h"

namespace velmo::catalogue {

// The name in upper case, byte by byte, as the C locale converts letters.
std::string UpperKey(std::string_view name);

using Selection = std::vector<const Descriptor*>;
using DescriptorFilter = std::function<bool(const Descriptor&)>;

class Catalogue {
 public:
  // Entries including the end marker, and variables without it.
  static constexpr std::int32_t kEntryCount = static_cast<std::int32_t>(kDescriptorTableSize);
  static constexpr std::int32_t kVariableCount = kEntryCount - 1;
  // DataTypeOf's answer for an unknown name.
  static constexpr std::int32_t kUnknownDatatype = 9;

  Catalogue();
  Catalogue(const Catalogue&) = delete;
  Catalogue& operator=(const Catalogue&) = delete;

  std::int32_t EntryCount() const { return kEntryCount; }
  std::int32_t VariableCount() const { return kVariableCount; }

  // The descriptor of a name in any letter case, or nullptr.
  const Descriptor* FindVar(std::string_view name) const;
  // The descriptor's datatype, or 9 when the name is unknown.
  std::int32_t DataTypeOf(std::string_view name) const;
  // Variable number 1 to 159 (catalogue order), or nullptr.
  const Descriptor* ByNumber(std::int32_t number) const;
  // The variable number of a descriptor of this catalogue, 0 for the end
  // marker or a descriptor from elsewhere.
  std::int32_t NumberOf(const Descriptor& d) const;
  // The 159 variables in catalogue order (end marker excluded).
  std::span<const Descriptor> Variables() const { return {entries_.data(), kVariableCount}; }
  // The end marker (entry 160).
  const Descriptor& EndMarker() const { return entries_[kVariableCount]; }

  // The two run-time rewrites. SetDatatype accepts only ILmtMinus and
  // ILmtPlus, SetReadOnly only Command (names in any case); both return
  // false and change nothing for any other name. The value stays until it is
  // rewritten again.
  bool SetDatatype(std::string_view name, std::int32_t datatype);
  bool SetReadOnly(std::string_view name, bool readOnly);

  // Selections, in catalogue order.
  // paramSet and driveTransfer.
  Selection AllDriveParams() const;
  // paramSet, standard, userParam and driveTransfer.
  Selection UserDriveParams() const;
  // The user drive parameters that are also written over the fieldbus.
  Selection UserDriveParamsForFieldbus() const;
  // paramSet, not userParam, driveTransfer.
  Selection MfgDriveParams() const;
  // paramSet, not userParam, nonVolatile.
  Selection MfgNvParams() const;
  // paramSet, standard, userParam and nonVolatile, then kept only where
  // `keep` says so (the caller's version filter); an empty `keep` keeps all.
  Selection UserNvParams(const DescriptorFilter& keep = {}) const;
  // Any predicate over the variables.
  Selection Select(const DescriptorFilter& match) const;

 private:
  Descriptor* FindMutable(std::string_view name);

  // The library's working copy of the constant table: the only entries that
  // ever differ from it are the two run-time rewrites.
  std::array<Descriptor, kDescriptorTableSize> entries_;
  std::unordered_map<std::string, const Descriptor*> index_;
};

// The library's catalogue (one per process, see velmo/library.cpp).
Catalogue& Cat();

}  // namespace velmo::catalogue
