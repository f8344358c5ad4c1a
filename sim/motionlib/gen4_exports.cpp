// Generation 4 of the motion library: controllers made with a version check,
// a bus object on the controller, nodes made on the bus object.
#include <cstdio>
#include <string>

#include "sim/motionlib/exports.h"

using velmo::sim::motion::Address;
using velmo::sim::motion::CommandRecord;
using velmo::sim::motion::Guarded;
using velmo::sim::motion::Handle;
using velmo::sim::motion::Kind;
using velmo::sim::motion::Model;

namespace {
// Full text needs six bytes in the caller's area, five characters and the terminator.
constexpr const char* kServedVersion = "04.00";
}  // namespace

// Exported under its plain name with the C calling convention; the other
// functions use the standard-call convention of their decorated names.
MOTION_EXPORT int32_t breloControlCreateVerify(Handle* controller, int32_t type,
                                               Address* address, int32_t flag,
                                               int32_t reserved, char* version,
                                               int32_t versionSize) {
  return Guarded([&] {
    // The longest text is 53 characters: three numbers of up to 11, 16 of the version and four
    // spaces. A new field must still fit, or snprintf cuts the log line.
    char extra[96];
    // This must run before the answer is written below, because the caller's version area is both
    // input and output. The precision of 16 also limits how far an unterminated text is read.
    std::snprintf(extra, sizeof extra, " %d %d %.16s %d", static_cast<int>(flag),
                  static_cast<int>(reserved), version != nullptr ? version : "(null)",
                  static_cast<int>(versionSize));
    const int32_t code = Model::Instance().CreateController("breloControlCreateVerify", type,
                                                            address, controller, extra);
    // The library answers with the version it serves, in the caller's area.
    if (version != nullptr && versionSize > 0) {
      // Written whether or not the create succeeded, and cut to the caller's size: with
      // versionSize 4 the caller gets "04." and the terminator.
      std::snprintf(version, static_cast<size_t>(versionSize), "%s", kServedVersion);
    }
    return code;
  });
}

MOTION_EXPORT int32_t MOTION_CALL breloControlValidate(Handle controller) {
  return Guarded([&] {
    return Model::Instance().Validate("breloControlValidate", Kind::Controller, controller);
  });
}

MOTION_EXPORT int32_t MOTION_CALL breloControlDelete(Handle controller) {
  return Guarded([&] {
    return Model::Instance().Delete("breloControlDelete", Kind::Controller, controller);
  });
}

// The third argument is ignored and does not reach the log either.
MOTION_EXPORT int32_t MOTION_CALL breloQuorixCreate(Handle* bus, Handle controller,
                                                    int32_t /*reserved*/) {
  return Guarded(
      [&] { return Model::Instance().CreateBus("breloQuorixCreate", controller, bus); });
}

// Only the bus object goes. Nodes made on it stay alive until they or their controller are
// deleted.
MOTION_EXPORT int32_t MOTION_CALL breloQuorixDelete(Handle bus) {
  return Guarded([&] { return Model::Instance().Delete("breloQuorixDelete", Kind::Bus, bus); });
}

// Kind::Bus means that a controller handle is refused here with kErrorHandle. The node still takes
// over the bus object's controller, so deleting that controller removes it too.
MOTION_EXPORT int32_t MOTION_CALL breloQxNodeCreate(Handle* node, Handle bus, int32_t number) {
  return Guarded([&] {
    return Model::Instance().CreateNode("breloQxNodeCreate", Kind::Bus, bus, number, node);
  });
}

MOTION_EXPORT int32_t MOTION_CALL breloQxNodeValidate(Handle node) {
  return Guarded(
      [&] { return Model::Instance().Validate("breloQxNodeValidate", Kind::Node, node); });
}

MOTION_EXPORT int32_t MOTION_CALL breloQxNodeCommand(Handle node, CommandRecord* record,
                                                     int32_t* result) {
  return Guarded([&] {
    return Model::Instance().Command("breloQxNodeCommand", node,
                                     record != nullptr ? record->word : nullptr, result);
  });
}

// On a virtual bus with a state folder, this is also the call that saves the node's drive.
MOTION_EXPORT int32_t MOTION_CALL breloQxNodeDelete(Handle node) {
  return Guarded([&] { return Model::Instance().Delete("breloQxNodeDelete", Kind::Node, node); });
}

#if !defined(MOTION_WITHOUT_MESSAGE)
// The text comes from a fixed list without the model's lock or a log line, so asking for it does
// not change the call counts.
MOTION_EXPORT int32_t MOTION_CALL breloMessage(int32_t code, char* text) {
  return Guarded([&] { return Model::Instance().Message(code, text); });
}
#endif
