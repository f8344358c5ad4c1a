/*
 * Turns journal entries into one-line text records, appends them to a file per drive serial, and
 * reads them back. Writing goes from an entry through escaping and tab joining to a single append;
 * reading splits at tabs first, then unescapes, then checks the fields. Lines that do not parse
 * are reported beside the good entries instead of ending the read. The record layout is shared by
 * the formatter and the parser by position, so both must change together. Timestamps are text
 * whose alphabetical order is time order, which merging several drives' files relies on.
 */
#include "velmo/jobs/journal.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>

#include "platform/append_file.h"
#include "platform/environment.h"

namespace velmo::jobs {

namespace {

constexpr const char* kTag = "v1";
constexpr std::size_t kFields = 15;  // the tag and the entry's fourteen members

#ifdef _WIN32
constexpr char kSeparator = '\\';
#else
constexpr char kSeparator = '/';
#endif

// Backslash, tab, newline and return become two visible characters each, so a raw tab in a record
// can only be a separator and a raw newline only its end.
std::string Escape(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  return out;
}

// Fails on an unknown escape or a backslash with nothing after it; *out then holds just the part
// decoded so far.
bool Unescape(const std::string& text, std::string* out) {
  out->clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      *out += text[i];
      continue;
    }
    if (++i == text.size()) return false;
    switch (text[i]) {
      case '\\': *out += '\\'; break;
      case 't': *out += '\t'; break;
      case 'n': *out += '\n'; break;
      case 'r': *out += '\r'; break;
      default: return false;
    }
  }
  return true;
}

// Empty fields are kept: "a\t\tb" gives three parts and an empty line gives one empty part, so the
// count can be checked against kFields.
std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t tab = line.find('\t', start);
    parts.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) return parts;
    start = tab + 1;
  }
}

// A serial number as a file name: letters, digits, '-', '_' and '.' as they
// are, every other byte as %XX, so no serial can name another folder.
std::string FileStem(const std::string& serial) {
  if (serial.empty()) return "no-serial";
  std::string out;
  for (unsigned char c : serial) {
    // A dot is plain except in first place, so ".." becomes "%2E." and cannot name the parent
    // folder.
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                       (c >= '0' && c <= '9') || c == '-' || c == '_' || (c == '.' && !out.empty());
    if (plain) {
      out += static_cast<char>(c);
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    }
  }
  return out;
}

constexpr const char* kSuffix = ".journal";

}  // namespace

// A given dir is used as it stands; otherwise the user's environment decides. Empty means no
// folder was found, which AppendEntry refuses.
std::string JournalFolder(const std::string& dir) {
  if (!dir.empty()) return dir;
  std::string base;
#ifdef _WIN32
  if (platform::GetEnvironment("LOCALAPPDATA", &base) && !base.empty()) return base + "\\velmo";
  return "";
#else
  // A relative XDG_STATE_HOME is passed over in favour of HOME, so the journal does not depend on
  // the working directory.
  if (platform::GetEnvironment("XDG_STATE_HOME", &base) && !base.empty() && base[0] == '/')
    return base + "/velmo";
  if (platform::GetEnvironment("HOME", &base) && !base.empty()) return base + "/.local/state/velmo";
  return "";
#endif
}

std::string JournalPath(const std::string& folder, const std::string& serial) {
  return folder + kSeparator + FileStem(serial) + kSuffix;
}

// UTC with zero-padded fields, such as 2024-03-05T07:08:09.010Z, so comparing two texts compares
// their times.
std::string JournalTime() {
  using namespace std::chrono;
  const auto now = time_point_cast<milliseconds>(system_clock::now());
  const auto day = floor<days>(now);
  const year_month_day date{day};
  const hh_mm_ss<milliseconds> clock{now - day};
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ",
                static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                static_cast<unsigned>(date.day()), static_cast<int>(clock.hours().count()),
                static_cast<int>(clock.minutes().count()),
                static_cast<int>(clock.seconds().count()),
                static_cast<int>(clock.subseconds().count()));
  return text;
}

std::string NewEntryId() {
  // Both statics are set up on the first call, so the seed is drawn once and later ids continue
  // the same sequence.
  static std::random_device source;
  static std::mt19937_64 mix(source() ^ (static_cast<uint64_t>(source()) << 32));
  char text[20];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(mix()));
  return text;
}

std::string FormatRecord(const JournalEntry& e) {
  // The order is the file format: ParseRecord takes the id from 1, the time from 2 and the status
  // from 12.
  const std::string fields[kFields] = {kTag,      e.id,      e.time,     e.serial, e.command,
                                       e.name,    e.where,   e.oldValue, e.oldRaw, e.newValue,
                                       e.newRaw,  e.unit,    std::to_string(e.status),
                                       e.undoes,  e.detail};
  std::string line;
  for (std::size_t i = 0; i < kFields; ++i) {
    if (i > 0) line += '\t';
    line += Escape(fields[i]);
  }
  return line + "\n";
}

