/*
 * Turns BSTRs into ANSI texts and back by calling the Windows converter twice: once for the size,
 * once to fill a buffer of that size, with any other count treated as a failure. Both directions
 * cut the text at its first NUL and report through LastErrorResult, which must run before another
 * system call replaces the thread's last error.
 */
#include "conversions.h"

#include <climits>
#include <cstring>
#include <new>

namespace velmocom {

HRESULT LastErrorResult() {
  const DWORD error = GetLastError();
  if (error == ERROR_NOT_ENOUGH_MEMORY || error == ERROR_OUTOFMEMORY) return E_OUTOFMEMORY;
  // HRESULT_FROM_WIN32(0) would be S_OK, so a failure without an error code becomes E_FAIL.
  return error == 0 ? E_FAIL : HRESULT_FROM_WIN32(error);
}

HRESULT AnsiText::Assign(BSTR text) {
  text_.clear();
  const UINT length = SysStringLen(text);
  if (length == 0) return S_OK;
  if (length > INT_MAX) return E_OUTOFMEMORY;
  const int wide = static_cast<int>(length);
  const int bytes = WideCharToMultiByte(CP_ACP, 0, text, wide, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return LastErrorResult();
  try {
    text_.resize(static_cast<std::size_t>(bytes));
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  if (WideCharToMultiByte(CP_ACP, 0, text, wide, text_.data(), bytes, nullptr, nullptr) != bytes) {
    text_.clear();
    return LastErrorResult();
  }
  // Velmo reads up to the first NUL, as it would of any C text.
  text_.resize(std::strlen(text_.c_str()));
  return S_OK;
}

HRESULT ToBstr(const char* area, std::size_t size, BSTR* out) {
  *out = nullptr;
  // An area filled to its last byte without a NUL is still read only within size.
  const std::size_t length = strnlen(area, size);
  if (length == 0) {
    *out = SysAllocStringLen(L"", 0);
    return *out ? S_OK : E_OUTOFMEMORY;
  }
  const int bytes = static_cast<int>(length);
  const int wide = MultiByteToWideChar(CP_ACP, 0, area, bytes, nullptr, 0);
  if (wide <= 0) return LastErrorResult();
  BSTR text = SysAllocStringLen(nullptr, static_cast<UINT>(wide));
  if (!text) return E_OUTOFMEMORY;
  if (MultiByteToWideChar(CP_ACP, 0, area, bytes, text, wide) != wide) {
    // Taken before SysFreeString, which could change the last error.
    const HRESULT failure = LastErrorResult();
    SysFreeString(text);
    return failure;
  }
  *out = text;
  return S_OK;
}

}  // namespace velmocom
