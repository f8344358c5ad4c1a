#include "velmo/files/param_file.h"
#include "velmo/files/param_line.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "velmo/defaults/defaults.h"
#include "velmo/image/enum_rules.h"
#include "velmo/image/offline_image.h"
#include "velmo/image/version_rules.h"
#include "velmo/online/online_access.h"
#include "velmo/online/register_map.h"
#include "velmo/state/node_state.h"
#include "velmo/online/scaling_drive.h"
#include "velmo/state/scaling.h"
#include "velmo/status/status_codes.h"

namespace velmo::files {

namespace {

namespace st = velmo::status;
using catalogue::Descriptor;

constexpr const char* kUserHeader = "Drive--Orvex_Base_Unit";
constexpr const char* kMfgHeader = "Drive--Orvex_Base_Unit--Mfg";
constexpr const char* kEditionAnalog = "(-ANL)";
constexpr const char* kEditionFieldbus = "(-FBN)";

// The reader takes a line this many characters at a time.
constexpr int kLineChunk = 255;
// The fields of a parameter line.
constexpr std::size_t kNameField = 16;
constexpr std::size_t kValueField = 48;
// A failure on parameter line n is reported as n x 100 + c with n at most
// this, so that it stays below the success range.
constexpr int32_t kLastReportedLine = 99;
constexpr int32_t kEndStepLine = 99;

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// ---- reading ----

// The words of one line, split at white space, views into the line buffer.
struct Words {
  static constexpr std::size_t kMax = 4;
  std::array<std::string_view, kMax> w{};
  std::size_t count = 0;  // up to kMax; further words are not kept
};

Words SplitWords(std::string_view line) {
  Words out;
  std::size_t i = 0;
  while (i < line.size() && out.count < Words::kMax) {
    while (i < line.size() && IsSpace(line[i])) ++i;
    if (i == line.size()) break;
    const std::size_t start = i;
    while (i < line.size() && !IsSpace(line[i])) ++i;
    out.w[out.count++] = line.substr(start, i - start);
  }
  return out;
}

// Whether the reader passes over a line: empty, blank, or a comment.
bool IsSkipped(std::string_view line) {
  for (char c : line) {
    if (IsSpace(c)) continue;
    return c == '#';
  }
  return true;
}

class LineReader {
 public:
  explicit LineReader(std::FILE* f) : f_(f) {}

  // The next line that is not skipped, or none at the end of the file.
  std::optional<std::string_view> Next() {
    while (std::fgets(buf_.data(), static_cast<int>(buf_.size()), f_) != nullptr) {
      const std::string_view line(buf_.data(), std::strlen(buf_.data()));
      if (!IsSkipped(line)) return line;
    }
    return std::nullopt;
  }

