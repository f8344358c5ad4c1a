// The test control interface of our motion libraries. Tests load the library
// themselves (the same file CommVelmo loads, so the same instance) and look
// these functions up by name; CommVelmo never uses them.
//
// Failure steps, by the name of the library function they make fail:
//   "ControlCreate" (both creates), "ControlInitMethod", "ControlValidate",
//   "ControlDelete", "QuorixCreate", "QuorixDelete", "NodeCreate",
//   "NodeValidate", "NodeCommand", "NodeDelete".
// A failing step returns the given code and does nothing, except the code
// 0x601 on a create or prepare step, which does the work and still returns
// 0x601 (the library's "already done" notice). A generation-3 create that
// fails returns no handle.
#pragma once

#include <cstdint>

namespace velmo::sim::motion {

inline constexpr const char* kSetFailure = "simMotionSetFailure";
inline constexpr const char* kReset = "simMotionReset";
inline constexpr const char* kSetIdentity = "simMotionSetIdentity";
inline constexpr const char* kSetFpgaVersion = "simMotionSetFpgaVersion";
inline constexpr const char* kDrive = "simMotionDrive";
inline constexpr const char* kAttachDrive = "simMotionAttachDrive";
inline constexpr const char* kCallLog = "simMotionCallLog";
inline constexpr const char* kClearLog = "simMotionClearLog";
inline constexpr const char* kLiveObjects = "simMotionLiveObjects";
inline constexpr const char* kSetBus = "simMotionSetBus";
inline constexpr const char* kCallCounts = "simMotionCallCounts";

// step fails with code after the next `skip` calls of it succeeded; code 0
// clears the step. Returns 0, or -1 for an unknown step name.
using SetFailureFn = int32_t (*)(const char* step, int32_t code, int32_t skip);
// Forgets all objects, failures and the call log; default identity and FPGA
// version; a fresh virtual drive of the fieldbus edition.
using ResetFn = void (*)();
// Words at node addresses 0xC0400 and 0xC0404 (default 0x0030 and 0x0003).
using SetIdentityFn = void (*)(uint32_t low, uint32_t high);
// Words at node addresses 0x10004 and 0x10038 (default 0x0400 and 0x020E).
using SetFpgaVersionFn = void (*)(uint32_t first, uint32_t second);
// The velmo::sim::Drive the nodes talk to.
using DriveFn = void* (*)();
// Makes the nodes talk to the caller's velmo::sim::Drive (which must outlive
// its use); null returns to the library's own drive.
using AttachDriveFn = void (*)(void* drive);
// Copies the call log, one line per library call ("name args -> code"),
// NUL-terminated and cut to size bytes. Returns the length of the whole log.
// The log keeps the latest 4096 calls.
using CallLogFn = int32_t (*)(char* text, int32_t size);
// The calls since the log was last cleared, counted by shape, one line
// "shape count" each: the shape is the function's name, and for a node
// command the name, its four command words and its address
// ("breloQxNodeCommand 0 2 0 0 0x0 5"). Copied as CallLogFn copies.
using CallCountsFn = int32_t (*)(char* text, int32_t size);
using ClearLogFn = void (*)();
// Objects alive: kind 0 controllers, 1 bus objects, 2 nodes.
using LiveObjectsFn = int32_t (*)(int32_t kind);
// A virtual bus: layout "1:28,2:26:3.2N" (node:model[:firmware[:serial]]) gives
// each listed node a drive of its own, and the other nodes do not answer
// (their commands fail with kErrorNoAnswer); stateFolder (null or empty for
// none) keeps each drive's EEPROM in node-N.state, loaded now and saved when
// the node is deleted. A null or empty layout returns to the one shared drive.
// Without this call the library follows VELMO_SIM_BUS and
// VELMO_SIM_BUS_STATE when a controller is made, and VELMO_SIM_BUS_STOP
// "NODE:COUNT" makes that node fall silent after COUNT node commands (a drive
// that stops answering in the middle of a transfer). 0, or -1 with nothing
// changed for a malformed layout or state file.
using SetBusFn = int32_t (*)(const char* layout, const char* stateFolder);

// Library codes the model returns of its own accord.
inline constexpr int32_t kErrorHandle = 0x0101;   // no such object
inline constexpr int32_t kErrorArgument = 0x0102; // missing or bad argument
inline constexpr int32_t kErrorCommand = 0x0205;  // unknown node command
inline constexpr int32_t kErrorAddress = 0x0206;  // no such register or node address
inline constexpr int32_t kErrorNoData = 0x0207;   // no ISP answer waiting
inline constexpr int32_t kErrorNoAnswer = 0x0301; // the node does not answer
inline constexpr int32_t kAlreadyDone = 0x0601;   // counts as success

}  // namespace velmo::sim::motion
