// The texts of status messages: one per base code, one suffix per context.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace velmo::status {

struct BaseText {
  std::int32_t base;
  const char* text;
};

// How a context shows the item of its code.
enum class ItemShown : std::uint8_t {
  none,      // not at all
  variable,  // " at variable--NAME", the item being a variable number
  fileLine,  // " at No.%d variable", the item being a file line number
};

struct ContextText {
  std::int32_t context;
  const char* suffix;
  ItemShown item;
};

inline constexpr std::size_t kBaseTextCount = 39;
inline constexpr std::size_t kContextTextCount = 10;

extern const std::array<BaseText, kBaseTextCount> kBaseTexts;
extern const std::array<ContextText, kContextTextCount> kContextTexts;

// The text any base without one of its own reads.
inline constexpr const char* kSystemError = "System Error";

}  // namespace velmo::status
