/*
 * Reads a parameter file into header lines and numbered parameter lines, and works on that copy in
 * memory to list names, report conflicting values and write files anew. ReadParamText comes first:
 * the other functions take its ParamText, or call it themselves as WriteEachOnce does. The numbers
 * it assigns count parameter lines, not lines of the file, and both the warnings and WritePrefix
 * use them. Blank and comment lines after the header are not stored, so they are absent from what
 * is written.
 */
#include "velmo/jobs/param_text.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string_view>
#include <system_error>

namespace velmo::jobs {

namespace {

constexpr int kHeaderLines = 4;
constexpr std::size_t kNameField = 16;
constexpr std::size_t kValueField = 48;
constexpr std::string_view kMfgHeader = "Drive--Orvex_Base_Unit--Mfg";

// The range from tab to carriage return also takes in line feed, vertical tab and form feed.
bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

bool IsSkipped(std::string_view line) {
  for (char c : line) {
    if (IsSpace(c)) continue;
    return c == '#';
  }
  return true;
}

// Name and value word of a parameter line; false when it gives not both.
bool SplitParamLine(std::string_view line, std::string* name, std::string* value) {
  // Name and value are set as soon as they are read, so a false return can leave a name without a
  // value. The name runs to white space or 16 characters, so "Kt=5" is one word and fails for want
  // of a '=', while "Kt =5" gives Kt and 5. A longer name fails too, as its 17th character is not
  // '='.
  std::size_t i = 0;
  while (i < line.size() && IsSpace(line[i])) ++i;
  const std::size_t nameStart = i;
  while (i < line.size() && !IsSpace(line[i]) && i - nameStart < kNameField) ++i;
  if (i == nameStart) return false;
  *name = std::string(line.substr(nameStart, i - nameStart));
  while (i < line.size() && IsSpace(line[i])) ++i;
  if (i == line.size() || line[i] != '=') return false;
  ++i;
  while (i < line.size() && IsSpace(line[i])) ++i;
  // The value ends at white space or after 48 characters; the rest of the line is ignored.
  const std::size_t valueStart = i;
  while (i < line.size() && !IsSpace(line[i]) && i - valueStart < kValueField) ++i;
  if (i == valueStart) return false;
  *value = std::string(line.substr(valueStart, i - valueStart));
  return true;
}

// Whether two value words give the same value: equal as numbers where both
// are numbers, else equal as text.
bool SameValue(const std::string& a, const std::string& b) {
  // Text is compared first, which also settles equal words that are not numbers.
  if (a == b) return true;
  char* endA = nullptr;
  char* endB = nullptr;
  const double x = std::strtod(a.c_str(), &endA);
  const double y = std::strtod(b.c_str(), &endB);
  // Both words must be numbers to their last character: "1.0" equals "1", but "1.0A" does not
  // equal "1A". The tests against the start keep an empty value from counting as 0.
  return endA != a.c_str() && *endA == '\0' && endB != b.c_str() && *endB == '\0' && x == y;
}

}  // namespace

bool ReadParamText(const std::string& file, ParamText* out) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  *out = ParamText{};
  std::string line;
  int header = 0;
  int32_t number = 0;
  while (std::getline(in, line)) {
    // Takes the carriage return off, so files with either line end read alike and the writers can
    // add their own.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (header < kHeaderLines) {
      out->header.push_back(line);
      // Blank and comment lines among the header lines are kept with it but don't count towards
      // the four.
      if (IsSkipped(line)) continue;
      if (header == 0) {
        // Always finds a character, since IsSkipped has turned away blank lines. The name must
        // then be followed by white space or the end of the line, so a longer word that begins the
        // same does not match.
        const std::size_t first = line.find_first_not_of(" \t");
        out->mfg = line.compare(first, kMfgHeader.size(), kMfgHeader) == 0 &&
                   (line.size() == first + kMfgHeader.size() ||
                    IsSpace(line[first + kMfgHeader.size()]));
      }
      ++header;
      continue;
    }
    if (IsSkipped(line)) continue;
    ParamLine p;
    p.number = ++number;
    p.text = line;
    // The result is not needed: a line that doesn't split is still stored and numbered, with its
    // name or value possibly empty.
    SplitParamLine(line, &p.name, &p.value);
    out->lines.push_back(std::move(p));
  }
  return true;
}

std::vector<std::string> NamesOnce(const ParamText& text) {
  std::vector<std::string> names;
  std::map<std::string, bool> seen;
  for (const ParamLine& p : text.lines) {
    // emplace reports false in second for a name already in the map, which drops the repeats and
    // keeps file order.
    if (p.name.empty() || !seen.emplace(p.name, true).second) continue;
    names.push_back(p.name);
  }
  return names;
}

