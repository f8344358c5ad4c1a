// Tool seam: tools/velmo asks it whether to draw progress and live output.
// Whether a standard stream is a terminal, for output that only makes sense
// on a screen (progress bars redrawn in place).
#pragma once

namespace velmo::platform {

enum class StdStream { output, error };

// True when the stream is a terminal (a console on Windows), false when it is
// a pipe, a file or closed.
bool IsTerminal(StdStream stream);

// The width of the terminal behind the stream in columns, or 0 when unknown.
int TerminalColumns(StdStream stream);

}  // namespace velmo::platform
