// Exports of the fieldbus transport: opening and closing the fieldbus link and
// what it tells about the motion library and the drive's FPGA.
#include <cstring>

#include "commvelmo.h"
#include "commvelmo/api/export_lock.h"
#include "commvelmo/fieldbus/base_unit.h"
#include "commvelmo/fieldbus/generation.h"
#include "commvelmo/fieldbus/node_commands.h"
#include "commvelmo/state.h"
#include "velmo_status.h"

using velmo::comm::CBaseUnitQuorix;
using velmo::comm::Comm;

namespace {


constexpr int32_t kLinkFieldbus = 2;

// KillQuorix's code for the step at which Close failed.
int32_t CloseStepStatus(int32_t step) {
  switch (step) {
    case CBaseUnitQuorix::kCloseStepNodeCheck:
      return VELMO_SHUTDOWN_CHECK_NODE;
    case CBaseUnitQuorix::kCloseStepNodeDelete:
      return VELMO_TRANSFER_ERROR;
    case CBaseUnitQuorix::kCloseStepControllerCheck:
      return VELMO_SHUTDOWN_CHECK_CONTROLLER;
    case CBaseUnitQuorix::kCloseStepControllerDelete:
      return VELMO_WRONG_LOGIC_VERSION;
    default:
      return VELMO_SHUTDOWN_OTHER;
  }
}

}  // namespace

COMMVELMO_API int32_t InitQuorix(int32_t nodeNumber, int32_t controller, int32_t useIp,
                                 const char* ipAddress, int32_t ipPort,
                                 int32_t* quorixVersion, int32_t* /*errorCode*/,
                                 char* /*errorMessage*/) {
  const velmo::comm::ExportLock lock;
  CBaseUnitQuorix* adaptor = nullptr;
  try {
    Comm().fieldbusAdaptor = nullptr;
    int32_t generation = velmo::comm::ChooseGeneration(quorixVersion);
    if (generation != velmo::comm::kNoGeneration && quorixVersion != nullptr) {
      *quorixVersion = generation;
    }
    CBaseUnitQuorix* chosen = velmo::comm::AdaptorForGeneration(generation);
    if (chosen == nullptr || !chosen->LibraryReady()) return VELMO_NO_FIELDBUS_ADAPTOR;
    adaptor = chosen;
    if ((useIp & 0xFF) != 0) {
      adaptor->TargetNetworkAddress(nodeNumber, ipAddress, ipPort);
    } else {
      adaptor->TargetController(controller, nodeNumber);
    }
    adaptor->Connect();
  } catch (...) {
    // The motion library failed inside a call: the adaptor is still the one
    // in use, its register operations report the failure.
    if (adaptor == nullptr) return VELMO_NO_FIELDBUS_ADAPTOR;
  }
  Comm().fieldbusAdaptor = adaptor;
  Comm().linkType = kLinkFieldbus;
  return VELMO_SUCCESS;
}

COMMVELMO_API int32_t KillQuorix(void) {
  const velmo::comm::ExportLock lock;
  try {
    CBaseUnitQuorix* adaptor = Comm().fieldbusAdaptor;
    if (adaptor == nullptr) return VELMO_SUCCESS;
    // With no node and no controller left (closed before, or never opened)
    // the library rejects the check of the absent controller; the link is
    // closed all the same, so that is no failure to report.
    const bool heldObjects = adaptor->HoldsLibraryObjects();
    if (adaptor->Close()) return VELMO_SUCCESS;
    const int32_t step = adaptor->CloseStep();
    if (!heldObjects && step == CBaseUnitQuorix::kCloseStepControllerCheck) return VELMO_SUCCESS;
    return CloseStepStatus(step);
  } catch (...) {
    return CloseStepStatus(CBaseUnitQuorix::kNoCloseStep);
  }
}

COMMVELMO_API void CommBreloVersion(char* text) {
  const velmo::comm::ExportLock lock;
  if (text == nullptr) return;
  try {
    CBaseUnitQuorix* adaptor = Comm().fieldbusAdaptor;
    const char* name = adaptor != nullptr ? adaptor->GenerationName() : "None";
    std::strcpy(text, name);
  } catch (...) {
    std::strcpy(text, "None");
  }
}

COMMVELMO_API void CommQuorixFPGAVersion(int32_t* first, int32_t* second) {
  const velmo::comm::ExportLock lock;
  uint32_t words[2] = {0, 0};
  try {
    CBaseUnitQuorix* adaptor = Comm().fieldbusAdaptor;
    if (adaptor != nullptr) {
      uint32_t word = 0;
      if (adaptor->ReadWord(velmo::comm::kFpgaVersionFirstAddress, &word)) words[0] = word;
      word = 0;
      if (adaptor->ReadWord(velmo::comm::kFpgaVersionSecondAddress, &word)) words[1] = word;
    }
  } catch (...) {
    // What was read stays; the rest reads as 0.
  }
  if (first != nullptr) *first = static_cast<int32_t>(words[0]);
  if (second != nullptr) *second = static_cast<int32_t>(words[1]);
}

COMMVELMO_API int32_t GetMaxNumQuorixAxes(int32_t* count) {
  const velmo::comm::ExportLock lock;
  int32_t limit = 0;
  try {
    CBaseUnitQuorix* adaptor =
        velmo::comm::AdaptorForGeneration(velmo::comm::ChooseGeneration(nullptr));
    if (adaptor != nullptr) limit = adaptor->NodeCountLimit();
  } catch (...) {
    limit = 0;
  }
  if (count != nullptr) *count = limit;
  return VELMO_SUCCESS;
}
