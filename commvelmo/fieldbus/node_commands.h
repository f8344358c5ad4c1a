// The node command records CommVelmo sends: the first four words select the
// operation, word 4 carries the address, word 5 the data.
#pragma once

#include <cstdint>

#include "commvelmo/fieldbus/brelo_library.h"

namespace velmo::comm {

struct NodeCommandKind {
  int32_t word0, word1, word2, write;
};

//                                          w0 w1 w2 write
inline constexpr NodeCommandKind kRegisterRead{0, 0, 0, 0};
inline constexpr NodeCommandKind kRegisterWrite{0, 0, 0, 1};
inline constexpr NodeCommandKind kIspStatusRead{0, 2, 0, 0};
inline constexpr NodeCommandKind kIspByteSend{0, 2, 0, 1};
inline constexpr NodeCommandKind kWordRead{8, 0, 3, 0};

// Node addresses read with the 32-bit read.
inline constexpr int32_t kIdentityLowAddress = 0xC0400;
inline constexpr int32_t kIdentityHighAddress = 0xC0404;
inline constexpr int32_t kFpgaVersionFirstAddress = 0x10004;
inline constexpr int32_t kFpgaVersionSecondAddress = 0x10038;

// The identity a node must report to count as one of our drives.
inline constexpr uint32_t kDriveIdentity = 0x30030;

constexpr brelo::NodeCommand MakeNodeCommand(NodeCommandKind kind, int32_t address,
                                             int32_t data) {
  brelo::NodeCommand command;
  command.word[0] = kind.word0;
  command.word[1] = kind.word1;
  command.word[2] = kind.word2;
  command.word[3] = kind.write;
  command.word[4] = address;
  command.word[5] = data;
  command.result = 0;
  return command;
}

}  // namespace velmo::comm
