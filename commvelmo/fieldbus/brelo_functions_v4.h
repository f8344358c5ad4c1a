// The functions of the generation-4 motion library, in the order of the
// found-entry-point mask. Names are looked up exactly as written here.
#pragma once

namespace velmo::comm {

enum V4Function : int {
  kV4ControlCreateVerify,
  kV4ControlValidate,
  kV4ControlDelete,
  kV4BusCreate,
  kV4BusDelete,
  kV4NodeCreate,
  kV4NodeValidate,
  kV4NodeCommand,
  kV4NodeDelete,
  kV4Message,
  kV4FunctionCount
};

inline constexpr const char* kV4FunctionNames[kV4FunctionCount] = {
    "breloControlCreateVerify",  // create controller
    "_breloControlValidate@4",   // check controller
    "_breloControlDelete@4",     // delete controller
    "_breloQuorixCreate@12",     // create bus object
    "_breloQuorixDelete@4",      // delete bus object
    "_breloQxNodeCreate@12",     // create node
    "_breloQxNodeValidate@4",    // check node
    "_breloQxNodeCommand@12",    // node command
    "_breloQxNodeDelete@4",      // delete node
    "_breloMessage@8",           // message text (never called)
};

}  // namespace velmo::comm
