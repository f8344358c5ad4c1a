// Child processes through CreateProcess, their output into inheritable file
// handles.

#include <windows.h>

#include "platform/process.h"

namespace velmo::platform {

namespace {

// Converts UTF-8 to UTF-16 in two passes, the first only asking for the length. With a source
// length of -1 the count includes the terminating null, so the result is cut by one: "ab" gives n
// = 3 and a string of 2. A failed length query gives an empty string.
std::wstring Wide(const std::string& text) {
  if (text.empty()) return std::wstring();
  const int n = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
  if (n <= 0) return std::wstring();
  std::wstring wide(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, wide.data(), n);
  wide.resize(static_cast<size_t>(n - 1));
  return wide;
}

// One argument quoted as the C runtime splits a command line.
std::wstring Quoted(const std::wstring& arg) {
  std::wstring out = L"\"";
  size_t slashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++slashes;
      continue;
    }
    // Backslashes act as escapes only in front of a quote, so a run is held back until the next
    // character is known. Two before a quote become five, two before another character stay two.
    out.append(c == L'"' ? slashes * 2 + 1 : slashes, L'\\');
    slashes = 0;
    out += c;
  }
  // A run at the end stands before the closing quote and would escape it if it were not doubled.
  out.append(slashes * 2, L'\\');
  return out + L"\"";
}

// With write false the path is ignored and NUL is opened, an input that ends at once. A file to be
// written is created or emptied.
HANDLE Inheritable(const std::string& path, bool write) {
  SECURITY_ATTRIBUTES security{sizeof security, nullptr, TRUE};
  const std::wstring wide = write ? Wide(path) : std::wstring(L"NUL");
  return CreateFileW(wide.c_str(), write ? GENERIC_WRITE : GENERIC_READ,
                     FILE_SHARE_READ | FILE_SHARE_WRITE, &security,
                     write ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

std::string OwnProgramPath() {
  wchar_t path[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  // A path that does not fit is cut off and reported as the full buffer size, so that case counts
  // as a failure too.
  if (n == 0 || n >= MAX_PATH) return "";
  const int size = WideCharToMultiByte(CP_UTF8, 0, path, static_cast<int>(n), nullptr, 0, nullptr,
                                       nullptr);
  std::string out(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, path, static_cast<int>(n), out.data(), size, nullptr, nullptr);
  return out;
}

ChildProcess::~ChildProcess() { Kill(); }

bool ChildProcess::Start(const std::string& program, const std::vector<std::string>& args,
                         const std::string& outFile, const std::string& errFile) {
  // One child at a time: running_ stays set until Wait sees the exit or Kill is called, even when
  // the child has already ended.
  if (running_) return false;
  std::wstring command = Quoted(Wide(program));
  for (const std::string& arg : args) command += L" " + Quoted(Wide(arg));
  HANDLE in = Inheritable("", false);
  HANDLE out = Inheritable(outFile, true);
  HANDLE err = Inheritable(errFile, true);
  bool started = false;
  if (in != INVALID_HANDLE_VALUE && out != INVALID_HANDLE_VALUE && err != INVALID_HANDLE_VALUE) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in;
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION info{};
    const std::wstring path = Wide(program);
    // CreateProcessW may write into the command line, so it gets the string's mutable buffer.
    started = CreateProcessW(path.c_str(), command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                             nullptr, &startup, &info) != 0;
    if (started) {
      CloseHandle(info.hThread);
      id_ = reinterpret_cast<intptr_t>(info.hProcess);
    }
  }
  // The child has inherited its own handles, so these are closed whether or not it started.
  for (HANDLE h : {in, out, err}) {
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
  running_ = started;
  status_ = -1;
  return started;
}

// False means the time ran out or the wait failed; the handle is kept and Wait can be called
// again. Once the exit has been seen, later calls return the stored status at once.
bool ChildProcess::Wait(uint32_t waitMs, int* status) {
  if (running_) {
    HANDLE process = reinterpret_cast<HANDLE>(id_);
    if (WaitForSingleObject(process, waitMs) != WAIT_OBJECT_0) return false;
    DWORD code = 0;
    status_ = GetExitCodeProcess(process, &code) != 0 ? static_cast<int>(code) : -1;
    CloseHandle(process);
    running_ = false;
  }
  if (status != nullptr) *status = status_;
  return true;
}

void ChildProcess::Kill() {
  if (!running_) return;
  HANDLE process = reinterpret_cast<HANDLE>(id_);
  TerminateProcess(process, 1);
  // Termination is asynchronous, so up to five seconds are allowed for the process to be gone.
  WaitForSingleObject(process, 5000);
  CloseHandle(process);
  running_ = false;
  status_ = -1;
}

}  // namespace velmo::platform
