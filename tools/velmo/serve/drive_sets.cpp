#include "tools/velmo/serve/drive_sets.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <system_error>

#include "platform/random.h"
#include "velmo.h"

namespace velmo::tool::serve {

namespace {

constexpr int32_t kCannotOpenFile = 31;
constexpr uint32_t kFileNode = 6;
constexpr int kHeaderLines = 4;

// A file of the temporary folder for one exchange with the library, removed
// at scope end.
class TempFile {
 public:
  TempFile() {
    unsigned char bytes[8] = {};
    platform::RandomBytes(bytes, sizeof bytes);
    std::string stem = "velmo-serve-";
    for (unsigned char b : bytes) {
      static constexpr char kHex[] = "0123456789abcdef";
      stem += kHex[b >> 4];
      stem += kHex[b & 15];
    }
    std::error_code error;
    path_ = (std::filesystem::temp_directory_path(error) / (stem + ".txt")).string();
  }
  ~TempFile() {
    std::error_code error;
    std::filesystem::remove(path_, error);
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  const std::string& Path() const { return path_; }
  bool Write(const std::string& text) const {
    std::ofstream out(path_, std::ios::binary | std::ios::trunc);
    out << text;
    return static_cast<bool>(out);
  }
  bool Read(std::string* text) const {
    std::ifstream in(path_, std::ios::binary);
    if (!in) return false;
    text->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
  }

 private:
  std::string path_;
};

// What the application asks a drive before a set: model and mode, which the
// conversions use, and the firmware text, which the version rules of its
// sets need.
void GreetDrive() {
  int32_t model = 0;
  int32_t mode = 0;
  char firmware[32] = {};
  GetModelOnline_Velmo(&model);
  GetModeOnline_Velmo(&mode);
  GetStringOnline_Velmo("VerLW", "", firmware);
}

// The names of a parameter file's lines, in order, each once, and whether
// it is a manufacturing file.
std::vector<std::string> FileNames(const std::string& text, bool* mfg) {
  std::vector<std::string> names;
  std::set<std::string> seen;
  std::istringstream in(text);
  std::string line;
  int header = 0;
  *mfg = false;
  while (std::getline(in, line)) {
    const std::size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos || line[first] == '#') continue;
    if (header < kHeaderLines) {
      if (header == 0) *mfg = line.compare(first, 27, "Drive--Orvex_Base_Unit--Mfg") == 0;
      ++header;
      continue;
    }
    const std::size_t end = line.find_first_of(" \t=", first);
    const std::string name = line.substr(first, end == std::string::npos ? end : end - first);
    if (!name.empty() && seen.insert(name).second) names.push_back(name);
  }
  return names;
}

struct Shown {
  bool ok = false;
  double value = 0;
  std::string text;
  std::string unit;
};

Shown ValueIn(uint32_t node, const std::string& name) {
  Shown s;
  SetNode_Velmo(node);
  if (GetVariable_Velmo(name.c_str(), &s.value) != 1) {
    s.text = "-";
    return s;
  }
  s.ok = true;
  int32_t datatype = 0;
  double lo = 0, hi = 0, def = 0;
  char unit[32] = {};
  const int32_t p = GetProp_Velmo(name.c_str(), &datatype, &lo, &hi, &def, unit);
  if (p == 1) {
    s.unit = unit;
    const std::size_t first = s.unit.find_first_not_of(' ');
    s.unit = first == std::string::npos ? "" : s.unit.substr(first);
  }
  char choice[240] = {};
  const bool whole = s.value == std::trunc(s.value) && std::fabs(s.value) < 2147483647.0;
  if ((p == 1 || p == 99) && datatype >= 0 && datatype <= 3 && whole &&
      GetValStr_Velmo(name.c_str(), static_cast<int32_t>(s.value), choice)) {
    s.text = choice;
    s.unit.clear();
    return s;
  }
  char number[64];
  std::snprintf(number, sizeof number, "%.7g", s.value == 0 ? 0.0 : s.value);
  s.text = number;
  return s;
}

bool Differ(const Shown& a, const Shown& b) {
  if (a.ok != b.ok) return true;
  if (!a.ok) return false;
  const double scale = std::fmax(1.0, std::fmax(std::fabs(a.value), std::fabs(b.value)));
  return std::fabs(a.value - b.value) > 1e-6 * scale;
}

// The file's header and only the lines of the names given.
std::string OnlyLines(const std::string& text, const std::vector<std::string>& names) {
  const std::set<std::string> wanted(names.begin(), names.end());
  std::istringstream in(text);
  std::string out;
  std::string line;
  int header = 0;
  while (std::getline(in, line)) {
    const std::size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos || line[first] == '#') continue;
    if (header < kHeaderLines) {
      ++header;
      out += line + "\n";
      continue;
    }
    const std::size_t end = line.find_first_of(" \t=", first);
    const std::string name = line.substr(first, end == std::string::npos ? end : end - first);
    if (wanted.count(name) != 0) out += line + "\n";
  }
  return out;
}

int32_t Compare(const std::string& path, bool mfg, const std::vector<std::string>& names,
                std::vector<SetDifference>* rows) {
  GreetDrive();
  SetNode_Velmo(0);
  int32_t c = mfg ? RDFromDriveMfg_Velmo() : RDFromDriveUser_Velmo();
  if (c != 1) return c;
  c = SetupOfflineNode_Velmo(static_cast<int32_t>(kFileNode));
  if (c == 1) c = SetNode_Velmo(kFileNode);
  if (c == 1) c = mfg ? RDFromFileMfg_Velmo(path.c_str()) : RDFromFileUser_Velmo(path.c_str());
  if (c != 1 && c != 33) {
    SetNode_Velmo(0);
    return c;
  }
  for (const std::string& name : names) {
    const Shown inFile = ValueIn(kFileNode, name);
    const Shown inDrive = ValueIn(0, name);
    if (!Differ(inFile, inDrive)) continue;
    rows->push_back({name, inFile.text, inDrive.text, inFile.unit.empty() ? inDrive.unit : inFile.unit});
  }
  SetNode_Velmo(0);
  return 1;
}

}  // namespace

