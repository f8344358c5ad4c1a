// The process-wide state of Velmo, in one place: built when the library is
// loaded, before any export can run, and released when it is unloaded.
// Only the exports include this; each layer beneath reaches its own part
// through the accessor it declares (catalogue::Cat(), state::Nodes(), ...),
// all defined in library.cpp.
#pragma once

#include <array>

#include "velmo/bulk/progress.h"
#include "velmo/catalogue/catalogue.h"
#include "velmo/catalogue/enumerations.h"
#include "velmo/image/enum_rules.h"
#include "velmo/motordata/motor_data.h"
#include "velmo/online/register_map.h"
#include "velmo/online/online_access.h"
#include "velmo/state/node_state.h"

namespace velmo {

struct Library {
  Library();

  // The variable catalogue: built first, everything else looks variables up in it.
  catalogue::Catalogue catalogue;
  // Node records and the library-wide state beside them.
  state::NodeState nodes;
  // Register map with the offline image slots.
  online::RegisterMap regmap;
  // Enumerated values, and the buffer that receives the combined text of the
  // Mitutoyo fault bits (the seven fault texts joined, 225 characters, fit).
  catalogue::Enumerations enums;
  catalogue::FaultTextBuffer combinedFaultText{};
  // Online variable access: the firmware byte its last version read saw.
  online::OnlineAccessState onlineAccess;
  // Motor data: the field cache, the flash data area image, the EEPROM port shadow.
  motordata::MotorDataState motordata;
  // The observer the set transfers report their progress to (none by default).
  bulk::ProgressFn transferProgress;
};

// The one instance every export works on.
Library& Lib();

// Rebuilds the state as it is right after loading (used by tests).
void ResetLibrary();

}  // namespace velmo
