// The process-wide state of Velmo, in one place: built when the library is
// loaded, before any export can run, and released when it is unloaded.
#pragma once

namespace velmo {

struct Library {
  Library();
};

// The one instance every export works on.
Library& Lib();

// Rebuilds the state as it is right after loading (used by tests).
void ResetLibrary();

}  // namespace velmo
