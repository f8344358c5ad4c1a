// The inside of our motion libraries: controllers, bus objects and nodes as
// numbered objects, node commands served by a virtual drive (or, on a virtual
// bus, by each node's own drive), failures on request and a log of the latest
// calls. One model per loaded library.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "sim/drive.h"

namespace velmo::sim::motion {

using Handle = intptr_t;

// As the callers pass it: number, then address text and port (type 4 only).
struct Address {
  int32_t number;
  const char* text;
  int32_t port;
};

enum class Kind { Controller, Bus, Node };

class Model {
 public:
  static Model& Instance();

  // Each call names the exported function it serves, for the log.
  int32_t CreateController(const char* function, int32_t type, const Address* address,
                           Handle* controller, const std::string& extra);
  int32_t InitController(const char* function, Handle controller, const char* version);
  int32_t CreateBus(const char* function, Handle controller, Handle* bus);
  // parent is a controller (generation 3) or a bus object (generation 4).
  int32_t CreateNode(const char* function, Kind parentKind, Handle parent, int32_t node,
                     Handle* out);
  int32_t Validate(const char* function, Kind kind, Handle handle);
  int32_t Delete(const char* function, Kind kind, Handle handle);
  int32_t Command(const char* function, Handle node, const int32_t words[6], int32_t* result);
  int32_t Message(int32_t code, char* text);

  // Control interface.
  int32_t SetFailure(const char* step, int32_t code, int32_t skip);
  void Reset();
  void SetIdentity(uint32_t low, uint32_t high);
  void SetFpgaVersion(uint32_t first, uint32_t second);
  Drive* CurrentDrive();
  void AttachDrive(Drive* drive);
  // A virtual bus (sim/bus_layout.h, fieldbus form): each listed node answers
  // with a drive of its own, other nodes do not answer. stateFolder (may be
  // empty) keeps each drive's EEPROM: loaded now, saved when its node is
  // deleted. An empty layout returns to the one drive every node talks to.
  // 0, or -1 with nothing changed for a malformed layout or state file.
  int32_t SetBus(const std::string& layout, const std::string& stateFolder);
  int32_t CopyLog(char* text, int32_t size);
  int32_t CopyCallCounts(char* text, int32_t size);
  void ClearLog();
  int32_t LiveObjects(int32_t kind);

 private:
  struct Object {
    Kind kind;
    Handle parent;
    Handle controller;  // the controller it belongs to (itself for a controller)
    int32_t number;
  };
  struct Failure {
    int32_t code = 0;
    int32_t skip = 0;
  };

  Model();
  // The injected code for this call of a step, or 0.
  int32_t FailureFor(const std::string& step);
  bool Is(Handle handle, Kind kind) const;
  // A controller takes everything made on it along; a bus object or a node
  // goes alone.
  void Erase(Handle handle);
  Handle NewObject(Kind kind, Handle parent, int32_t number);
  void Log(std::string line);
  // The drive a node object talks to: its own on a virtual bus (null for a
  // node the bus lacks), else the shared one.
  Drive* DriveOf(Handle node);
  int32_t SetBusLocked(const std::string& layout, const std::string& stateFolder);
  // Follows the virtual bus that the environment names (VELMO_SIM_BUS,
  // VELMO_SIM_BUS_STATE), when it changed.
  void FollowEnvironmentLocked();
  void SaveNodeLocked(int32_t node);

  std::mutex mutex_;
  std::unique_ptr<Drive> ownDrive_;
  Drive* drive_ = nullptr;
  uint32_t identity_[2] = {};
  uint32_t fpga_[2] = {};
  std::map<std::string, Failure> failures_;
  std::map<Handle, Object> objects_;
  Handle nextHandle_ = 0x1000;
  // Only the latest calls are kept, so that a long session stays flat; the
  // calls of each shape are counted since the log was cleared.
  std::deque<std::string> log_;
  std::map<std::string, int64_t> counts_;

  struct Bus {
    bool on = false;
    bool chosen = false;  // set through SetBus, not the environment
    std::string layout;
    std::string stateFolder;
    std::map<int32_t, std::unique_ptr<Drive>> drives;  // by node number
    // A node that stops answering after this many node commands (-1: none).
    int32_t stopNode = -1;
    int64_t stopAfter = 0;
  };
  Bus bus_;
};

// How many of the latest calls the log keeps.
inline constexpr size_t kLogLines = 4096;

}  // namespace velmo::sim::motion
