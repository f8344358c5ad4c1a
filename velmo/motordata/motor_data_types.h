// Row types of the motor data tables.
#pragma once

#include <cstdint>

namespace velmo::motordata {

// A named field of the motor data block.
struct MdbField {
  const char* name;
  int32_t address;  // first byte; for a compact float the exponent (mantissa below it)
  int32_t kind;     // display kind: 1, 2, 3, 11, 101, 201
  const char* unit;
};

// A calibration parameter kept in the feedback device's EEPROM.
struct CalibParam {
  const char* name;
  int32_t id;       // id code in bits 15-9 of its words
  int32_t word;     // EEPROM word address (kind 2: the high word; the low one is below)
  int32_t kind;     // 1: one word, 8-bit value; 2: two words, 10-bit value
  int32_t maximum;  // values run from 0 to this
};

}  // namespace velmo::motordata
