// Load and unload of the CommVelmo library file itself.
#include "commvelmo/serial/serial_link.h"

namespace {

// When the library is detached from the process, a last exchange is given
// time to finish and the serial port is closed.
struct LibraryFile {
  LibraryFile() { velmo::comm::CloseLinkOnDetach(); }
};

const LibraryFile g_libraryFile;

}  // namespace
