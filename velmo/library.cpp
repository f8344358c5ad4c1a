#include "velmo/library.h"

#include <memory>

namespace velmo {

Library::Library() = default;

namespace {
// Constructed during the library's static initialisation, so it exists before
// any export can be called.
std::unique_ptr<Library> g_library = std::make_unique<Library>();
}  // namespace

Library& Lib() { return *g_library; }

namespace catalogue {
Catalogue& Cat() { return Lib().catalogue; }
const Enumerations& Enums() { return Lib().enums; }
FaultTextBuffer& CombinedFaultText() { return Lib().combinedFaultText; }
}  // namespace catalogue

namespace state {
NodeState& Nodes() { return Lib().nodes; }
}  // namespace state

namespace online {
RegisterMap& Map() { return Lib().regmap; }
OnlineAccessState& AccessState() { return Lib().onlineAccess; }
}  // namespace online

namespace motordata {
MotorDataState& Store() { return Lib().motordata; }
}  // namespace motordata

namespace bulk {
ProgressFn& TransferObserver() { return Lib().transferProgress; }
}  // namespace bulk

void ResetLibrary() { g_library = std::make_unique<Library>(); }

}  // namespace velmo
