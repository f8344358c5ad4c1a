// The functions of the generation-3 motion library, in the order of the
// found-entry-point mask. Names are looked up exactly as written here.
#pragma once

namespace velmo::comm {

enum V3Function : int {
  kV3ControlCreate,
  kV3ControlInitMethod,
  kV3ControlValidate,
  kV3ControlDelete,
  kV3NodeCreate,
  kV3NodeValidate,
  kV3NodeCommand,
  kV3NodeDelete,
  kV3Message,
  kV3FunctionCount
};

inline constexpr const char* kV3FunctionNames[kV3FunctionCount] = {
    "_breloControlCreate@8",      // create controller
    "_breloControlInitMethod@8",  // prepare controller
    "_breloControlValidate@4",    // check controller
    "_breloControlDelete@4",      // delete controller
    "_zekQxNodeCreate@8",         // create node
    "_zekQxNodeValidate@4",       // check node
    "_zekQxNodeCommand@12",       // node command
    "_zekQxNodeDelete@4",         // delete node
    "_breloMessage@8",            // message text (never called)
};

}  // namespace velmo::comm
