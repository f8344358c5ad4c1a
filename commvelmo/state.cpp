#include "commvelmo/state.h"

#include "commvelmo/fieldbus/base_unit.h"

namespace velmo::comm {

CommState::CommState() = default;

CommState::~CommState() = default;

namespace {
std::unique_ptr<CommState> g_state = std::make_unique<CommState>();
}  // namespace

CommState& Comm() { return *g_state; }

void ResetCommState() { g_state = std::make_unique<CommState>(); }

}  // namespace velmo::comm
