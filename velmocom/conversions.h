// Conversions between automation strings (BSTR, UTF-16) and the single-byte
// texts of Velmo in the system's ANSI code page.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <cstddef>
#include <string>

namespace velmocom {

// The failure of the last system call as an HRESULT (facility Win32).
HRESULT LastErrorResult();

// A BSTR argument as a NUL-terminated ANSI text; a null string is "".
class AnsiText {
 public:
  // S_OK, E_OUTOFMEMORY or the conversion's system error.
  HRESULT Assign(BSTR text);
  const char* c_str() const { return text_.c_str(); }

 private:
  std::string text_;
};

// A character area owned by a method, cleared before Velmo fills it.
template <std::size_t Size>
struct TextArea {
  static constexpr std::size_t kSize = Size;
  char text[Size] = {};
};

// A new BSTR of the text in area (at most size bytes, up to its first NUL);
// *out is null on failure.
HRESULT ToBstr(const char* area, std::size_t size, BSTR* out);

template <std::size_t Size>
HRESULT ToBstr(const TextArea<Size>& area, BSTR* out) {
  return ToBstr(area.text, Size, out);
}

}  // namespace velmocom
