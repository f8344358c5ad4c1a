/*
 * Copies the constant descriptor table into a working array and answers lookups and selections
 * from it. Names are folded to upper case both when the index is built and when it is queried, so
 * letter case never matters. Index and selections hold pointers into that one array, so a run-time
 * rewrite of a datatype or flag shows through pointers handed out earlier.
 */
#include "velmo/catalogue/catalogue.h"

namespace velmo::catalogue {

std::string UpperKey(std::string_view name) {
  std::string key(name);
  for (char& c : key) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return key;
}

// The index stores addresses of elements of entries_, so the array must be filled first and never
// move. If two names fold to the same key, the later entry wins.
Catalogue::Catalogue() : entries_(kDescriptorTable) {
  index_.reserve(entries_.size());
  for (const Descriptor& d : entries_) {
    if (d.IsEndMarker()) continue;
    index_[UpperKey(d.name)] = &d;
  }
}

const Descriptor* Catalogue::FindVar(std::string_view name) const {
  auto it = index_.find(UpperKey(name));
  return it == index_.end() ? nullptr : it->second;
}

std::int32_t Catalogue::DataTypeOf(std::string_view name) const {
  const Descriptor* d = FindVar(name);
  return d == nullptr ? kUnknownDatatype : d->datatype;
}

// Numbers are one-based: 1 gives entries_[0] and kVariableCount the last variable, so the end
// marker behind it is out of reach.
const Descriptor* Catalogue::ByNumber(std::int32_t number) const {
  if (number < 1 || number > kVariableCount) return nullptr;
  return &entries_[static_cast<std::size_t>(number - 1)];
}

std::int32_t Catalogue::NumberOf(const Descriptor& d) const {
  // Compare addresses one by one: pointer arithmetic on a descriptor from
  // elsewhere would be undefined.
  for (std::size_t i = 0; i < static_cast<std::size_t>(kVariableCount); ++i) {
    if (&entries_[i] == &d) return static_cast<std::int32_t>(i + 1);
  }
  return 0;
}

Descriptor* Catalogue::FindMutable(std::string_view name) {
  const Descriptor* d = FindVar(name);
  if (d == nullptr) return nullptr;
  // Turns the read-only pointer into an array index to reach the same element writable, without
  // casting const away.
  return &entries_[static_cast<std::size_t>(d - entries_.data())];
}

bool Catalogue::SetDatatype(std::string_view name, std::int32_t datatype) {
  const std::string key = UpperKey(name);
  if (key != "ILMTMINUS" && key != "ILMTPLUS") return false;
  Descriptor* d = FindMutable(key);
  if (d == nullptr) return false;
  d->datatype = datatype;
  return true;
}

bool Catalogue::SetReadOnly(std::string_view name, bool readOnly) {
  if (UpperKey(name) != "COMMAND") return false;
  Descriptor* d = FindMutable(name);
  if (d == nullptr) return false;
  d->flags[static_cast<std::size_t>(Flag::readOnly)] = readOnly ? 1 : 0;
  return true;
}

// Membership is decided at the time of the call; a later flag rewrite does not alter a list
// already returned.
Selection Catalogue::Select(const DescriptorFilter& match) const {
  Selection out;
  for (const Descriptor& d : Variables()) {
    if (match(d)) out.push_back(&d);
  }
  return out;
}

Selection Catalogue::AllDriveParams() const {
  return Select([](const Descriptor& d) { return d.Has(Flag::paramSet) && d.Has(Flag::driveTransfer); });
}

Selection Catalogue::UserDriveParams() const {
  return Select([](const Descriptor& d) {
    return d.Has(Flag::paramSet) && d.Has(Flag::standard) && d.Has(Flag::userParam) &&
           d.Has(Flag::driveTransfer);
  });
}

Selection Catalogue::UserDriveParamsForFieldbus() const {
  return Select([](const Descriptor& d) {
    return d.Has(Flag::paramSet) && d.Has(Flag::standard) && d.Has(Flag::userParam) &&
           d.Has(Flag::driveTransfer) && d.Has(Flag::fieldbusWrite);
  });
}

// The standard flag is not asked for here, so a userParam variable without it falls in neither the
// user nor this selection.
Selection Catalogue::MfgDriveParams() const {
  return Select([](const Descriptor& d) {
    return d.Has(Flag::paramSet) && !d.Has(Flag::userParam) && d.Has(Flag::driveTransfer);
  });
}

Selection Catalogue::MfgNvParams() const {
  return Select([](const Descriptor& d) {
    return d.Has(Flag::paramSet) && !d.Has(Flag::userParam) && d.Has(Flag::nonVolatile);
  });
}

Selection Catalogue::UserNvParams(const DescriptorFilter& keep) const {
  return Select([&keep](const Descriptor& d) {
    // An empty std::function throws when called, hence the test before keep(d).
    return d.Has(Flag::paramSet) && d.Has(Flag::standard) && d.Has(Flag::userParam) &&
           d.Has(Flag::nonVolatile) && (!keep || keep(d));
  });
}

}  // namespace velmo::catalogue
