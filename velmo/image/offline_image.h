// The offline parameter image: each node's values in the drive's raw form,
// kept in the register map's slots, read and written as engineering values;
// the selection of the current node; the operating mode held in the image;
// and the re-encoding of a node's values for a drive of another logic version.
#pragma once

#include <cstdint>
#include <string_view>

namespace velmo::state {

// A variable's engineering value in the current node's image.
int32_t GetImageValue(std::string_view name, double* value);
// Converts, range-tests and stores a value in the current node's image.
int32_t PutImageValue(std::string_view name, double value);

// What GetProp reports: the data type to use, the limits and the default in
// engineering units.
struct ImageProps {
  int32_t datatype = 0;
  double minimum = 0;
  double maximum = 0;
  double defaultValue = 0;
  bool determined = false;  // the numbers above are set
};
// The properties of a variable for the current node's context. On 1 both
// outputs are set; on 99 without a unit text (the command source cannot be
// read) only *props is, with `determined` set.
int32_t GetImageProps(std::string_view name, ImageProps* props, const char** unit);

// Makes a node current and sets the current-limit layouts for its logic
// version. 23 above 6.
int32_t SelectNode(uint32_t node);
// The logic version of a node: LogicVer read from the drive for node 0 (0
// when the read fails), the record's for nodes 1 to 6.
int32_t LogicVersionOf(int32_t node);

// The current node's control mode from its image OpMode and switch S2-1.
int32_t GetImageMode(int32_t* mode);
// Stores OpMode in the current node's image, then derives the control mode.
int32_t SetImageOpMode(int32_t opMode);
// Stores switch S2-1 for the current node, then derives the control mode.
int32_t SetImageSetupS21(int32_t value);

// CmdSrc from a node's image, kept as the node's command source; 23 when it
// is not 0, 1 or 2.
int32_t ReadCmdSrc(int32_t node, int32_t* cmdSrc);

// AuxFBType of a node's image, composed from its five flag slots; a drive
// without the Mitutoyo interface runs with that interface disabled.
int32_t ReadAuxFBType(int32_t node, int32_t* type);

// The two steps around a variable's transfer to a drive of another logic
// version: ConvertForLogic re-encodes the node's slot for driveVersion,
// RestoreAfterLogic puts the node's own encoding back. Both convert in the
// node's mode derived from its image OpMode; when that cannot be derived they
// return 80000 + its failure.
int32_t ConvertForLogic(std::string_view name, int32_t node, int32_t nodeVersion,
                        int32_t driveVersion);
int32_t RestoreAfterLogic(std::string_view name, int32_t node, int32_t nodeVersion,
                          int32_t driveVersion);

}  // namespace velmo::state
