// The adaptor for generation 4 of the motion library: controller created
// with version verification, a bus object between controller and nodes, up
// to 64 nodes. Every operation first tests that the library is ready.
#pragma once

#include "commvelmo/fieldbus/base_unit.h"
#include "commvelmo/fieldbus/brelo_functions_v4.h"
#include "commvelmo/fieldbus/node_commands.h"

namespace velmo::comm {

class CBaseUnitQuorixV4 final : public CBaseUnitQuorix {
 public:
  // Loads the library from the folder "ZEK_MDK_DIR" names; nothing when the
  // variable is empty.
  CBaseUnitQuorixV4();

  int32_t FirstNodeNumber() const override { return 0; }
  int32_t NodeCountLimit() const override { return 64; }
  bool ReadRegister(int32_t address, uint8_t* value) override;
  bool WriteRegister(int32_t address, uint8_t value) override;
  bool ReadISPStatus(uint8_t* status) override;
  bool SendISPByte(uint8_t value) override;
  bool ReadWord(int32_t nodeAddress, uint32_t* word) override;
  const char* GenerationName() const override { return "V4"; }
  bool LibraryReady(uint32_t* foundMask = nullptr) override;
  bool Close() override;
  bool Open(bool byNetworkAddress) override;

 private:
  bool Command(NodeCommandKind kind, int32_t address, int32_t data, int32_t* result);
  // Releases what a failed Open made: the bus object, then node and controller.
  void ReleaseOpen();
  bool FailOpen(int32_t code);

  void* entries_[kV4FunctionCount] = {};
  brelo::Handle busHandle_ = 0;
};

}  // namespace velmo::comm
