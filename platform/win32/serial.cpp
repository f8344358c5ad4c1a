// Serial port on a Windows communications device.

#include <windows.h>

#include <cstdio>

#include "platform/clock.h"
#include "platform/platform_state.h"
#include "platform/serial.h"

namespace velmo::platform {

namespace {

// The line as Apply wants it, in the device control block.
void Describe(DCB* dcb, const SerialSettings& s) {
  dcb->BaudRate = s.baud;
  dcb->ByteSize = 8;
  dcb->Parity = ODDPARITY;
  dcb->StopBits = ONESTOPBIT;
  dcb->fBinary = TRUE;
  dcb->fParity = TRUE;
  dcb->fOutxCtsFlow = FALSE;
  dcb->fOutxDsrFlow = FALSE;
  dcb->fDtrControl = DTR_CONTROL_DISABLE;
  dcb->fDsrSensitivity = FALSE;
  dcb->fTXContinueOnXoff = TRUE;
  dcb->fOutX = FALSE;
  dcb->fInX = FALSE;
  dcb->fErrorChar = FALSE;
  dcb->fNull = FALSE;
  dcb->fRtsControl = RTS_CONTROL_DISABLE;
  dcb->fAbortOnError = FALSE;
  dcb->XonLim = s.xonLimit;
  dcb->XoffLim = s.xoffLimit;
  // The driver refuses equal XON and XOFF characters although flow control
  // is off; then the device's own characters stay.
  if (s.xonChar != s.xoffChar) {
    dcb->XonChar = static_cast<char>(s.xonChar);
    dcb->XoffChar = static_cast<char>(s.xoffChar);
  } else if (dcb->XonChar == dcb->XoffChar) {
    dcb->XonChar = 0x11;
    dcb->XoffChar = 0x13;
  }
}

// The rate, framing and flow control as read back. Parity and the DTR and
// RTS lines are left out: a pseudo-terminal behind the device (as under
// Wine) has neither, and reads them back as it pleases.
bool HoldsAllButParity(const DCB& held, const DCB& wanted) {
  return held.BaudRate == wanted.BaudRate && held.ByteSize == wanted.ByteSize && held.StopBits == wanted.StopBits &&
         held.fOutxCtsFlow == wanted.fOutxCtsFlow && held.fOutxDsrFlow == wanted.fOutxDsrFlow &&
         held.fOutX == wanted.fOutX && held.fInX == wanted.fInX;
}

class Win32SerialPort final : public SerialPort {
 public:
  explicit Win32SerialPort(HANDLE h) : h_(h) {}
  ~Win32SerialPort() override { CloseHandle(h_); }
  Win32SerialPort(const Win32SerialPort&) = delete;
  Win32SerialPort& operator=(const Win32SerialPort&) = delete;

  bool Apply(const SerialSettings& settings) override {
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!GetCommState(h_, &dcb)) return false;
    Describe(&dcb, settings);
    if (SetCommState(h_, &dcb)) return true;

    DCB held{};
    held.DCBlength = sizeof held;
    if (!GetCommState(h_, &held)) return false;
    if (HoldsAllButParity(held, dcb)) return true;
    // A device that refused only the parity (a pseudo-terminal under Wine)
    // stops before the flow control settings: ask again without parity.
    DCB retry = dcb;
    retry.Parity = NOPARITY;
    SetCommState(h_, &retry);
    if (!GetCommState(h_, &held)) return false;
    return HoldsAllButParity(held, dcb);
  }

  bool SetTimeouts(const SerialTimeouts& t) override {
    COMMTIMEOUTS ct{};
    ct.ReadIntervalTimeout = t.readIntervalMs;
    ct.ReadTotalTimeoutMultiplier = t.readTotalMultiplierMs;
    ct.ReadTotalTimeoutConstant = t.readTotalConstantMs;
    ct.WriteTotalTimeoutMultiplier = t.writeTotalMultiplierMs;
    ct.WriteTotalTimeoutConstant = t.writeTotalConstantMs;
    return SetCommTimeouts(h_, &ct) != 0;
  }

  bool ClearError(SerialStatus* status) override {
    DWORD errors = 0;
    COMSTAT cs{};
    if (!ClearCommError(h_, &errors, &cs)) return false;
    status->errors = errors;
    status->inQueue = cs.cbInQue;
    status->outQueue = cs.cbOutQue;
    outQueueKnownEmpty_ = cs.cbOutQue == 0;
    return true;
  }

  bool Write(const uint8_t* data, uint32_t size) override {
    // The error-state read just before a request has counted the output
    // queue already (only Write adds to it); ask again only when it has not.
    const bool knownEmpty = outQueueKnownEmpty_;
    outQueueKnownEmpty_ = false;
    if (!knownEmpty) {
      DWORD errors = 0;
      COMSTAT cs{};
      if (ClearCommError(h_, &errors, &cs) && cs.cbOutQue > 0) return false;
    }
    if (size == 0) return true;
    DWORD written = 0;
    return WriteFile(h_, data, size, &written, nullptr) && written == size;
  }

  int ReadByte(uint8_t* byte) override {
    DWORD got = 0;
    if (!ReadFile(h_, byte, 1, &got, nullptr)) return -1;
    return got == 1 ? 1 : 0;
  }

  bool Read(uint8_t* data, uint32_t size, uint32_t* got, uint32_t waitMs) override {
    *got = 0;
    // One read bounded by waitMs; the link's own timeouts are put back after.
    COMMTIMEOUTS saved{};
    if (!GetCommTimeouts(h_, &saved)) return false;
    COMMTIMEOUTS once{};
    once.ReadTotalTimeoutConstant = waitMs;
    if (waitMs == 0) once.ReadIntervalTimeout = MAXDWORD;  // take what is there
    once.WriteTotalTimeoutMultiplier = saved.WriteTotalTimeoutMultiplier;
    once.WriteTotalTimeoutConstant = saved.WriteTotalTimeoutConstant;
    if (!SetCommTimeouts(h_, &once)) return false;
    DWORD n = 0;
    BOOL ok = ReadFile(h_, data, size, &n, nullptr);
    SetCommTimeouts(h_, &saved);
    if (!ok) return false;
    *got = n;
    return true;
  }

  bool FlushOutput() override { return FlushFileBuffers(h_) != 0; }

 private:
  HANDLE h_;
  bool outQueueKnownEmpty_ = false;  // ClearError saw it empty, nothing written since
};

}  // namespace

std::string SerialDeviceName(int32_t portNumber) {
  if (portNumber < 1) return {};
  char name[32];
  std::snprintf(name, sizeof name, "\\\\.\\COM%d", static_cast<int>(portNumber));
  return name;
}

std::unique_ptr<SerialPort> OpenSystemSerialPort(int32_t portNumber, SerialOpenFailure* why) {
  SerialOpenFailure unasked = SerialOpenFailure::kNone;
  if (why == nullptr) why = &unasked;
  std::string name = SerialDeviceName(portNumber);
  *why = SerialOpenFailure::kNoDevice;
  if (name.empty()) return nullptr;
  HANDLE h = CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    // A port opened without sharing by another program answers access
    // denied (or a sharing violation).
    const DWORD error = GetLastError();
    *why = error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION
               ? SerialOpenFailure::kInUse
               : SerialOpenFailure::kNoDevice;
    return nullptr;
  }
  *why = SerialOpenFailure::kNone;
  return std::make_unique<Win32SerialPort>(h);
}

}  // namespace velmo::platform
