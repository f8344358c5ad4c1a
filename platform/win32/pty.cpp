// Windows has no pseudo-terminals: the virtual drive is served in-process or
// through a null-modem pair there. Termination requests come from the console.

#include <windows.h>

#include <atomic>

#include "platform/pty.h"

namespace velmo::platform {

namespace {

std::atomic<bool> g_terminate{false};

BOOL WINAPI OnConsoleControl(DWORD) {
  g_terminate = true;
  return TRUE;
}

}  // namespace

std::unique_ptr<PseudoTerminal> OpenPseudoTerminal() { return nullptr; }

void CatchTerminationSignals() { SetConsoleCtrlHandler(OnConsoleControl, TRUE); }

bool TerminationRequested() { return g_terminate.load(); }

void WaitForTerminationSignal() {
  while (!g_terminate.load()) Sleep(50);
}

}  // namespace velmo::platform