int32_t StoreLiveUserSet() {
  GreetDrive();
  SetNode_Velmo(0);
  int32_t c = RDFromDriveUser_Velmo();
  if (c == 1) c = WRToNVUser_Velmo();
  return c;
}

int32_t BackupUserSet(std::string* file, std::string* serial) {
  GreetDrive();
  char text[25] = {};
  serial->clear();
  if (GetStringOnline_Velmo("SerialNum", "", text) == 1) *serial = text;
  GetStringOnline_Velmo("VerLW", "", text);
  TempFile temp;
  const int32_t c = GetUserParamsNV_VelmoT(temp.Path().c_str());
  if (c != 1) return c;
  return temp.Read(file) ? 1 : kCannotOpenFile;
}

int32_t DiffWithDrive(const std::string& file, std::vector<SetDifference>* rows) {
  bool mfg = false;
  const std::vector<std::string> names = FileNames(file, &mfg);
  TempFile temp;
  if (!temp.Write(file)) return kCannotOpenFile;
  return Compare(temp.Path(), mfg, names, rows);
}

int32_t RestoreToDrive(const std::string& file, const std::vector<std::string>& only,
                       std::vector<SetDifference>* changed) {
  bool mfg = false;
  std::vector<std::string> names = FileNames(file, &mfg);
  const std::string text = only.empty() ? file : OnlyLines(file, only);
  if (!only.empty()) names = FileNames(text, &mfg);
  TempFile temp;
  if (!temp.Write(text)) return kCannotOpenFile;
  int32_t c = Compare(temp.Path(), mfg, names, changed);
  if (c != 1) return c;
  // The node the file goes through starts as a copy of the drive's live set,
  // so that what the file does not carry keeps the drive's value.
  const uint32_t node = mfg ? 0 : 1;
  SetNode_Velmo(node);
  c = mfg ? RDFromDriveMfg_Velmo() : RDFromDriveUser_Velmo();
  SetNode_Velmo(0);
  if (c != 1) return c;
  c = mfg ? SetMfgParamsNV_VelmoT(temp.Path().c_str()) : SetUserParamsNV_VelmoT(temp.Path().c_str());
  if (c != 1) return c;
  SetNode_Velmo(node);
  c = mfg ? WRToDriveMfg_Velmo() : WRToDriveUser_Velmo();
  SetNode_Velmo(0);
  return c;
}

}  // namespace velmo::tool::serve
