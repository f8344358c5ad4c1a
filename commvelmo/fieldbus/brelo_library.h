// What CommVelmo passes to the motion library and what it gets back: the
// controller address record, the node command record and the signatures of
// the library's functions. Handles are pointer-sized so the same declarations
// serve 32- and 64-bit builds.
#pragma once

#include <cstdint>
#include <cstring>

#if defined(_WIN32) && !defined(_WIN64)
#  define BRELO_CALL __stdcall
#else
#  define BRELO_CALL
#endif

namespace velmo::comm::brelo {

using Handle = intptr_t;  // 0 = none

// Controller types passed to the controller-create function.
inline constexpr int32_t kControllerByNumber = 3;
inline constexpr int32_t kControllerByAddress = 4;

// The one library code besides 0 that counts as success when creating or
// preparing a controller.
inline constexpr int32_t kCodeAlreadyDone = 0x601;

// Passed to the controller-create function; text and port only for type 4.
struct ControllerAddress {
  int32_t number = 0;
  const char* text = nullptr;
  int32_t port = 0;
};

// Six command words, then the result the library fills in.
struct NodeCommand {
  int32_t word[6] = {};
  int32_t result = 0;
};

// Generation 3.
using ControlCreate3 = Handle(BRELO_CALL*)(int32_t type, ControllerAddress* address);
using ControlInitMethod = int32_t(BRELO_CALL*)(Handle controller, const char* version);
using NodeCreate3 = Handle(BRELO_CALL*)(Handle controller, int32_t node);

// Generation 4. The version travels in an area of versionSize bytes that the
// library may write its own version into, so it is never a string constant.
// The function is exported under its plain name, the mark of the C calling
// convention, unlike the decorated standard-call names beside it.
inline constexpr int32_t kVersionAreaSize = 16;
using ControlCreateVerify = int32_t (*)(Handle* controller, int32_t type,
                                        ControllerAddress* address, int32_t flag,
                                        int32_t reserved, char* version, int32_t versionSize);
using BusCreate = int32_t(BRELO_CALL*)(Handle* bus, Handle controller, int32_t reserved);
using NodeCreate4 = int32_t(BRELO_CALL*)(Handle* node, Handle bus, int32_t nodeNumber);

// Both generations.
using HandleCall = int32_t(BRELO_CALL*)(Handle handle);  // validate, delete
using NodeCommandCall = int32_t(BRELO_CALL*)(Handle node, NodeCommand* command, int32_t* result);
// Generation 4: the text of a code, into at least 64 bytes.
using MessageCall = int32_t(BRELO_CALL*)(int32_t code, char* text);

// An entry point found by name, as the function type it is called through.
template <class Function>
Function As(void* entry) {
  static_assert(sizeof(Function) == sizeof(entry));
  Function function;
  std::memcpy(&function, &entry, sizeof function);
  return function;
}

}  // namespace velmo::comm::brelo
