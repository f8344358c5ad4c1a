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

// Makes the terminal behind the stream take cursor control sequences (ESC [)
// and UTF-8 text, for views redrawn in place. False when it is no terminal or
// cannot take them (then print plain lines). POSIX terminals take them as
// they are; a Windows console is switched to virtual terminal processing.
bool EnableScreenControl(StdStream stream);

}  // namespace velmo::platform
