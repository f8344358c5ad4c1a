// Per-node state of the drives the library holds (nodes 0 to 6) and the
// library-wide state beside it: the current node, the online control mode and
// model of the drive on the link, and a few values kept between calls.
//
// Node 0 is the drive on the open link; nodes 1 to 6 are drives prepared
// offline. The state is part of the library's state (Nodes()).
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace velmo::state {

inline constexpr int32_t kNodeCount = 7;

// Drive types, as parameter files mark them.
inline constexpr int32_t kDriveAnalog = 1;    // "(-ANL)"
inline constexpr int32_t kDriveFieldbus = 2;  // "(-FBN)"

struct NodeRecord {
  int32_t driveType = kDriveAnalog;
  int32_t controlMode = 0;      // 0 torque, 1 velocity or position
  int32_t model = 31;           // model code; not validated
  int32_t switchS21 = 0;        // setup switch S2-1, 0 or 1
  int32_t commandSource = 0;    // last CmdSrc read from the node's image slot
  int32_t logicVersion = 0;     // assumed logic version (unused for node 0)
  uint8_t programmableEncoder = 0;
  uint8_t biquadInFile = 0;     // the file last read for the node held BiQuad coefficients
  // DeadBand register width (5 or 6 bits) of the drive an offline node was
  // read from; 0 when it stands for no drive read: then the 6-bit width,
  // which holds every drive's values and all the model defaults.
  int32_t deadBandWidth = 0;
};

struct NodeState {
  std::array<NodeRecord, kNodeCount> nodes{};

  int32_t currentNode = 0;
  int32_t onlineControlMode = 0;  // 0 torque, 1 velocity (or position), 2 position (GUI read only)
  int32_t onlineModel = 31;

  // Raw current limits kept across the logic-version conversion of a transfer.
  int32_t keptILmtPlusRaw = 0;
  int32_t keptILmtMinusRaw = 0;
  // An offline node's DeadBand width kept across the same conversion.
  int32_t keptDeadBandWidth = 0;

  // The command values of the set being applied (set-from-text up to its
  // "END"): which of CmdGain, CmdOffset and CmdSrc it carried and their
  // values, and the node's command levels and source from before the set,
  // which give what the set did not carry.
  struct CommandSet {
    int32_t node = -1;  // the node of the set; -1 while it carried none of the three
    bool hasGain = false;
    bool hasOffset = false;
    bool hasSource = false;
    double gain = 0.0;
    double offset = 0.0;
    double source = 1.0;
    int32_t plusBefore = 0;
    int32_t minusBefore = 0;
    int32_t sourceBefore = 0;
  };
  CommandSet commandSet;

  // The text the last online string read produced (for VerLW: the firmware version).
  std::string firmwareVersionText;

  // The record of node n, or null outside 0 to 6.
  NodeRecord* At(int32_t node);
  const NodeRecord* At(int32_t node) const;
  // The record of the current node.
  NodeRecord& Current();
};

// The library's node state.
NodeState& Nodes();

// Which caller applies the control-mode rule. They differ only for OpMode 3:
// the GUI read gives 2 (position), the others 1.
enum class ModeRule { kOffline, kOnline, kGui };

// Control mode from OpMode and switch S2-1: OpMode 0 torque, 1 velocity,
// 2 switch S2-1 chooses (1 torque, 0 velocity), 3 position. Returns 1 with
// *mode set, or 23 for OpMode outside 0 to 3 or an undefined switch value
// where it is needed (then *mode is untouched).
int32_t ControlModeFromOpMode(int32_t opMode, int32_t switchS21, ModeRule rule, int32_t* mode);

// For the parameter-file reader: mode 0 or 1 sets the node's control mode and
// switch S2-1 = 1 - mode. 22 for another mode, 23 for a node outside 0 to 6.
int32_t SetModeFromFile(int32_t node, int32_t mode);

// For the link-opening operations: the drive type of node 0 follows the link
// type they open (1 serial, 2 fieldbus).
void SetLinkDriveType(int32_t linkType);

}  // namespace velmo::state
