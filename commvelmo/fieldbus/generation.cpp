/*
 * Turns two emptiness tests on environment variables into a generation number, and that number
 * into an adaptor held by the comm state. The short overload gathers the flags and passes them on,
 * so the table lookup itself depends on its arguments alone.
 */
#include "commvelmo/fieldbus/generation.h"

#include "commvelmo/fieldbus/base_unit.h"
#include "commvelmo/fieldbus/library_paths.h"
#include "commvelmo/state.h"

namespace velmo::comm {

namespace {

enum class Pick { kNone, kV3, kV4, kV3WhenAsked };

struct GenerationRow {
  bool installDirSet;  // "ZEK_INSTALL_DIR" not empty
  bool mdkDirSet;      // "ZEK_MDK_DIR" not empty
  Pick pick;
};

// The four rows hold each combination of the two flags once, so exactly one row matches and their
// order does not matter.
constexpr GenerationRow kGenerationTable[] = {
    {true, false, Pick::kV3},
    {false, true, Pick::kV4},
    {true, true, Pick::kV3WhenAsked},
    {false, false, Pick::kNone},
};

}  // namespace

int32_t ChooseGeneration(bool installDirSet, bool mdkDirSet, const int32_t* quorixVersion) {
  for (const GenerationRow& row : kGenerationTable) {
    if (row.installDirSet != installDirSet || row.mdkDirSet != mdkDirSet) continue;
    switch (row.pick) {
      case Pick::kV3:
        return 3;
      case Pick::kV4:
        return 4;
      case Pick::kV3WhenAsked:
        // The pointer is tested before it is read. A null pointer or another version, such as 5,
        // gives 4.
        return quorixVersion != nullptr && *quorixVersion == 3 ? 3 : 4;
      case Pick::kNone:
        break;
    }
    break;
  }
  return kNoGeneration;
}

int32_t ChooseGeneration(const int32_t* quorixVersion) {
  return ChooseGeneration(!EnvironmentText(kInstallDirVariable).empty(),
                          !EnvironmentText(kMdkDirVariable).empty(), quorixVersion);
}

// The state keeps ownership. ResetCommState replaces the adaptors, so a pointer taken before it
// must not be used after.
CBaseUnitQuorix* AdaptorForGeneration(int32_t generation) {
  if (generation == 3) return Comm().quorixV3.get();
  if (generation == 4) return Comm().quorixV4.get();
  return nullptr;
}

}  // namespace velmo::comm
