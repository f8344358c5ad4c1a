// Tool seam (tools/velmo may include this header): the tool's --sim drive
// served inside the tool's own process, for a system without pseudo-terminals
// (Windows) or when asked for.
#pragma once

#include <cstdint>

namespace velmo::sim {

class Drive;

// From now on serial port `port` of this process reaches `drive` without a
// line: the same two-byte requests and one-byte replies as on a serial line,
// with the drive's fault rehearsals, and no exchange log kept. Other port
// numbers fail to open. With trace, one line per exchange on standard error,
// as velmo-sim --trace prints them. The drive must outlive StopServingInProcess.
void ServeInProcess(Drive& drive, int32_t port, bool trace);
// The system's serial ports again.
void StopServingInProcess();

}  // namespace velmo::sim
