// Helpers of the automation server's clients under test: the server file,
// child processes with their output (regsvr32, reg, cscript), a COM
// apartment, owned strings and interface references.
#pragma once

#include <windows.h>
#include <ole2.h>
#include <oleauto.h>

#include <gtest/gtest.h>

#include <string>

#include "VelmoCom.h"

namespace velmocom::testing {

// A path of the build (a Unix path under Wine) as a Windows path.
inline std::wstring WindowsPath(const char* path) {
  std::wstring text;
  if (path[0] == '/') text = L"Z:";
  for (const char* c = path; *c; ++c) text += *c == '/' ? L'\\' : static_cast<wchar_t>(*c);
  return text;
}

inline std::wstring ServerPath() { return WindowsPath(VELMOCOM_DLL); }

struct ProcessResult {
  bool started = false;
  bool finished = false;
  DWORD exit_code = 0;
  std::string output;  // standard output and error together
};

// Runs a command line and collects its output; a child that has not ended
// after timeout_ms is ended and reported unfinished.
inline ProcessResult RunProcess(const std::wstring& command, DWORD timeout_ms = 120000) {
  ProcessResult result;
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  if (!CreatePipe(&read_end, &write_end, &inherit, 0)) return result;
  SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = write_end;
  startup.hStdError = write_end;
  PROCESS_INFORMATION process{};
  std::wstring line = command;
  result.started = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                                  nullptr, &startup, &process) != 0;
  CloseHandle(write_end);
  if (!result.started) {
    CloseHandle(read_end);
    return result;
  }
  const ULONGLONG deadline = GetTickCount64() + timeout_ms;
  auto drain = [&] {
    DWORD available = 0;
    while (PeekNamedPipe(read_end, nullptr, 0, nullptr, &available, nullptr) && available > 0) {
      char buffer[4096];
      DWORD got = 0;
      if (!ReadFile(read_end, buffer, available < sizeof(buffer) ? available : sizeof(buffer), &got, nullptr) ||
          got == 0) {
        break;
      }
      result.output.append(buffer, got);
    }
  };
  for (;;) {
    drain();
    if (WaitForSingleObject(process.hProcess, 20) == WAIT_OBJECT_0) {
      result.finished = true;
      break;
    }
    if (GetTickCount64() > deadline) {
      TerminateProcess(process.hProcess, 255);
      WaitForSingleObject(process.hProcess, 5000);
      break;
    }
  }
  Sleep(20);
  drain();
  GetExitCodeProcess(process.hProcess, &result.exit_code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  CloseHandle(read_end);
  return result;
}

// regsvr32 on the server, silently (no message box), registering or not.
inline ProcessResult Regsvr32(bool unregister) {
  return RunProcess(std::wstring(L"regsvr32.exe /s ") + (unregister ? L"/u " : L"") + L"\"" + ServerPath() + L"\"");
}

// An owned automation string.
class Bstr {
 public:
  Bstr() = default;
  explicit Bstr(const wchar_t* text) : text_(SysAllocString(text)) {}
  ~Bstr() { SysFreeString(text_); }
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;
  operator BSTR() const { return text_; }
  // For an output argument: the old text is freed.
  BSTR* Out() {
    SysFreeString(text_);
    text_ = nullptr;
    return &text_;
  }
  bool IsNull() const { return text_ == nullptr; }
  std::wstring Text() const { return text_ ? std::wstring(text_, SysStringLen(text_)) : std::wstring(); }

 private:
  BSTR text_ = nullptr;
};

// An owned interface reference.
template <typename T>
class Ref {
 public:
  Ref() = default;
  ~Ref() { Reset(); }
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;
  Ref(Ref&& other) noexcept : p_(other.p_) { other.p_ = nullptr; }
  T* operator->() const { return p_; }
  T* get() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  T** Out() {
    Reset();
    return &p_;
  }
  void** OutVoid() { return reinterpret_cast<void**>(Out()); }
  void Reset() {
    if (p_) p_->Release();
    p_ = nullptr;
  }

 private:
  T* p_ = nullptr;
};

// A single-threaded apartment for the test's thread.
class Apartment {
 public:
  Apartment() : hr_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
  ~Apartment() {
    if (SUCCEEDED(hr_)) CoUninitialize();
  }
  Apartment(const Apartment&) = delete;
  Apartment& operator=(const Apartment&) = delete;
  HRESULT Result() const { return hr_; }

 private:
  HRESULT hr_;
};

// Creates an object by ProgID and asks it for riid.
inline HRESULT CreateByProgId(const wchar_t* prog_id, REFIID riid, void** object) {
  CLSID clsid{};
  const HRESULT hr = CLSIDFromProgID(prog_id, &clsid);
  if (FAILED(hr)) return hr;
  return CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, riid, object);
}

// Suites whose tests use the registered server: registered with regsvr32
// before the first test, unregistered after the last.
class RegisteredServer : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const ProcessResult done = Regsvr32(false);
    ASSERT_TRUE(done.finished) << done.output;
    ASSERT_EQ(done.exit_code, 0u) << done.output;
  }
  static void TearDownTestSuite() { Regsvr32(true); }

  void SetUp() override { ASSERT_HRESULT_SUCCEEDED(apartment_.Result()); }

  // The COM port that the test set-up maps to a virtual drive, or 0.
  static int DriveComPort() {
    char text[16] = {};
    const DWORD n = GetEnvironmentVariableA("VELMO_WINE_DRIVE_COM", text, sizeof(text));
    return n > 0 && n < sizeof(text) ? atoi(text) : 0;
  }

  Apartment apartment_;
};

}  // namespace velmocom::testing
