// The fieldbus adaptor seen by the register primitives: one drive node reached
// through a generation of the motion library. The virtual operations are
// declared in the adaptor's slot order.
#pragma once

#include <cstdint>

namespace velmo::comm {

class CBaseUnitQuorix {
 public:
  virtual int32_t FirstNodeNumber() const = 0;                    // slot 0
  virtual int32_t NodeCountLimit() const = 0;                     // slot 1
  virtual ~CBaseUnitQuorix() = default;                           // slot 2
  virtual bool ReadRegister(int32_t address, uint8_t* value) = 0; // slot 3
  virtual bool WriteRegister(int32_t address, uint8_t value) = 0; // slot 4
  virtual bool ReadISPStatus(uint8_t* status) = 0;                // slot 5
  virtual bool SendISPByte(uint8_t value) = 0;                    // slot 6
  virtual bool ReadWord(int32_t nodeAddress, uint32_t* word) = 0; // slot 7
  virtual const char* GenerationName() const = 0;                 // slot 8
  virtual bool LibraryReady(uint32_t* foundMask = nullptr) = 0;   // slot 9
  virtual bool Close() = 0;                                       // slot 10
  virtual bool Open(bool byNetworkAddress) = 0;                   // slot 11
};

}  // namespace velmo::comm