 private:
  std::FILE* f_;
  std::array<char, kLineChunk + 1> buf_{};
};

// The leading decimal number of a word cut toward zero, 0 when it has none.
int32_t VersionOfWord(std::string_view word) {
  std::size_t i = word.size() > 0 && word[0] == '+' ? 1 : 0;
  double v = 0;
  if (std::from_chars(word.data() + i, word.data() + word.size(), v).ec != std::errc{}) return 0;
  return TruncToInt(v);
}

// A parameter line: a name of up to 16 characters, optional white space, "=",
// optional white space and a value word, of which the first 48 characters are
// taken. False when the line does not give both.
bool ParseParamLine(std::string_view line, std::string_view* name, std::string_view* value) {
  std::size_t i = 0;
  while (i < line.size() && IsSpace(line[i])) ++i;
  const std::size_t nameStart = i;
  while (i < line.size() && !IsSpace(line[i]) && i - nameStart < kNameField) ++i;
  if (i == nameStart) return false;
  *name = line.substr(nameStart, i - nameStart);
  while (i < line.size() && IsSpace(line[i])) ++i;
  if (i == line.size() || line[i] != '=') return false;
  ++i;
  while (i < line.size() && IsSpace(line[i])) ++i;
  const std::size_t valueStart = i;
  while (i < line.size() && !IsSpace(line[i]) && i - valueStart < kValueField) ++i;
  if (i == valueStart) return false;
  *value = line.substr(valueStart, i - valueStart);
  return true;
}

// The model code of a model file string, or none.
std::optional<int32_t> ModelOfText(std::string_view text, int32_t node) {
  const int32_t v = catalogue::FileTextToValue("Model", text, node);
  if (v < 0) return std::nullopt;
  return v;
}

struct FileCloser {
  std::FILE* f;
  ~FileCloser() {
    if (f != nullptr) std::fclose(f);
  }
};

int32_t ReadHeader(LineReader& in, bool isMfg, bool keepVersion, int32_t node,
                   state::NodeRecord& record, FileHeader* h) {
  // Set header: its first word names the set.
  std::optional<std::string_view> line = in.Next();
  if (!line) return st::kWrongFileFormat;
  Words words = SplitWords(*line);
  if (words.count == 0 || words.w[0] != (isMfg ? kMfgHeader : kUserHeader)) {
    return st::kWrongFileFormat;
  }

  // File version: the logic version of the drive whose set it is.
  line = in.Next();
  if (!line) return st::kWrongFileFormat;
  words = SplitWords(*line);
  if (words.count < 2 || words.w[0] != "FileVersion") return st::kWrongFileFormat;
  if (keepVersion) {
    h->fileVersion = 1;
  } else {
    h->fileVersion = VersionOfWord(words.w[1]);
    record.logicVersion = h->fileVersion;
    online::SetCurrentLimitLayouts(h->fileVersion);
  }

  // Drive model and edition.
  line = in.Next();
  if (!line) return st::kWrongModel;
  words = SplitWords(*line);
  if (words.count >= 3) {
    if (words.w[2] == kEditionAnalog) record.driveType = state::kDriveAnalog;
    if (words.w[2] == kEditionFieldbus) record.driveType = state::kDriveFieldbus;
  } else if (words.count == 2) {
    record.driveType = state::kDriveAnalog;
  } else {
    return st::kWrongFileFormat;
  }
  if (words.w[0] != "DriveModel") return st::kWrongFileFormat;
  const std::optional<int32_t> model = ModelOfText(words.w[1], node);
  if (!model) return st::kWrongModel;
  record.model = *model;
  h->model = *model;

  // Active command units: the control mode; velocity when the file ends here.
  h->controlMode = 1;
  line = in.Next();
  if (line) {
    words = SplitWords(*line);
    if (words.count < 2 || words.w[0] != "ActiveCMDUnits") return st::kWrongFileFormat;
    if (words.w[1] == "Torque/Current") {
      h->controlMode = 0;
    } else if (words.w[1] == "Velocity") {
      h->controlMode = 1;
    } else {
      return st::kWrongOpMode;
    }
  }
  return state::SetModeFromFile(node, h->controlMode);
}

int32_t ReadParamLines(LineReader& in, int32_t node, state::NodeRecord& record,
                       const FileHeader& h, std::optional<std::string_view> line) {
  int32_t n = 0;
  for (; line; line = in.Next()) {
    ++n;
    std::string_view name;
    std::string_view value;
    if (!ParseParamLine(*line, &name, &value)) return st::kWrongFileFormat;
    if (n > kMaxParamLines) return st::kLimitExceeded;
    const int32_t c = defaults::SetFromText(name, h.controlMode, h.model, value, node);
    if (name == "EncOutPPR" && node >= 1) record.programmableEncoder = 1;
    if (c != st::kSuccess) return st::WithItem(std::min(n, kLastReportedLine), c);
    if (name.starts_with("BQ")) record.biquadInFile = 1;
  }
  return st::kSuccess;
}

// ---- writing ----

constexpr int32_t kTypeAuxFBType = 3;
constexpr int32_t kTypeCmdGain = 601;
constexpr int32_t kTypeCmdOffset = 602;

bool IsScaled(int32_t datatype) {
  return (datatype >= 10 && datatype <= 599) || datatype == 603 || datatype == 604 ||
         datatype == 752;
}

// The data type a variable is written with: the current limits follow the
// node's logic version (a choice below 3, a percentage from 3).
int32_t FileDatatype(const Descriptor& d, int32_t logicVersion) {
  const std::string_view name = d.name;
  if (name == "ILmtPlus") return logicVersion < 3 ? 1 : 44;
  if (name == "ILmtMinus") return logicVersion < 3 ? 1 : 43;
  return d.datatype;
}

// A variable's engineering value in a node's image, converted in the file's
// model and control mode.
int32_t ImageValue(std::string_view name, int32_t datatype, int32_t mode, int32_t model,
                   int32_t node, double* value) {
  int32_t raw = 0;
  int32_t c = st::kSuccess;
  if (datatype == 0 || datatype == 1) {
    c = online::ReadSlot(name, node, &raw);
    if (c == st::kSuccess) *value = raw;
    return c;
  }
  if (datatype == 2) {
    *value = model;
    return st::kSuccess;
  }
  if (datatype == kTypeAuxFBType) {
    int32_t type = 0;
    c = state::ReadAuxFBType(node, &type);
    if (c == st::kSuccess) *value = type;
    return c;
  }
  if (datatype == kTypeCmdGain || datatype == kTypeCmdOffset) {
    int32_t plus = 0;
    int32_t minus = 0;
    int32_t src = 0;
    c = online::ReadSlot("PWMMinus", node, &minus);
    if (c == st::kSuccess) c = online::ReadSlot("PWMPlus", node, &plus);
    if (c == st::kSuccess) c = online::ReadSlot("CmdSrc", node, &src);
    if (c != st::kSuccess) return c;
    return datatype == kTypeCmdGain ? CmdGainFromLevels(plus, minus, src, mode, model, value)
                                    : CmdOffsetFromLevels(plus, minus, src, mode, model, value);
  }
  if (IsScaled(datatype)) {
    c = online::ReadSlot(name, node, &raw);
    if (c != st::kSuccess) return c;
    return RawToEngineering(datatype, mode, model, raw, node, value);
  }
  return st::kWrongDataType;
}

// One line in the making, bounded: names, values and units are padded into
// fixed fields, and a value wider than its field (only a number can be)
// widens the line as printf would.
class LineBuilder {
 public:
  void Field(std::string_view text, std::size_t width) {
    Append(text);
    for (std::size_t i = text.size(); i < width; ++i) Append(" ");
  }
  void Append(std::string_view text) {
    const std::size_t n = std::min(text.size(), buf_.size() - used_);
    std::memcpy(buf_.data() + used_, text.data(), n);
    used_ += n;
  }
  std::string_view View() const { return {buf_.data(), used_}; }

