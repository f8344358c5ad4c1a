// The fieldbus adaptor seen by the register primitives: one drive node reached
// through a generation of the motion library. The virtual operations are
// declared in the adaptor's slot order; the connection settings and handles
// that both generations keep live here too.
#pragma once

#include <cstdint>
#include <string>

#include "commvelmo/fieldbus/brelo_library.h"
#include "platform/module.h"

namespace velmo::comm {

class CBaseUnitQuorix {
 public:
  // Close steps: where the last Close failed.
  static constexpr int32_t kNoCloseStep = -1;
  static constexpr int32_t kCloseStepNodeCheck = 0;
  static constexpr int32_t kCloseStepNodeDelete = 1;
  static constexpr int32_t kCloseStepControllerCheck = 2;
  static constexpr int32_t kCloseStepControllerDelete = 3;

  // Connect modes.
  static constexpr int32_t kByControllerNumber = 1;
  static constexpr int32_t kByNetworkAddress = 2;

  // Room for the controller's network address text, NUL included.
  static constexpr int kAddressTextSize = 16;

  virtual int32_t FirstNodeNumber() const = 0;                    // slot 0
  virtual int32_t NodeCountLimit() const = 0;                     // slot 1
  virtual ~CBaseUnitQuorix();                                     // slot 2
  virtual bool ReadRegister(int32_t address, uint8_t* value) = 0; // slot 3
  virtual bool WriteRegister(int32_t address, uint8_t value) = 0; // slot 4
  virtual bool ReadISPStatus(uint8_t* status) = 0;                // slot 5
  virtual bool SendISPByte(uint8_t value) = 0;                    // slot 6
  virtual bool ReadWord(int32_t nodeAddress, uint32_t* word) = 0; // slot 7
  virtual const char* GenerationName() const = 0;                 // slot 8
  virtual bool LibraryReady(uint32_t* foundMask = nullptr) = 0;   // slot 9
  virtual bool Close() = 0;                                       // slot 10
  virtual bool Open(bool byNetworkAddress) = 0;                   // slot 11

  CBaseUnitQuorix() = default;
  CBaseUnitQuorix(const CBaseUnitQuorix&) = delete;
  CBaseUnitQuorix& operator=(const CBaseUnitQuorix&) = delete;

  // Targets for the next Connect. The network address is cut to 15 characters.
  void TargetController(int32_t controller, int32_t node);
  void TargetNetworkAddress(int32_t node, const char* address, int32_t port);

  // Closes an open connection, then opens the target. Reports nothing: the
  // outcome shows in Connected() and in the register operations.
  void Connect();

  bool Connected() const { return connected_; }
  int32_t CloseStep() const { return closeStep_; }
  int32_t LastLibraryError() const { return lastLibraryError_; }
  void ForgetLibraryError() { lastLibraryError_ = 0; }
  // The library's text for one of its codes (generation 4 has one); false
  // without it. text holds at least kMessageTextSize bytes.
  static constexpr int kMessageTextSize = 64;
  bool LibraryMessage(int32_t code, char* text) const;
  uint32_t NodeIdentity() const { return nodeIdentity_; }
  int32_t ConnectMode() const { return connectMode_; }
  int32_t ControllerNumber() const { return controllerNumber_; }
  int32_t NodeNumber() const { return nodeNumber_; }
  const char* AddressText() const { return addressText_; }
  int32_t Port() const { return port_; }
  bool ModuleLoaded() const { return module_ != nullptr; }
  // True while a node or controller made by an Open has not been deleted.
  bool HoldsLibraryObjects() const { return nodeHandle_ != 0 || controllerHandle_ != 0; }

 protected:
  // Loads the library at path (Windows-style) and looks up the named entry
  // points; none are found when it does not load or the path is too long.
  void LoadMotionLibrary(const std::string& path, const char* const* names, int count,
                         void** entries);
  // Validate or delete through entry; a missing entry point fails.
  static int32_t CallWithHandle(void* entry, brelo::Handle handle);
  // The close sequence of both generations: check and delete the node (when
  // one is held), then check and delete the controller, recording the step
  // that fails.
  bool CloseHandles(void* nodeValidate, void* nodeDelete, void* controlValidate,
                    void* controlDelete);
  // Fills the controller address record for an Open.
  void PrepareControllerAddress(bool byNetworkAddress);
  // One node command; a rejected command keeps the library's code.
  bool RunNodeCommand(void* entry, brelo::NodeCommand command, int32_t* result);

  int32_t closeStep_ = kNoCloseStep;
  char addressText_[kAddressTextSize] = {};
  int32_t port_ = 0;
  int32_t lastLibraryError_ = 0;
  void* messageEntry_ = nullptr;  // the library's message text function, when it has one
  platform::ModuleHandle module_ = nullptr;
  int32_t connectMode_ = 0;
  bool connected_ = false;
  int32_t controllerNumber_ = 0;
  int32_t nodeNumber_ = 0;
  uint32_t nodeIdentity_ = 0;
  brelo::Handle controllerHandle_ = 0;
  int32_t controllerType_ = 0;
  brelo::ControllerAddress controllerAddress_;
  brelo::NodeCommand nodeCommand_;
  brelo::Handle nodeHandle_ = 0;
};

}  // namespace velmo::comm
