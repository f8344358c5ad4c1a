// Saving a file as a whole: the writers of parameter files use it.
#pragma once

#include <cstdio>
#include <string>

namespace velmo::platform {

// A file written from start to end and then put in place.
//
// Normally the content goes to a temporary file beside the target (the
// target's name with ".velmo-tmp" added), which replaces the target only when
// Commit succeeds, so a failed save leaves the old file as it was. What a user
// expects of a save is kept: a target the user may not write is refused; a
// symbolic link is written through to the file it names, which keeps the
// link; the new file gets the old one's permissions. Where the replacement
// could not keep the file what it was (no temporary file can be made beside
// it, the owner cannot be kept, a file with several links or not a plain
// file), the target itself is opened, truncated and written.
//
// Every file name is handed to the system one way (on Windows, the ANSI code
// page) for the open, the rename and the removal alike.
class FileSave {
 public:
  FileSave() = default;
  ~FileSave();  // abandons a save not committed
  FileSave(const FileSave&) = delete;
  FileSave& operator=(const FileSave&) = delete;

  // Opens the file to write for target. False, with nothing changed on disk,
  // when the target may not be written or nothing can be opened.
  bool Open(const char* target);
  // The open file (text mode), or nullptr.
  std::FILE* File() const { return file_; }
  // True when the target itself is being written (no temporary file).
  bool InPlace() const { return inPlace_; }
  // Closes the file and puts it in place of the target. False on any failure,
  // the temporary file then removed and the target as it was (for a save in
  // place, as far as it was written).
  bool Commit();
  // Closes the file and removes the temporary file, the target unchanged.
  void Abandon();

 private:
  std::FILE* file_ = nullptr;
  bool inPlace_ = false;
  std::string target_;     // the file finally written (a link resolved)
  std::string temporary_;  // empty for a save in place
  // What the new file keeps of the old (Windows attributes; unused on POSIX).
  [[maybe_unused]] unsigned long keep_ = 0;
  bool hadTarget_ = false;
};

}  // namespace velmo::platform
