// Terminal queries through the console API: a handle is a terminal when it
// is a console, whose mode can then be read.
#include <windows.h>

#include "platform/terminal.h"

namespace velmo::platform {

namespace {

HANDLE Handle(StdStream stream) {
  return GetStdHandle(stream == StdStream::output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
}

}  // namespace

bool IsTerminal(StdStream stream) {
  const HANDLE handle = Handle(stream);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return false;
  if (GetFileType(handle) != FILE_TYPE_CHAR) return false;
  DWORD mode = 0;
  return GetConsoleMode(handle, &mode) != 0;
}

bool EnableScreenControl(StdStream stream) {
  if (!IsTerminal(stream)) return false;
  const HANDLE handle = Handle(stream);
  DWORD mode = 0;
  if (GetConsoleMode(handle, &mode) == 0) return false;
  if (SetConsoleMode(handle, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) == 0) return false;
  SetConsoleOutputCP(CP_UTF8);
  return true;
}

int TerminalColumns(StdStream stream) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!IsTerminal(stream) || GetConsoleScreenBufferInfo(Handle(stream), &info) == 0) return 0;
  return info.srWindow.Right - info.srWindow.Left + 1;
}

}  // namespace velmo::platform
