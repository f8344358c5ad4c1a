// The offline parameter image: values, properties, node selection and the
// operating mode held in the image.
#include <cstring>

#include "velmo.h"
#include "velmo/api/guard.h"
#include "velmo/image/offline_image.h"
#include "velmo/status/status_codes.h"

namespace {

// What the exports below return when an exception reaches them. They hold the lock and catch for
// themselves instead of running through Guard.
constexpr int32_t kUnhandled = velmo::status::kUnhandledCase;

}  // namespace

// Reads from the image of the current node. Both pointers are checked under the lock, before the
// image is touched.
VELMO_API int32_t GetVariable_Velmo(const char* name, double* value) {
  const velmo::api::ExportLock lock;
  if (name == nullptr || value == nullptr) return velmo::status::kInvalidParameter;
  try {
    return velmo::state::GetImageValue(name, value);
  } catch (...) {
    return kUnhandled;
  }
}

// The value is passed on unchecked; a refusal comes from PutImageValue and its status is returned
// as it is.
VELMO_API int32_t PutVariable_Velmo(const char* name, double value) {
  const velmo::api::ExportLock lock;
  if (name == nullptr) return velmo::status::kInvalidParameter;
  try {
    return velmo::state::PutImageValue(name, value);
  } catch (...) {
    return kUnhandled;
  }
}

VELMO_API int32_t GetProp_Velmo(const char* name, int32_t* datatype, double* minimum,
                                double* maximum, double* defaultValue, char* unit) {
  const velmo::api::ExportLock lock;
  // All five outputs are required, even if the caller wants just one of them.
  if (name == nullptr || datatype == nullptr || minimum == nullptr || maximum == nullptr ||
      defaultValue == nullptr || unit == nullptr) {
    return velmo::status::kInvalidParameter;
  }
  try {
    velmo::state::ImageProps p;
    const char* text = nullptr;
    // Three outcomes: not determined, where no output is written; determined without a unit text,
    // where the four numbers are stored and the code is still a failure; and success, where the
    // unit is stored too.
    const int32_t c = velmo::state::GetImageProps(name, &p, &text);
    // Without a unit text (99) the numbers are still reported.
    if (!p.determined) return c;
    *datatype = p.datatype;
    *minimum = p.minimum;
    *maximum = p.maximum;
    *defaultValue = p.defaultValue;
    // text is used only on success, and unit stays untouched otherwise. The whole text is copied
    // without a limit, so the caller's area must be large enough for it and its NUL.
    if (c == velmo::status::kSuccess) std::memcpy(unit, text, std::strlen(text) + 1);
    return c;
  } catch (...) {
    return kUnhandled;
  }
}

// Changes the current node, which later exports without a node argument work on, such as the file
// transfers. The selection is shared by all threads: the lock covers one call, not a sequence of
// selecting and then reading.
VELMO_API int32_t SetNode_Velmo(uint32_t node) {
  const velmo::api::ExportLock lock;
  try {
    return velmo::state::SelectNode(node);
  } catch (...) {
    return kUnhandled;
  }
}

// Reads the mode held in the image, the same GetImageMode that writing a parameter file uses.
VELMO_API int32_t GetMode_Velmo(int32_t* mode) {
  const velmo::api::ExportLock lock;
  if (mode == nullptr) return velmo::status::kInvalidParameter;
  try {
    return velmo::state::GetImageMode(mode);
  } catch (...) {
    return kUnhandled;
  }
}

// Sets the mode in the image through SetImageOpMode; the argument is not range-checked here.
VELMO_API int32_t SetOpMode_Velmo(int32_t opMode) {
  const velmo::api::ExportLock lock;
  try {
    return velmo::state::SetImageOpMode(opMode);
  } catch (...) {
    return kUnhandled;
  }
}

// Follows the same pattern as SetOpMode_Velmo: the status of the image call comes back unchanged,
// and an exception becomes kUnhandled.
VELMO_API int32_t SetSetupS21_Velmo(int32_t value) {
  const velmo::api::ExportLock lock;
  try {
    return velmo::state::SetImageSetupS21(value);
  } catch (...) {
    return kUnhandled;
  }
}
