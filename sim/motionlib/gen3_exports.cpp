// Generation 3 of the motion library: controllers made by number or network
// address and prepared with a version text, nodes made on the controller.
#include <string>

#include "sim/motionlib/exports.h"

using velmo::sim::motion::Address;
using velmo::sim::motion::CommandRecord;
using velmo::sim::motion::Guarded;
using velmo::sim::motion::Handle;
using velmo::sim::motion::Kind;
using velmo::sim::motion::Model;

// Only the handle tells the caller how the create went, because the code from Guarded is dropped:
// a failure leaves the starting 0. New handles count up from 0x1000, so 0 can stand for no object.
MOTION_EXPORT Handle MOTION_CALL breloControlCreate(int32_t type, Address* address) {
  Handle controller = 0;
  Guarded([&] {
    return Model::Instance().CreateController("breloControlCreate", type, address, &controller,
                                              "");
  });
  return controller;
}

// The version text is not compared with anything. The model refuses a null pointer and otherwise
// just writes the text to the log.
MOTION_EXPORT int32_t MOTION_CALL breloControlInitMethod(Handle controller, const char* version) {
  return Guarded([&] {
    return Model::Instance().InitController("breloControlInitMethod", controller, version);
  });
}

MOTION_EXPORT int32_t MOTION_CALL breloControlValidate(Handle controller) {
  return Guarded([&] {
    return Model::Instance().Validate("breloControlValidate", Kind::Controller, controller);
  });
}

// Nodes made on the controller go with it, since each object carries the handle of its controller.
MOTION_EXPORT int32_t MOTION_CALL breloControlDelete(Handle controller) {
  return Guarded([&] {
    return Model::Instance().Delete("breloControlDelete", Kind::Controller, controller);
  });
}

// Kind::Controller makes the model accept only a controller as the parent. As with the controller
// create, a failure shows as handle 0.
MOTION_EXPORT Handle MOTION_CALL zekQxNodeCreate(Handle controller, int32_t node) {
  Handle handle = 0;
  Guarded([&] {
    return Model::Instance().CreateNode("zekQxNodeCreate", Kind::Controller, controller, node,
                                        &handle);
  });
  return handle;
}

MOTION_EXPORT int32_t MOTION_CALL zekQxNodeValidate(Handle node) {
  return Guarded(
      [&] { return Model::Instance().Validate("zekQxNodeValidate", Kind::Node, node); });
}

MOTION_EXPORT int32_t MOTION_CALL zekQxNodeCommand(Handle node, CommandRecord* record,
                                                   int32_t* result) {
  // A null record is passed on as null words, so the model can log the call and answer
  // kErrorArgument instead of this wrapper reading through it.
  return Guarded([&] {
    return Model::Instance().Command("zekQxNodeCommand", node,
                                     record != nullptr ? record->word : nullptr, result);
  });
}

MOTION_EXPORT int32_t MOTION_CALL zekQxNodeDelete(Handle node) {
  return Guarded([&] { return Model::Instance().Delete("zekQxNodeDelete", Kind::Node, node); });
}

MOTION_EXPORT int32_t MOTION_CALL breloMessage(int32_t code, char* text) {
  return Guarded([&] { return Model::Instance().Message(code, text); });
}
