// Appending whole records to a shared file, as the change journal does from
// several tool processes at once.
#pragma once

#include <string>

namespace velmo::platform {

// Appends text at the end of the file, creating the file when it is missing
// (not its folder). The file is locked for the call, so appenders from other
// processes never interleave within one record. When the file's last byte is
// not a line end (a record torn by a crash), a line end is written first, so
// the new record starts on a line of its own. False when the file cannot be
// opened or written.
bool AppendRecord(const std::string& path, const std::string& text);

// Creates the folder and every missing folder above it. True when it exists
// afterwards.
bool MakeFolders(const std::string& path);

}  // namespace velmo::platform