 private:
  std::array<char, 512> buf_{};
  std::size_t used_ = 0;
};

enum class Form { kText, kNumber, kInteger, kLeftOut };

struct LinePlan {
  Form form = Form::kLeftOut;
  int unitColumn = 0;
};

// How a variable is written, by its data type and the file's edition,
// command source and control mode. 21 for a type without a file form.
int32_t PlanLine(std::string_view name, int32_t datatype, int32_t driveType, int32_t cmdSrc,
                 int32_t mode, LinePlan* plan) {
  const bool analog = driveType == state::kDriveAnalog;
  const bool fieldbus = driveType == state::kDriveFieldbus;
  if (datatype >= 0 && datatype <= 2) {
    *plan = {Form::kText, 0};
  } else if (datatype == 34 || datatype == 242) {
    *plan = {analog ? Form::kNumber : Form::kLeftOut, 0};
  } else if (datatype == 243) {
    *plan = {fieldbus ? Form::kNumber : Form::kLeftOut, 0};
  } else if (catalogue::UpperKey(name) == "FBDIVISOR") {
    *plan = {Form::kInteger, 0};
  } else if (datatype == kTypeAuxFBType) {
    *plan = {fieldbus ? Form::kText : Form::kLeftOut, 0};
  } else if (datatype >= 4 && datatype <= 9) {
    return st::kWrongDataType;
  } else if (datatype >= 10) {
    if (cmdSrc == 0 || cmdSrc == 2) {
      *plan = {Form::kNumber, mode == 1 ? 0 : 1};
    } else if (cmdSrc == 1) {
      *plan = {Form::kNumber, mode == 1 ? 2 : 3};
    } else {
      *plan = {Form::kLeftOut, 0};
    }
  } else {
    return st::kWrongDataType;
  }
  return st::kSuccess;
}

int32_t WriteParamLine(std::FILE* f, const Descriptor& d, int32_t model, int32_t mode,
                       int32_t driveType, int32_t cmdSrc, int32_t node, int32_t logicVersion) {
  const std::string_view name = d.name;
  const int32_t datatype = FileDatatype(d, logicVersion);
  LinePlan plan;
  int32_t c = PlanLine(name, datatype, driveType, cmdSrc, mode, &plan);
  if (c != st::kSuccess || plan.form == Form::kLeftOut) return c;
  double value = 0;
  c = ImageValue(name, datatype, mode, model, node, &value);
  if (c != st::kSuccess) return c;

  LineBuilder line;
  line.Field(name, kNameField);
  line.Append(" = ");
  std::array<char, 400> number{};
  if (plan.form == Form::kText) {
    // A value that no choice names cannot be read back: it is refused.
    const std::optional<std::string> text = catalogue::ValueToFileText(name, TruncToInt(value), node);
    if (!text) return st::kOutOfRange;
    line.Field(*text, kValueField);
  } else {
    const auto r = plan.form == Form::kInteger
                       ? std::to_chars(number.data(), number.data() + number.size(), TruncToInt(value))
                       : std::to_chars(number.data(), number.data() + number.size(), value,
                                       std::chars_format::fixed, 6);
    if (r.ec != std::errc{}) return st::kOutOfRange;
    line.Field(std::string_view(number.data(), static_cast<std::size_t>(r.ptr - number.data())),
               kValueField);
  }
  line.Append(" ");
  const char* unit = d.units[static_cast<std::size_t>(plan.unitColumn)];
  line.Field(unit != nullptr ? unit : "", kNameField);
  line.Append("\n");
  const std::string_view text = line.View();
  return std::fwrite(text.data(), 1, text.size(), f) == text.size() ? st::kSuccess
                                                                    : st::kCannotOpenFile;
}

// The file version written: the drive's logic version for node 0, the node's otherwise.
int32_t FileVersionOf(int32_t node, int32_t* version) {
  if (node != 0) {
    *version = state::Nodes().At(node)->logicVersion;
    return st::kSuccess;
  }
  double logic = 0;
  const int32_t c = online::ReadVariableOnline("LogicVer", &logic);
  if (c != st::kSuccess) return c;
  *version = TruncToInt(logic);
  return st::kSuccess;
}

int32_t WriteAll(std::FILE* f, const catalogue::Selection& variables, bool isMfg, int32_t model,
                 int32_t mode, int32_t driveType, int32_t cmdSrc, int32_t node) {
  int32_t version = 0;
  int32_t c = FileVersionOf(node, &version);
  if (c != st::kSuccess) return c;
  // A model without a file string would give a file no reader takes.
  const std::optional<std::string> modelText = catalogue::ValueToFileText("Model", model, node);
  if (!modelText) return st::kWrongModel;
  if (mode != 0 && mode != 1) return st::kWrongOpMode;
  const char* edition = driveType == state::kDriveAnalog     ? kEditionAnalog
                        : driveType == state::kDriveFieldbus ? kEditionFieldbus
                                                             : "";
  if (std::fprintf(f, "%s \n", isMfg ? kMfgHeader : kUserHeader) < 0 ||
      std::fprintf(f, "FileVersion %d \n", version) < 0 ||
      std::fprintf(f, "DriveModel %s %s\n", modelText->c_str(), edition) < 0 ||
      std::fputs(mode == 1 ? "ActiveCMDUnits Velocity\n" : "ActiveCMDUnits Torque/Current\n", f) <
          0) {
    return st::kCannotOpenFile;
  }
  for (const Descriptor* d : variables) {
    if (d == nullptr || d->name == nullptr) continue;
    c = WriteParamLine(f, *d, model, mode, driveType, cmdSrc, node, version);
    if (c != st::kSuccess) return c;
  }
  return st::kSuccess;
}

}  // namespace

int32_t ReadParamFile(const char* fileName, bool isMfg, bool keepVersion, int32_t node,
                      FileHeader* header) {
  state::NodeRecord* record = state::Nodes().At(node);
  if (record == nullptr) return st::kOutOfRange;
  if (fileName == nullptr) return st::kCannotOpenFile;
  FileCloser file{std::fopen(fileName, "r")};
  if (file.f == nullptr) return st::kCannotOpenFile;
  LineReader in(file.f);
  FileHeader h;
  int32_t c = ReadHeader(in, isMfg, keepVersion, node, *record, &h);
  if (c != st::kSuccess) return c;
  if (node != 0) record->programmableEncoder = 0;
  defaults::BeginSet();
  c = ReadParamLines(in, node, *record, h, in.Next());
  if (c != st::kSuccess) return c;
  std::fclose(file.f);
  file.f = nullptr;
  c = defaults::SetFromText("END", h.controlMode, h.model, {}, node);
  if (c != st::kSuccess) return st::WithItem(kEndStepLine, c);
  if (header != nullptr) *header = h;
  return kReadSuccess;
}

int32_t WriteParamFile(const char* fileName, catalogue::Selection variables, bool isMfg,
                       int32_t model, int32_t controlMode, int32_t driveType,
                       int32_t commandSource, int32_t node) {
  if (state::Nodes().At(node) == nullptr) return st::kOutOfRange;
  if (fileName == nullptr || *fileName == '\0') return st::kCannotOpenFile;
  // The set goes to a file beside the target, which replaces the target only
  // when the whole set is written: a failure leaves the old file as it was.
  const std::string target(fileName);
  const std::string temporary = target + ".velmo-tmp";
  std::FILE* f = std::fopen(temporary.c_str(), "w");
  if (f == nullptr) return st::kCannotOpenFile;
  int32_t c = WriteAll(f, variables, isMfg, model, controlMode, driveType, commandSource, node);
  if (std::fclose(f) != 0 && c == st::kSuccess) c = st::kCannotOpenFile;
  std::error_code ec;
  if (c == st::kSuccess) {
    std::filesystem::rename(temporary, target, ec);
    if (ec) c = st::kCannotOpenFile;
  }
  if (c != st::kSuccess) {
    std::filesystem::remove(temporary, ec);
    return c;
  }
  return kWriteSuccessBase + static_cast<int32_t>(variables.size());
}

std::string ParamLineName(const char* fileName, int32_t n) {
  if (fileName == nullptr || n < 1) return {};
  FileCloser file{std::fopen(fileName, "r")};
  if (file.f == nullptr) return {};
  LineReader in(file.f);
  for (int32_t i = 0; i < 4; ++i) {
    if (!in.Next()) return {};
  }
  for (int32_t i = 1;; ++i) {
    std::optional<std::string_view> line = in.Next();
    if (!line) return {};
    if (i < n) continue;
    std::string_view name;
    std::string_view value;
    if (!ParseParamLine(*line, &name, &value)) return {};
    return std::string(name);
  }
}

catalogue::Selection UserFileSet(int32_t node) {
  return catalogue::Cat().UserNvParams(catalogue::FilterByVersion(node).AsDescriptorFilter());
}

catalogue::Selection MfgFileSet() { return catalogue::Cat().MfgNvParams(); }

}  // namespace velmo::files
