// A fresh drive of every model, logic version and edition held against the
// libraries' register layouts: every variable the drive's logic version has
// decodes, from its registers and from its EEPROM cells, to a raw value within
// its limits, and every cell carries the tag of the register it belongs to.
// The drive model itself never uses these layouts; this test only checks that
// the two sides describe the same drive.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/drive.h"
#include "velmo/catalogue/catalogue.h"
#include "velmo/online/register_map.h"

namespace velmo::sim {
namespace {

using velmo::online::RegEntry;

struct Identity {
  int model;
  int logic;
  Edition edition;
};

std::string Describe(const Identity& id) {
  return "model " + std::to_string(id.model) + ", logic " + std::to_string(id.logic) +
         (id.edition == Edition::Analog ? ", analog" : ", fieldbus");
}

// The layout a drive of that logic version and firmware 3.2B uses: current
// limits as 2-bit codes of register 13 below logic version 3, DeadBand 6 bits
// wide (first firmware byte 3).
RegEntry LayoutFor(RegEntry entry, int logic) {
  const std::string name(entry.name);
  if (logic < 3 && (name == "ILmtPlus" || name == "ILmtMinus")) {
    entry.reg = 13;
    entry.cell = 12;
    entry.highBit = name == "ILmtPlus" ? 3 : 1;
    entry.bitWidth = 2;
    entry.convCode = 1;
    entry.minOther = entry.minTorque = 0;
    entry.maxOther = entry.maxTorque = 3;
  }
  if (name == "DeadBand") {
    entry.highBit = 5;
    entry.bitWidth = 6;
    entry.maxOther = entry.maxTorque = 63;
  }
  return entry;
}

bool WithinLimits(const RegEntry& e, int32_t raw) {
  const std::string name(e.name);
  // All-ones upper limits: any value but 0 (FBDivisor) or any value at all.
  if (name == "FBDivisor") return raw != 0;
  if (name == "EnDatPPR") return true;
  auto in = [&](int32_t lower, int32_t upper) {
    if (e.convCode == velmo::online::kCodeReversedLimits) return raw == 0 || (upper <= raw && raw <= lower);
    return lower <= raw && raw <= upper;
  };
  return in(e.minOther, e.maxOther) || in(e.minTorque, e.maxTorque);
}

std::vector<Identity> AllIdentities() {
  std::vector<Identity> all;
  for (int model : {14, 15, 26, 27, 28, 29, 30, 31}) {
    for (int logic = 2; logic <= 4; ++logic) {
      for (Edition edition : {Edition::Analog, Edition::Fieldbus}) all.push_back({model, logic, edition});
    }
  }
  return all;
}

TEST(FactoryLayout, EveryVariableDecodesWithinItsLimitsFromRegistersAndCells) {
  const velmo::catalogue::Catalogue catalogue;
  velmo::online::RegisterMap map;
  for (const Identity& id : AllIdentities()) {
    DriveConfig config;
    config.model = id.model;
    config.logic = id.logic;
    config.edition = id.edition;
    Drive drive(config);
    for (const RegEntry& tableEntry : map.Entries()) {
      const std::string name(tableEntry.name);
      const velmo::catalogue::Descriptor* d = catalogue.FindVar(name);
      if (d != nullptr && d->minLogicVersion > id.logic) continue;  // the drive has no such variable
      // Model's limits (0 to 7) do not cover the model codes; the identity
      // tests check register 4.
      if (name == "Model") continue;
      const RegEntry e = LayoutFor(tableEntry, id.logic);
      const int32_t span = velmo::online::ByteSpan(e);
      if (span == 0 || e.convCode == velmo::online::kCodeBiQuad) continue;
      std::vector<uint8_t> bytes(static_cast<size_t>(span));
      int32_t raw = 0;
      if (e.reg >= 0 && e.reg < 127) {
        for (int32_t k = 0; k < span; ++k) bytes[static_cast<size_t>(k)] = drive.Reg(e.reg - k);
        ASSERT_EQ(velmo::online::DecodeRaw(e, bytes, &raw), 1);
        EXPECT_TRUE(WithinLimits(e, raw)) << Describe(id) << ": " << name << " reads raw " << raw
                                          << " from register " << e.reg;
      }
      if (e.cell < 0) continue;
      for (int32_t k = 0; k < span; ++k) {
        const EepromCell cell = drive.Cell(e.cell - k);
        bytes[static_cast<size_t>(k)] = cell.data;
        // Register 127 stands for values read straight from their cells.
        if (e.reg >= 0 && e.reg < 127) {
          EXPECT_EQ(cell.tag, e.reg - k) << Describe(id) << ": " << name << " cell " << e.cell - k;
        }
      }
      ASSERT_EQ(velmo::online::DecodeRaw(e, bytes, &raw), 1);
      EXPECT_TRUE(WithinLimits(e, raw)) << Describe(id) << ": " << name << " holds raw " << raw << " in cell "
                                        << e.cell;
    }
  }
}

TEST(FactoryLayout, CoefficientCellsSelectAndFillEveryCoefficient) {
  velmo::online::RegisterMap map;
  for (int logic : {3, 4}) {
    DriveConfig config;
    config.logic = logic;
    Drive drive(config);
    for (const RegEntry& e : map.Entries()) {
      if (e.convCode != velmo::online::kCodeBiQuad) continue;
      const std::string name(e.name);
      const int index = e.reg;
      const std::array<EepromCell, 4> expected{{{static_cast<uint8_t>(index), 42},
                                                {static_cast<uint8_t>(e.slots[0] & 0xFF), 108},
                                                {static_cast<uint8_t>(index + 1), 42},
                                                {static_cast<uint8_t>(e.slots[0] >> 8), 108}}};
      for (int k = 0; k < 4; ++k) {
        const EepromCell cell = drive.Cell(e.cell + k);
        EXPECT_EQ(cell.tag, expected[static_cast<size_t>(k)].tag) << name << " cell " << e.cell + k;
        EXPECT_EQ(cell.data, expected[static_cast<size_t>(k)].data) << name << " cell " << e.cell + k;
      }
      // Power-up loaded the same value into the coefficient memory.
      EXPECT_EQ(drive.Coefficient(index) | (drive.Coefficient(index + 1) << 8), e.slots[0]) << name;
    }
  }
}

}  // namespace
}  // namespace velmo::sim
