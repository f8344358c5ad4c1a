// The adaptor for generation 3 of the motion library: controller by number
// or network address, nodes created on the controller, up to 32 nodes.
#pragma once

#include "commvelmo/fieldbus/base_unit.h"
#include "commvelmo/fieldbus/brelo_functions_v3.h"

namespace velmo::comm {

class CBaseUnitQuorixV3 final : public CBaseUnitQuorix {
 public:
  // Loads the library from the folder "ZEK_INSTALL_DIR" names; nothing when
  // the variable is empty.
  CBaseUnitQuorixV3();

  int32_t FirstNodeNumber() const override { return 0; }
  int32_t NodeCountLimit() const override { return 32; }
  bool ReadRegister(int32_t address, uint8_t* value) override;
  bool WriteRegister(int32_t address, uint8_t value) override;
  bool ReadISPStatus(uint8_t* status) override;
  bool SendISPByte(uint8_t value) override;
  bool ReadWord(int32_t nodeAddress, uint32_t* word) override;
  const char* GenerationName() const override { return "V3"; }
  bool LibraryReady(uint32_t* foundMask = nullptr) override;
  bool Close() override;
  bool Open(bool byNetworkAddress) override;

 private:
  bool Fail(int32_t code);

  void* entries_[kV3FunctionCount] = {};
};

}  // namespace velmo::comm