bool ParseRecord(const std::string& line, JournalEntry* entry) {
  const std::vector<std::string> parts = SplitTabs(line);
  // Splitting comes before unescaping; the other way round, a tab inside a value would add a
  // field.
  if (parts.size() != kFields || parts[0] != kTag) return false;
  std::string v[kFields];
  for (std::size_t i = 0; i < kFields; ++i)
    if (!Unescape(parts[i], &v[i])) return false;
  if (v[1].empty() || v[2].empty()) return false;
  char* end = nullptr;
  const long status = std::strtol(v[12].c_str(), &end, 10);
  // The whole field must be a number: "12x" stops at the x. Empty text needs its own test, since
  // there the end pointer already sits on the terminator.
  if (v[12].empty() || *end != '\0') return false;
  *entry = JournalEntry{v[1], v[2], v[3], v[4],  v[5],  v[6], v[7],
                        v[8], v[9], v[10], v[11], static_cast<int32_t>(status), v[13], v[14]};
  return true;
}

bool AppendEntry(const std::string& folder, const JournalEntry& entry) {
  if (folder.empty() || !platform::MakeFolders(folder)) return false;
  return platform::AppendRecord(JournalPath(folder, entry.serial), FormatRecord(entry));
}

// A file that cannot be opened gives no entries and no problem, the same as a drive without a
// journal.
JournalContents ReadJournalFile(const std::string& path) {
  JournalContents contents;
  std::ifstream in(path, std::ios::binary);
  if (!in) return contents;
  const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::size_t start = 0;
  int lineNumber = 0;
  while (start < all.size()) {
    ++lineNumber;
    const std::size_t end = all.find('\n', start);
    // Each record ends in a newline, so a last line without one is taken as incomplete even if its
    // fields would parse.
    const bool torn = end == std::string::npos;
    std::string line = all.substr(start, torn ? std::string::npos : end - start);
    start = torn ? all.size() : end + 1;
    // A return inside a value is stored escaped, so a raw one here belongs to the line ending.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    JournalEntry entry;
    if (torn) {
      contents.problems.push_back(path + ":" + std::to_string(lineNumber) +
                                  ": last line cut short (ignored)");
    } else if (!ParseRecord(line, &entry)) {
      contents.problems.push_back(path + ":" + std::to_string(lineNumber) +
                                  ": not a journal record (ignored)");
    } else {
      contents.entries.push_back(std::move(entry));
    }
  }
  return contents;
}

// With no serial, every journal file in the folder is read and the entries are merged by time.
JournalContents ReadJournal(const std::string& folder, const std::string& serial) {
  if (!serial.empty()) return ReadJournalFile(JournalPath(folder, serial));
  JournalContents all;
  std::error_code error;
  std::vector<std::string> files;
  // With the error argument, a folder that cannot be opened gives an empty loop instead of an
  // exception.
  for (const auto& item : std::filesystem::directory_iterator(folder, error)) {
    const std::string name = item.path().filename().string();
    // The length test also keeps the subtraction below it from wrapping on names shorter than the
    // suffix.
    if (name.size() > std::string(kSuffix).size() &&
        name.compare(name.size() - std::string(kSuffix).size(), std::string::npos, kSuffix) == 0)
      files.push_back(item.path().string());
  }
  // Directory order is unspecified; sorted names and the stable sort below give entries of equal
  // time the same order on each read.
  std::sort(files.begin(), files.end());
  for (const std::string& file : files) {
    JournalContents one = ReadJournalFile(file);
    all.entries.insert(all.entries.end(), one.entries.begin(), one.entries.end());
    all.problems.insert(all.problems.end(), one.problems.begin(), one.problems.end());
  }
  std::stable_sort(all.entries.begin(), all.entries.end(),
                   [](const JournalEntry& a, const JournalEntry& b) { return a.time < b.time; });
  return all;
}

// Walks backwards, so a list in time order comes out newest first. The undone ids are gathered
// beforehand, because an undo stands later in the list than the entry it names.
std::vector<JournalEntry> UndoableEntries(const std::vector<JournalEntry>& entries) {
  std::set<std::string> undone;
  for (const JournalEntry& e : entries)
    if (!e.undoes.empty()) undone.insert(e.undoes);
  std::vector<JournalEntry> out;
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    if (it->status != 1 || !it->undoes.empty() || undone.count(it->id) != 0) continue;
    // An entry that reached only the EEPROM is not offered; the change must have included the live
    // registers.
    if (it->where != "live" && it->where != "live+eeprom") continue;
    out.push_back(*it);
  }
  return out;
}

}  // namespace velmo::jobs
