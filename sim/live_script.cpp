/*
 * Turns a script text into a register range with a value rule, and computes the value for a given
 * read. ParseLiveScript splits the text at colons, then the register part at the slash and a
 * sequence at its commas, with each number going through ParseNumber. ValueAt keeps no position of
 * its own: the caller supplies the read count.
 */
#include "sim/live_script.h"

#include <cerrno>
#include <cstdlib>

namespace velmo::sim {

namespace {

bool ParseNumber(const std::string& text, int64_t* value) {
  if (text.empty()) return false;
  char* end = nullptr;
  // strtoll sets errno on overflow but doesn't clear it on success, so an old error would reject a
  // good number.
  errno = 0;
  const long long v = std::strtoll(text.c_str(), &end, 0);
  if (errno != 0 || end == nullptr || *end != '\0') return false;
  *value = v;
  return true;
}

// Keeps empty parts and returns at least one, so target[0] below exists; "5," gives "5" and "",
// and ParseNumber then rejects the empty one.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t from = 0;
  while (true) {
    const size_t at = text.find(separator, from);
    parts.push_back(text.substr(from, at == std::string::npos ? std::string::npos : at - from));
    if (at == std::string::npos) return parts;
    from = at + 1;
  }
}

}  // namespace

int64_t LiveScript::ValueAt(uint64_t n) const {
  if (kind == Kind::Sequence) {
    // Guards the modulo below against a zero size.
    if (values.empty()) return 0;
    return values[n % values.size()];
  }
  // Wraps like the register bytes do, without signed overflow.
  return static_cast<int64_t>(static_cast<uint64_t>(start) + n * static_cast<uint64_t>(step));
}

bool ParseLiveScript(const std::string& text, LiveScript* script, std::string* why) {
  const std::vector<std::string> parts = Split(text, ':');
  LiveScript s;
  auto fail = [why](const char* reason) {
    if (why != nullptr) *why = reason;
    return false;
  };
  if (parts.size() < 3) return fail("a script is REG[/BYTES]:ramp:START:STEP or REG[/BYTES]:seq:V1,V2,...");
  const std::vector<std::string> target = Split(parts[0], '/');
  int64_t address = 0;
  int64_t bytes = 1;
  if (target.size() > 2 || !ParseNumber(target[0], &address) ||
      (target.size() == 2 && !ParseNumber(target[1], &bytes))) {
    return fail("the script's register is REG or REG/BYTES");
  }
  if (bytes < 1 || bytes > 4) return fail("a script spans 1 to 4 registers");
  // The range runs downward from the address: 3/4 covers registers 3 to 0, while 2/4 would reach
  // -1 and is refused.
  if (address < 0 || address > 127 || address - (bytes - 1) < 0) {
    return fail("the script's registers must lie within 0 to 127");
  }
  s.address = static_cast<int>(address);
  s.bytes = static_cast<int>(bytes);
  if (parts[1] == "ramp") {
    s.kind = LiveScript::Kind::Ramp;
    if (parts.size() != 4 || !ParseNumber(parts[2], &s.start) || !ParseNumber(parts[3], &s.step)) {
      return fail("a ramp is REG[/BYTES]:ramp:START:STEP");
    }
  } else if (parts[1] == "seq") {
    s.kind = LiveScript::Kind::Sequence;
    if (parts.size() != 3) return fail("a sequence is REG[/BYTES]:seq:V1,V2,...");
    for (const std::string& v : Split(parts[2], ',')) {
      int64_t value = 0;
      if (!ParseNumber(v, &value)) return fail("a sequence's values are numbers separated by commas");
      s.values.push_back(value);
    }
  } else {
    return fail("a script is a ramp or a seq");
  }
  *script = s;
  return true;
}

}  // namespace velmo::sim
