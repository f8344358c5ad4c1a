// The test control interface (see motion_control.h).
#include "sim/motionlib/exports.h"

using velmo::sim::Drive;
using velmo::sim::motion::Model;

MOTION_EXPORT int32_t simMotionSetFailure(const char* step, int32_t code, int32_t skip) {
  try {
    return Model::Instance().SetFailure(step, code, skip);
  } catch (...) {
    return -1;
  }
}

MOTION_EXPORT void simMotionReset() {
  try {
    Model::Instance().Reset();
  } catch (...) {
  }
}

MOTION_EXPORT void simMotionSetIdentity(uint32_t low, uint32_t high) {
  Model::Instance().SetIdentity(low, high);
}

MOTION_EXPORT void simMotionSetFpgaVersion(uint32_t first, uint32_t second) {
  Model::Instance().SetFpgaVersion(first, second);
}

MOTION_EXPORT void* simMotionDrive() { return Model::Instance().CurrentDrive(); }

MOTION_EXPORT void simMotionAttachDrive(void* drive) {
  Model::Instance().AttachDrive(static_cast<Drive*>(drive));
}

MOTION_EXPORT int32_t simMotionCallLog(char* text, int32_t size) {
  try {
    return Model::Instance().CopyLog(text, size);
  } catch (...) {
    return -1;
  }
}

MOTION_EXPORT int32_t simMotionCallCounts(char* text, int32_t size) {
  try {
    return Model::Instance().CopyCallCounts(text, size);
  } catch (...) {
    return -1;
  }
}

MOTION_EXPORT void simMotionClearLog() { Model::Instance().ClearLog(); }

MOTION_EXPORT int32_t simMotionLiveObjects(int32_t kind) {
  return Model::Instance().LiveObjects(kind);
}

MOTION_EXPORT int32_t simMotionSetBus(const char* layout, const char* stateFolder) {
  try {
    return Model::Instance().SetBus(layout != nullptr ? layout : "",
                                    stateFolder != nullptr ? stateFolder : "");
  } catch (...) {
    return -1;
  }
}
