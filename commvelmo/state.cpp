#include "commvelmo/state.h"

#include "commvelmo/fieldbus/base_unit.h"
#include "commvelmo/fieldbus/quorix_v3.h"
#include "commvelmo/fieldbus/quorix_v4.h"

namespace velmo::comm {

// Both fieldbus adaptors are made at load; each loads its motion library when
// the environment names one.
CommState::CommState()
    : quorixV3(std::make_unique<CBaseUnitQuorixV3>()),
      quorixV4(std::make_unique<CBaseUnitQuorixV4>()) {}

CommState::~CommState() = default;

namespace {
std::unique_ptr<CommState> g_state = std::make_unique<CommState>();
}  // namespace

CommState& Comm() { return *g_state; }

void ResetCommState() { g_state = std::make_unique<CommState>(); }

}  // namespace velmo::comm
