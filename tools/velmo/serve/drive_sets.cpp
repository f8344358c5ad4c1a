#include "tools/velmo/serve/drive_sets.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <system_error>

#include "platform/random.h"
#include "velmo.h"
#include "velmo/jobs/change_record.h"

namespace velmo::tool::serve {

namespace {

// The drive's live set passes through node 0, the image of the drive on the
// link, whose conversions use the drive's model (an offline node's use its
// own, and would write other raw values).
constexpr int32_t kStoreNode = 0;
constexpr int kHeaderLines = 4;

// A file of the temporary folder for one exchange with the jobs, removed at
// scope end.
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

jobs::Outcome Failed(int32_t status) {
  jobs::Outcome o;
  o.status = status;
  return o;
}

// The file's header and only its lines of the names given: restored over the
// drive's own set, it changes exactly those variables.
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

jobs::Outcome Compare(const std::string& path, std::vector<SetDifference>* rows) {
  std::vector<jobs::DiffRow> found;
  jobs::Side file;
  file.where = jobs::Where::kFile;
  file.file = path;
  jobs::Side drive;
  drive.where = jobs::Where::kLive;
  const jobs::Outcome o = jobs::Diff(file, drive, nullptr, &found);
  if (!o.ok()) return o;
  for (const jobs::DiffRow& r : found) rows->push_back({r.name, r.a, r.b, r.unit});
  return o;
}

}  // namespace

jobs::Outcome StoreLiveUserSet() {
  // With a journal installed, the EEPROM's set is read first: what the store
  // changes there is journaled variable by variable.
  jobs::NodeSnapshot before;
  const bool journaled = jobs::JobJournalActive();
  if (journaled) {
    jobs::Outcome o = jobs::ReadSet(jobs::Set::kUser, jobs::Where::kEeprom, kStoreNode);
    if (!o.ok()) return o;
    SetNode_Velmo(kStoreNode);
    before = jobs::TakeSnapshot();
  }
  jobs::Outcome o = jobs::ReadSet(jobs::Set::kUser, jobs::Where::kLive, kStoreNode);
  if (!o.ok()) return o;
  SetNode_Velmo(kStoreNode);
  const jobs::NodeSnapshot after = journaled ? jobs::TakeSnapshot() : jobs::NodeSnapshot{};
  o = jobs::WriteSet(jobs::Set::kUser, jobs::Where::kEeprom, kStoreNode);
  if (journaled) {
    SetNode_Velmo(kStoreNode);
    jobs::JournalChanges(before, after, "eeprom", o.status, "the live user set");
  }
  return o;
}

jobs::Outcome BackupUserSet(std::string* file, std::string* serial) {
  // Every text read becomes the library's firmware text: the serial number
  // first, so that the backup's refresh leaves the firmware text in place.
  char text[25] = {};
  serial->clear();
  if (GetStringOnline_Velmo("SerialNum", "", text) == 1) *serial = text;
  TempFile temp;
  const jobs::Outcome o = jobs::Backup(jobs::Set::kUser, temp.Path());
  if (!o.ok()) return o;
  return temp.Read(file) ? o : Failed(jobs::kNoFile);
}

jobs::Outcome DiffWithDrive(const std::string& file, std::vector<SetDifference>* rows) {
  TempFile temp;
  if (!temp.Write(file)) return Failed(jobs::kWriteFile);
  return Compare(temp.Path(), rows);
}

jobs::Outcome RestoreToDrive(const std::string& file, const std::vector<std::string>& only,
                             std::vector<SetDifference>* changed) {
  TempFile temp;
  if (!temp.Write(only.empty() ? file : OnlyLines(file, only))) return Failed(jobs::kWriteFile);
  jobs::Set set = jobs::Set::kUser;
  if (!jobs::FileSetOf(temp.Path(), &set)) return Failed(jobs::kNoFile);
  jobs::Outcome o = Compare(temp.Path(), changed);
  if (!o.ok()) return o;
  return jobs::Restore(set, temp.Path());
}

}  // namespace velmo::tool::serve