std::vector<std::string> DuplicateWarnings(const std::string& file, const ParamText& text) {
  // For each name: the lines that give it, in order.
  std::map<std::string, std::vector<const ParamLine*>> byName;
  std::vector<std::string> order;
  for (const ParamLine& p : text.lines) {
    if (p.name.empty()) continue;
    // The pointers lead into text.lines, which stays unchanged throughout. order keeps the names
    // as first met, because the map sorts them.
    auto& list = byName[p.name];
    if (list.empty()) order.push_back(p.name);
    list.push_back(&p);
  }
  std::vector<std::string> warnings;
  for (const std::string& name : order) {
    const auto& list = byName[name];
    const ParamLine& last = *list.back();
    // Each other value once, by the last line that gives it.
    std::vector<const ParamLine*> losers;
    for (std::size_t i = 0; i + 1 < list.size(); ++i) {
      if (SameValue(list[i]->value, last.value)) continue;
      bool seen = false;
      for (const ParamLine*& l : losers) {
        if (SameValue(l->value, list[i]->value)) {
          l = list[i];
          seen = true;
        }
      }
      if (!seen) losers.push_back(list[i]);
    }
    std::string others;
    for (const ParamLine* l : losers) {
      if (!others.empty()) others += ", ";
      others += l->value + " on line " + std::to_string(l->number);
    }
    // Empty when each line gives the same value as the last, or there is just one line: no
    // conflict to report.
    if (others.empty()) continue;
    warnings.push_back(file + ": " + name + " is given two values (" + others + ", " +
                       last.value + " on line " + std::to_string(last.number) + "); line " +
                       std::to_string(last.number) + " wins");
  }
  return warnings;
}

bool WriteEachOnce(const std::string& file) {
  ParamText text;
  if (!ReadParamText(file, &text)) return false;
  std::map<std::string, const ParamLine*> lastOf;
  bool twice = false;
  for (const ParamLine& p : text.lines) {
    if (p.name.empty()) continue;
    auto [it, fresh] = lastOf.emplace(p.name, &p);
    if (!fresh) {
      it->second = &p;
      twice = true;
    }
  }
  // Without a repeated name the file is left untouched, byte for byte. A repeat counts by name
  // alone, even when the values agree.
  if (!twice) return true;
  std::string out;
  for (const std::string& h : text.header) out += h + "\n";
  std::map<std::string, bool> written;
  for (const ParamLine& p : text.lines) {
    if (p.name.empty()) {
      out += p.text + "\n";
      continue;
    }
    if (!written.emplace(p.name, true).second) continue;
    // The first place of a name gets the text of its last line: Ke = 1, Kt = 2, Ke = 3 becomes Ke
    // = 3, Kt = 2.
    out += lastOf[p.name]->text + "\n";
  }
  std::ofstream f(file, std::ios::binary | std::ios::trunc);
  f << out;
  return static_cast<bool>(f);
}

bool WriteLinesIf(const ParamText& text, const std::function<bool(const ParamLine&)>& keep,
                  const std::string& file) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  for (const std::string& line : text.header) out << line << "\r\n";
  for (const ParamLine& line : text.lines)
    if (keep(line)) out << line.text << "\r\n";
  // Pushes the buffered text out before the state is read, so that a failed write shows in the
  // result.
  out.flush();
  return static_cast<bool>(out);
}

bool WritePrefix(const ParamText& text, int32_t count, const std::string& file) {
  std::ofstream f(file, std::ios::binary | std::ios::trunc);
  for (const std::string& h : text.header) f << h << "\n";
  for (const ParamLine& p : text.lines) {
    // Numbers rise from 1 in file order, so the first one past count ends the work. A count of 0
    // writes just the header.
    if (p.number > count) break;
    f << p.text << "\n";
  }
  return static_cast<bool>(f);
}

// Gives a name only and creates no file. The counter sets calls within one process apart even at
// the same tick; the random number helps between processes. Without a temporary folder the name is
// in the current one.
std::string ScratchFileName(const char* stem) {
  static std::atomic<unsigned> counter{0};
  std::error_code ec;
  std::filesystem::path folder = std::filesystem::temp_directory_path(ec);
  if (ec) folder = ".";
  std::random_device random;
  const auto tick = std::chrono::steady_clock::now().time_since_epoch().count();
  const std::string name = std::string("velmo-jobs-") + stem + "-" + std::to_string(random()) +
                           "-" + std::to_string(tick % 1000000) + "-" +
                           std::to_string(++counter) + ".txt";
  return (folder / name).string();
}

}  // namespace velmo::jobs
