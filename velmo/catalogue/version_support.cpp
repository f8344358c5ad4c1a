/*
 * Decides whether a drive has a variable by turning its logic version and firmware text into a
 * table column and reading that cell of the variable's row. FindVersionRow supplies the row and
 * VersionColumn the column. VersionSupportsWith joins them, but lets a few rules for the BQ names
 * and FBDivisor answer ahead of the table. No state is kept between calls.
 */
#include "velmo/catalogue/version_support.h"

#include <array>
#include <utility>

#include "velmo/catalogue/version_table.h"

namespace velmo::catalogue {

namespace {

constexpr std::size_t kRowCount = std::size(tables::kVersionSupport);

// Column of each firmware text compared whole (revision letter dropped), in
// the order they are compared.
constexpr std::array<std::pair<std::string_view, int>, 8> kWholeTexts = {{
    {"2.0", 1}, {"2.1", 2}, {"3.0", 5}, {"S1.0", 3}, {"S2.0", 4}, {"3.1", 6}, {"3.2", 7},
    {"4.0", 8},
}};
// Column of each firmware family, by its first four characters.
constexpr std::array<std::pair<std::string_view, int>, 6> kFamilies = {{
    {"100.", 12}, {"102.", 9}, {"103.", 13}, {"104.", 14}, {"105.", 10}, {"106.", 11},
}};

constexpr int kColumn40 = 8;
constexpr int kColumn105 = 10;
constexpr int kColumn106 = 11;

constexpr int32_t kFilterBiQuad = 2;
constexpr int32_t kFbTypeBissC = 13;
constexpr int32_t kFbTypeEnDat22 = 12;

bool IsBiQuadCoefficient(std::string_view name) { return name.starts_with("BQ"); }

}  // namespace

std::optional<std::size_t> FindVersionRow(std::string_view name) {
  for (std::size_t i = 0; i < kRowCount; ++i) {
    if (name == tables::kVersionSupport[i].name) return i;
  }
  return std::nullopt;
}

std::optional<int> VersionColumn(std::string_view firmwareText, int32_t logicVersion) {
  if (logicVersion < 3) return 0;
  if (firmwareText.size() < 4) return std::nullopt;
  // Firmware texts end in a one-character revision letter.
  std::string_view release = firmwareText.substr(0, firmwareText.size() - 1);
  // Exact matches are tried first: "3.1a" is cut to "3.1" and gives column 6, while "105.2a"
  // matches none of these and reaches the family prefix "105.", column 10.
  for (const auto& [text, column] : kWholeTexts) {
    if (release == text) return column;
  }
  for (const auto& [prefix, column] : kFamilies) {
    if (release.starts_with(prefix)) return column;
  }
  return kUnknownFirmware;
}

bool VersionSupportsWith(std::size_t row, std::string_view firmwareText, int32_t logicVersion,
                         const NodeSettings* node) {
  if (row >= kRowCount) return false;
  const VersionRow& r = tables::kVersionSupport[row];
  std::optional<int> column = VersionColumn(firmwareText, logicVersion);
  if (!column) return false;
  // Has to come before the table lookup, because -1 cast to an index would lie far outside the
  // row.
  if (*column == kUnknownFirmware) return true;
  std::string_view name = r.name;
  if (*column == kColumn40 && node != nullptr) {
    if (IsBiQuadCoefficient(name)) {
      int32_t filter = 0;
      // A setting that cannot be read counts as unsupported; the table cell is not consulted.
      return node->FilterType(&filter) && filter == kFilterBiQuad;
    }
    if (name == "FBDivisor") {
      int32_t fbType = 0;
      return node->FbType(&fbType) && (fbType == kFbTypeBissC || fbType == kFbTypeEnDat22);
    }
  }
  // Logic versions below 3 already got column 0, so this refuses those above 3; at exactly 3 the
  // table cell decides.
  if ((*column == kColumn105 || *column == kColumn106) && IsBiQuadCoefficient(name) &&
      logicVersion != 3) {
    return false;
  }
  return r.supported[static_cast<std::size_t>(*column)] != 0;
}

}  // namespace velmo::catalogue
