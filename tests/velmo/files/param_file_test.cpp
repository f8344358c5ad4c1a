// Parameter files: the exact text the writer produces (golden files), the
// reader's header rules, skipped lines, limits and failure codes, the flags a
// read sets, a failed write that keeps the old file, and round trips.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_folder.h"
#include "velmo.h"
#include "velmo/catalogue/catalogue.h"
#include "velmo/defaults/defaults.h"
#include "velmo/files/param_file.h"
#include "velmo/image_drive_fixture.h"
#include "velmo/library.h"
#include "velmo/online/pty_drive_fixture.h"
#include "velmo/online/register_map.h"

namespace {

using velmo::Lib;
using velmo::testing::TempFolder;

// Models the round trip covers. A number added here needs a file text, because the writer stops
// with status 9 on a model that has none, as model 20 does in the failure test.
constexpr int32_t kModels[8] = {31, 30, 15, 14, 29, 27, 26, 28};

// Binary mode keeps CR LF pairs as they are on disk, so comparisons see the real line ends. A file
// that cannot be opened reads as an empty string, so the tests check the writer's status before
// they compare contents.
std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces what the file held. The stream closes when the function returns, so the text is on disk
// before a caller hands the path to the reader.
void WriteBytes(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// A golden file as the platform's text files hold it.
std::string Golden(const std::string& name) {
  std::string text = ReadBytes(std::string(VELMO_SOURCE_DIR) + "/tests/velmo/files/golden/" + name);
#ifdef _WIN32
  std::string crlf;
  for (char c : text) {
    // Golden files are kept with plain LF ends, so "a\n" becomes "a\r\n" here to match what the
    // writer produces on Windows.
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  text = crlf;
#endif
  return text;
}

// Gives a node's image value by reference, so tests both read and set it through this one call.
// ASSERT_NE needs a void function, so an unknown name is recorded with EXPECT_NE and the caller
// gets a shared dummy integer instead of a null dereference.
int32_t& Slot(const char* name, int32_t node) {
  velmo::online::RegEntry* e = velmo::online::FindRegEntry(name);
  EXPECT_NE(e, nullptr) << name;
  static int32_t none = 0;
  return e != nullptr ? e->slots[static_cast<std::size_t>(node)] : none;
}

// Fixture for the tests that work on the image. Value and ReadUserText take no node number, so
// they act on the node that SetNode_Velmo last made current; Slot names its node itself.
class ParamFileTest : public velmo::testing::ImageDriveTest {
 protected:
  void SetUp() override {
    ImageDriveTest::SetUp();
    // A fatal failure in SetUp keeps the test body from running, so no test goes on without a
    // folder to write in.
    ASSERT_TRUE(folder_.Ready());
  }

  std::string Path(const std::string& name) const { return folder_.File(name); }

  // Node `node` made current with a drive type, model and logic version and
  // both default sets applied.
  static void DefaultNode(int32_t node, int32_t driveType, int32_t model, int32_t logic) {
    velmo::state::NodeRecord& r = *Lib().nodes.At(node);
    r.driveType = driveType;
    r.model = model;
    r.logicVersion = logic;
    // The logic version is held both in the node record and in the LogicVer slot. They are set
    // together so that code reading either one sees the same version.
    Slot("LogicVer", node) = logic;
    ASSERT_EQ(SetNode_Velmo(static_cast<uint32_t>(node)), 1);
    ASSERT_EQ(velmo::defaults::LoadUserDefaults(node), 1);
    ASSERT_EQ(velmo::defaults::LoadMfgDefaults(node), 1);
  }

  // The header of a user file of an RM-60 drive, analog, version 3, torque.
  static std::string UserHeader(const char* units = "Torque/Current") {
    // The header test cases cut this text by length: the first line is 24 characters with its
    // blank and line end, and the torque units line is 30. Changing either text means changing
    // those offsets too.
    return std::string("Drive--Orvex_Base_Unit \nFileVersion 3 \nDriveModel RM-60_240Vac_6/18Arms (-ANL)\n") +
           "ActiveCMDUnits " + units + "\n";
  }

  // Reuses one file name, so each call replaces the previous text. The result is the reader's own
  // status, 1 for success.
  int32_t ReadUserText(const std::string& text) {
    WriteBytes(Path("in.txt"), text);
    return RDFromFileUser_Velmo(Path("in.txt").c_str());
  }

  static double Value(const char* name) {
    // The odd start value makes a call that reports success without storing anything show up in
    // the comparison that follows.
    double v = -12345;
    EXPECT_EQ(GetVariable_Velmo(name, &v), 1) << name;
    return v;
  }

  TempFolder folder_{"velmo-files"};
};

// ---- the writer's exact text ----

TEST_F(ParamFileTest, WrittenFilesMatchTheGoldenFilesByteForByte) {
  struct Case {
    const char* golden;
    int32_t driveType, model, logic;
    int32_t opMode;  // 0 torque, 1 velocity
    bool mfg;
  };
  const Case cases[] = {
      {"user_rm60_anl_v3_torque.txt", 1, 28, 3, 0, false},
      {"user_rm120_fbn_v4_velocity.txt", 2, 29, 4, 1, false},
      {"user_rl30_anl_v2_velocity.txt", 1, 14, 2, 1, false},
      {"mfg_rm30_fbn_v3.txt", 2, 31, 3, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.golden);
    // Starts each case from a reset library, so settings from the case before cannot reach this
    // file's text.
    velmo::ResetLibrary();
    DefaultNode(1, c.driveType, c.model, c.logic);
    ASSERT_EQ(SetOpMode_Velmo(c.opMode), 1);
    const std::string out = Path(c.golden);
    ASSERT_EQ(c.mfg ? WRToFileMfg_Velmo(out.c_str()) : WRToFileUser_Velmo(out.c_str()), 1);
    // VELMO_UPDATE_GOLDEN=1 rewrites the golden files from what is written now.
    if (std::getenv("VELMO_UPDATE_GOLDEN") != nullptr) {
      WriteBytes(std::string(VELMO_SOURCE_DIR) + "/tests/velmo/files/golden/" + c.golden,
                 ReadBytes(out));
    }
    EXPECT_EQ(ReadBytes(out), Golden(c.golden));
  }
}

TEST_F(ParamFileTest, UnitColumnFollowsCommandSourceAndControlMode) {
  struct Case {
    int32_t cmdSrc, opMode;
    const char* unit;  // of CmdGain; null: numeric lines left out
  };
  // Source 1 selects the percent units and sources 0 and 2 the volt units, while mode 1 gives kRPM
  // and mode 0 gives Arms. The six pairs therefore share four unit texts.
  const Case cases[] = {
      {0, 1, " kRPM/V"}, {0, 0, " Arms/V"}, {2, 1, " kRPM/V"},
      {2, 0, " Arms/V"}, {1, 1, " kRPM/%"}, {1, 0, " Arms/%"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.cmdSrc) + "/" + std::to_string(c.opMode));
    velmo::ResetLibrary();
    DefaultNode(1, 1, 28, 3);
    ASSERT_EQ(SetOpMode_Velmo(c.opMode), 1);
    Slot("CmdSrc", 1) = c.cmdSrc;
    ASSERT_EQ(WRToFileUser_Velmo(Path("u.txt").c_str()), 1);
    const std::string text = ReadBytes(Path("u.txt"));
    // The name is padded to 16 characters and followed by " = ", which makes the 19 characters
    // that the offset below counts.
    const std::size_t at = text.find("CmdGain          = ");
    ASSERT_NE(at, std::string::npos);
    const std::string unit(c.unit);
    // The unit starts after 19 characters of name and sign, 48 of value and one blank, at offset
    // 68 of the line. It fills 16 characters: " kRPM/V" is 7 long, so 9 blanks must follow.
    EXPECT_EQ(text.substr(at + 19 + 48 + 1, 16), unit + std::string(16 - unit.size(), ' '));
  }
  // A command source outside 0 to 2 stops the export before it writes.
  Slot("CmdSrc", 1) = 3;
  // The loop left a file of this name behind. It has to go first, or the existence check could not
  // tell a refused export from a written one.
  std::filesystem::remove(Path("u.txt"));
  EXPECT_EQ(WRToFileUser_Velmo(Path("u.txt").c_str()), 80023);
  EXPECT_FALSE(std::filesystem::exists(Path("u.txt")));
  // Puts back a usable source, so that control mode 4 alone causes the next refusal. Both causes
  // give the same status.
  Slot("CmdSrc", 1) = 0;
  Slot("OpMode", 1) = 4;
  EXPECT_EQ(WRToFileUser_Velmo(Path("u.txt").c_str()), 80023);
}

// The whole file rebuilt with the C library's printf from the image values
// and the descriptors' unit texts, independently of the golden files.
std::string Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Printf(const char* format, ...) {
  char buf[1024];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(buf, sizeof buf, format, args);
  va_end(args);
  // vsnprintf returns the length the full text would have had, which can exceed the buffer. A
  // result of 2000 is cut to the 1023 characters really stored, and a negative result gives an
  // empty string.
  return n < 0 ? std::string() : std::string(buf, std::min<std::size_t>(sizeof buf - 1, static_cast<std::size_t>(n)));
}

TEST_F(ParamFileTest, LinesAreThePrintfFormsOfTheImageValues) {
  // The order is that of the lines in the file and is part of the expected text. It is not
  // strictly alphabetical: BQ0B2 comes before BQ0K1 and BQ0B1.
  const std::vector<const char*> kUserSet = {
      "ARF0", "ARF1", "AuxFBDivisor", "AuxFBType", "BatFDis", "BQ0B2", "BQ0K1", "BQ0B1", "BQ0K2",
      "BQ1B2", "BQ1K1", "BQ1B1", "BQ1K2", "BQ2B2", "BQ2K1", "BQ2B1", "BQ2K2", "BQ3B2", "BQ3K1",
      "BQ3B1", "BQ3K2", "CmdF0", "CmdGain", "CmdInNullEnb", "CmdOffset", "CmdSrc", "Command",
      "CommMode", "CommOff", "DInp1Pol", "DInp2Pol", "DInp3Pol", "DInp4Pol", "DM1Map", "DM2Map",
      "DPoles", "EncOut", "EncOutPPR", "EncOutZOffset", "EnInhibitCCW", "EnInhibitCW", "FBDivisor",
      "FBSrc", "FbType", "FilterType", "FltDiag", "FltRstMode", "GearIn", "GearOut", "HSInp1Pol",
      "I2TF0", "I2TTrip", "ILmtMinus", "ILmtPlus", "ITMode", "KIP", "KPP", "KVFF", "KVI", "KVP",
      "OpMode", "PosCmdSrc", "PosErrorMax", "SelTQKParam", "TQKSpan"};
  const std::vector<const char*> kMfgSet = {"DeadBand", "EMUFunc", "HstSet", "IdCmd", "ITF0",
                                            "IUOffset", "IVOffset", "MTempLimit", "MTempLimitPol",
                                            "PWMFreq", "TQKDiag", "VBusOV", "VBusRG", "VBusUV"};
  struct Case {
    int32_t driveType, model, logic, opMode, cmdSrc;
  };
  const Case cases[] = {
      {1, 28, 3, 0, 0}, {2, 29, 4, 1, 2}, {1, 14, 2, 1, 1}, {2, 27, 4, 0, 1}, {7, 31, 3, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("type " + std::to_string(c.driveType) + " model " + std::to_string(c.model) +
                 " logic " + std::to_string(c.logic) + " mode " + std::to_string(c.opMode) +
                 " source " + std::to_string(c.cmdSrc));
    velmo::ResetLibrary();
    // Type 7 has its defaults loaded as type 1, and only then does the record get its 7. The
    // writer thus meets an edition that is neither analog nor fieldbus on a node that is otherwise
    // fully set up.
    DefaultNode(1, c.driveType == 7 ? 1 : c.driveType, c.model, c.logic);
    Lib().nodes.nodes[1].driveType = c.driveType;  // an edition of neither kind
    ASSERT_EQ(SetOpMode_Velmo(c.opMode), 1);
    Slot("CmdSrc", 1) = c.cmdSrc;
    // Has more decimals than the six that %f prints. The expected line is built from the value
    // read back, not from this number, so rounding in the image does not count as a difference.
    ASSERT_EQ(PutVariable_Velmo("KVP", 0.0123456789), 1);
    // If there is no text, the "?" turns into a plain mismatch in the comparison rather than an
    // access to an empty optional.
    const std::string model = velmo::catalogue::ValueToFileText("Model", c.model, 1).value_or("?");
    // For a type other than 1 or 2 the line ends right after the blank that follows the model
    // name.
    const std::string edition = c.driveType == 1 ? "(-ANL)\n" : c.driveType == 2 ? "(-FBN)\n" : "\n";
    const std::string units = c.opMode == 1 ? "ActiveCMDUnits Velocity\n" : "ActiveCMDUnits Torque/Current\n";
    for (bool mfg : {false, true}) {
      std::string want = Printf("%s \n", mfg ? "Drive--Orvex_Base_Unit--Mfg" : "Drive--Orvex_Base_Unit") +
                         Printf("%s%d \n", "FileVersion ", c.logic) +
                         Printf("DriveModel %s ", model.c_str()) + edition + units;
      for (const char* name : mfg ? kMfgSet : kUserSet) {
        const velmo::catalogue::Descriptor* d = velmo::catalogue::Cat().FindVar(name);
        ASSERT_NE(d, nullptr) << name;
        const std::string n(name);
        int32_t type = d->datatype;
        // The two current limits change form with the logic version. Under version 2 they count as
        // type 1 and are written as text; from version 3 on they count as type 43 and are written
        // as numbers with a unit.
        if (n == "ILmtPlus" || n == "ILmtMinus") type = c.logic < 3 ? 1 : 43;
        // Types 34 and 242 appear for drive type 1 only, types 243 and 3 for drive type 2 only.
        // The type 7 case therefore leaves out all four.
        if ((type == 34 || type == 242) && c.driveType != 1) continue;
        if ((type == 243 || type == 3) && c.driveType != 2) continue;
        // Picks one of four unit texts. Text values, the edition-bound types and FBDivisor use
        // column 0. For the rest, source 1 adds 2 and a mode other than velocity adds 1, so source
        // 1 in torque mode gives column 3, and source 0 in velocity mode gives column 0.
        const int column = type <= 3 || type == 34 || type == 242 || type == 243 || n == "FBDivisor"
                               ? 0
                               : (c.cmdSrc == 1 ? 2 : 0) + (c.opMode == 1 ? 0 : 1);
        const char* unit = d->units[static_cast<std::size_t>(column)];
        if (type <= 3) {
          // A type 3 value is fetched through GetVariable_Velmo, while the lower types are taken
          // as the raw choice number in the image. Either number is then turned into its file
          // text.
          const int32_t raw = type == 3 ? static_cast<int32_t>(Value(name)) : Slot(name, 1);
          const std::string text = velmo::catalogue::ValueToFileText(name, raw, 1).value_or("?");
          want += Printf("%-16s = %-48s %-16s\n", name, text.c_str(), unit);
        } else if (n == "FBDivisor") {
          // FBDivisor is a number outside the text types, yet it is written as a whole number
          // without decimals.
          want += Printf("%-16s = %-48d %-16s\n", name, static_cast<int>(Value(name)), unit);
        } else {
          want += Printf("%-16s = %-48f %-16s\n", name, Value(name), unit);
        }
      }
      const std::string out = Path(mfg ? "m.txt" : "u.txt");
      ASSERT_EQ(mfg ? WRToFileMfg_Velmo(out.c_str()) : WRToFileUser_Velmo(out.c_str()), 1);
#ifdef _WIN32
      std::string crlf;
      for (char ch : want) {
        if (ch == '\n') crlf += '\r';
        crlf += ch;
      }
      want = crlf;
#endif
      EXPECT_EQ(ReadBytes(out), want) << (mfg ? "manufacturing" : "user");
    }
  }
}

TEST_F(ParamFileTest, WriterFailuresLeaveTheOldFileAsItWas) {
  DefaultNode(1, 1, 28, 3);
  const std::string target = Path("keep.txt");
  WriteBytes(target, "the old set\n");
  const velmo::catalogue::Catalogue& cat = velmo::catalogue::Cat();
  // A variable whose type has no file form, after one that has.
  velmo::catalogue::Descriptor odd = *cat.FindVar("KVP");
  odd.datatype = 5;
  // The selection holds pointers, so the altered copy must outlive the writer calls below. The
  // catalogue's own KVP entry stays unchanged.
  const velmo::catalogue::Selection list = {cat.FindVar("KVP"), &odd};
  struct Case {
    int32_t mode, model;
    int32_t status;
  };
  const Case cases[] = {
      {0, 28, 21},  // the odd variable
      {2, 28, 22},  // a control mode of neither unit
      {0, 20, 9},   // a model with no file string
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    // The list holds the odd variable in all three cases, yet the second and third return 22 and
    // 9. A bad control mode or model is thus reported ahead of a bad variable. Calling the writer
    // directly lets a case pass any model and mode without touching the node.
    EXPECT_EQ(velmo::files::WriteParamFile(target.c_str(), list, false, c.model, c.mode, 1, 0, 1),
              c.status);
    EXPECT_EQ(ReadBytes(target), "the old set\n");
  }
  // Nothing is left beside it.
  std::size_t files = 0;
  for (const auto& e : std::filesystem::directory_iterator(folder_.Path())) {
    (void)e;
    ++files;
  }
  // The kept file is the only entry allowed. A partly written file left over from one of the
  // failed calls would raise the count.
  EXPECT_EQ(files, 1u);
  // Node 0 without a drive: its file version (the drive's LogicVer) cannot be
  // read, and nothing is written.
  ASSERT_EQ(SetNode_Velmo(0), 1);
  // Only the range is checked, 60001 to 60099, not one exact status.
  const int32_t c = WRToFileUser_Velmo(target.c_str());
  EXPECT_GT(c, 60000);
  EXPECT_LT(c, 60100);
  EXPECT_EQ(ReadBytes(target), "the old set\n");
  // Back to the offline node, so that the next failure comes from the folder and not from reading
  // node 0's version.
  ASSERT_EQ(SetNode_Velmo(1), 1);
  // A folder that does not exist cannot take a file.
  EXPECT_EQ(WRToFileUser_Velmo(Path("no/such/folder.txt").c_str()), 60031);
  // The success result counts every listed variable, those left out too.
  const velmo::catalogue::Selection two = {cat.FindVar("KVP"), cat.FindVar("AuxFBDivisor")};
  EXPECT_EQ(velmo::files::WriteParamFile(target.c_str(), two, false, 28, 0, 1, 0, 1), 10002);
  EXPECT_EQ(ReadBytes(target).find("AuxFBDivisor"), std::string::npos);
}

// ---- the reader ----

TEST_F(ParamFileTest, ReaderFailureCodes) {
  const std::string h = UserHeader();
  std::string lines150;
  for (int i = 0; i < 150; ++i) lines150 += "KVP = 0.05\n";
  std::string lines119;
  for (int i = 0; i < 119; ++i) lines119 += "KVP = 0.05\n";
  struct Case {
    const char* what;
    std::string text;
    bool mfg;
    int32_t status;
  };
  const std::vector<Case> cases = {
      {"a manufacturing file read as user", "Drive--Orvex_Base_Unit--Mfg \nFileVersion 3 \n", false, 50032},
      {"a user file read as manufacturing", h, true, 50032},
      {"header word in another case", "drive--orvex_base_unit \n" + h.substr(24), false, 50032},
      {"an empty file", "", false, 50032},
      {"only comments", "# nothing\n\n   \n", false, 50032},
      {"ends before the version line", "Drive--Orvex_Base_Unit \n", false, 50032},
      {"version line of one word", "Drive--Orvex_Base_Unit \nFileVersion\n", false, 50032},
      {"version keyword misspelt", "Drive--Orvex_Base_Unit \nFileversion 3\n", false, 50032},
      {"ends before the model line", "Drive--Orvex_Base_Unit \nFileVersion 3 \n", false, 50009},
      {"model line of one word", "Drive--Orvex_Base_Unit \nFileVersion 3 \nDriveModel\n", false, 50032},
      {"model keyword wrong", "Drive--Orvex_Base_Unit \nFileVersion 3 \nModel RM-60_240Vac_6/18Arms\n", false, 50032},
      {"unknown model", "Drive--Orvex_Base_Unit \nFileVersion 3 \nDriveModel RM-61 (-ANL)\n", false, 50009},
      {"over-long model word", "Drive--Orvex_Base_Unit \nFileVersion 3 \nDriveModel " + std::string(200, 'M') + " (-ANL)\n", false, 50009},
      {"over-long header word", "Drive--Orvex_Base_Unit" + std::string(200, 'X') + "\n", false, 50032},
      {"units word unknown", UserHeader("Speed"), false, 50022},
      {"units keyword wrong", h.substr(0, h.size() - 30) + "ActiveUnits Velocity\n", false, 50032},
      {"no blank before =", h + "KVP= 0.05\n", false, 50032},
      {"no value", h + "KVP =\n", false, 50032},
      {"no =", h + "KVP 0.05\n", false, 50032},
      {"a name of 17 characters", h + "ABCDEFGHIJKLMNOPQ = 1\n", false, 50032},
      {"unknown name on line 5", h + "KVP = 0.05\nKVP = 0.05\nKVP = 0.05\nKVP = 0.05\nNoSuch = 1\n", false, 50508},
      {"unknown choice on line 3", h + "KVP = 0.05\nKVI = 4.9\nOpMode = Sideways\n", false, 50323},
      {"line 151", h + lines150 + "KVP = 0.05\n", false, 50012},
      {"a failure past line 98", h + lines119 + "NoSuch = 1\n", false, 59908},
      {"version 5", "Drive--Orvex_Base_Unit \nFileVersion 5 \nDriveModel RM-60_240Vac_6/18Arms (-ANL)\nActiveCMDUnits Velocity\n", false, 33},
      {"version 1", "Drive--Orvex_Base_Unit \nFileVersion 1.5 \nDriveModel RM-60_240Vac_6/18Arms (-ANL)\n", false, 33},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A read that fails can leave values and header settings applied, so each case needs a reset
    // library and then its node selected again.
    velmo::ResetLibrary();
    ASSERT_EQ(SetNode_Velmo(2), 1);
    WriteBytes(Path("in.txt"), c.text);
    EXPECT_EQ(c.mfg ? RDFromFileMfg_Velmo(Path("in.txt").c_str())
                    : RDFromFileUser_Velmo(Path("in.txt").c_str()),
              c.status);
  }
  EXPECT_EQ(RDFromFileUser_Velmo(Path("missing.txt").c_str()), 50031);
  // A null path gives the same status as a missing file.
  EXPECT_EQ(RDFromFileMfg_Velmo(nullptr), 50031);
}

TEST_F(ParamFileTest, ValuesBeforeAFailingLineAndTheHeaderStayApplied) {
  ASSERT_EQ(SetNode_Velmo(2), 1);
  // Starts as the other edition, so the 1 expected below can only come from the (-ANL) in the
  // header.
  Lib().nodes.nodes[2].driveType = 2;
  // The refused choice is the third parameter line, giving 50000 + 3 * 100 + 23. OpMode stands
  // there twice, so the check below shows that the accepted value survives the refused one.
  EXPECT_EQ(ReadUserText(UserHeader("Velocity") + "KVP = 0.0636\nOpMode = Velocity\nOpMode = Sideways\nKVI = 1\n"),
            50323);
  const velmo::state::NodeRecord& r = Lib().nodes.nodes[2];
  EXPECT_EQ(r.model, 28);
  EXPECT_EQ(r.driveType, 1);
  EXPECT_EQ(r.logicVersion, 3);
  EXPECT_EQ(r.controlMode, 1);
  EXPECT_EQ(r.switchS21, 0);
  EXPECT_NEAR(Value("KVP"), 0.0636, 0.002);
  EXPECT_EQ(Slot("OpMode", 2), 1);
}

TEST_F(ParamFileTest, AnUnsupportedVersionIsReportedAfterItsValuesAreApplied) {
  ASSERT_EQ(SetNode_Velmo(2), 1);
  // Status 33 does not mean that nothing changed: the node keeps both the version 5 and the KVP
  // from the file. A caller cannot treat the node as untouched after this result.
  EXPECT_EQ(ReadUserText("Drive--Orvex_Base_Unit \nFileVersion 5 \nDriveModel RM-60_240Vac_6/18Arms (-ANL)\n"
                         "ActiveCMDUnits Torque/Current\nKVP = 0.0318\n"),
            33);
  EXPECT_EQ(Lib().nodes.nodes[2].logicVersion, 5);
  EXPECT_NEAR(Value("KVP"), 0.0318, 0.001);
}

TEST_F(ParamFileTest, HeaderLinesSetTheNodeState) {
  struct Case {
    const char* what;
    std::string text;
    int32_t status;
    int32_t driveType, logic, mode;
  };
  // Without a units line the mode becomes 1, velocity. A missing edition word sets drive type 1,
  // but an unknown one such as (-XYZ) leaves the type the node had.
  const std::string top = "Drive--Orvex_Base_Unit \n";
  const std::vector<Case> cases = {
      {"fieldbus edition", top + "FileVersion 4 \nDriveModel RM-60_240Vac_6/18Arms (-FBN)\nActiveCMDUnits Velocity\n", 1, 2, 4, 1},
      {"no edition text", top + "FileVersion 3 \nDriveModel RM-60_240Vac_6/18Arms\nActiveCMDUnits Torque/Current\n", 1, 1, 3, 0},
      {"another edition word", top + "FileVersion 2 \nDriveModel RM-60_240Vac_6/18Arms (-XYZ)\nActiveCMDUnits Velocity\n", 1, 7, 2, 1},
      {"version 3.9 reads as 3", top + "FileVersion 3.9 \nDriveModel RM-60_240Vac_6/18Arms (-ANL)\n", 1, 1, 3, 1},
      {"ends after the model line", top + "FileVersion 4 \nDriveModel RM-60_240Vac_6/18Arms (-ANL)\n", 1, 1, 4, 1},
      {"comments and blanks anywhere, CR LF ends",
       "# a set\r\n\r\n" + top + "  # between\r\nFileVersion 4 \r\n \t \r\nDriveModel RM-60_240Vac_6/18Arms (-ANL)\r\n"
       "#\r\nActiveCMDUnits Torque/Current\r\n   # KVP = 1\r\n\r\n",
       1, 1, 4, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    velmo::ResetLibrary();
    ASSERT_EQ(SetNode_Velmo(3), 1);
    // A type that no edition word sets, so the (-XYZ) case can show that the old value stays while
    // the other cases show it replaced.
    Lib().nodes.nodes[3].driveType = 7;
    EXPECT_EQ(ReadUserText(c.text), c.status);
    const velmo::state::NodeRecord& r = Lib().nodes.nodes[3];
    EXPECT_EQ(r.model, 28);
    EXPECT_EQ(r.driveType, c.driveType);
    EXPECT_EQ(r.logicVersion, c.logic);
    EXPECT_EQ(r.controlMode, c.mode);
    // The switch is the inverse of the control mode: torque, 0, gives 1 and velocity, 1, gives 0.
    EXPECT_EQ(r.switchS21, 1 - c.mode);
  }
}

TEST_F(ParamFileTest, ManufacturingReadKeepsTheNodeLogicVersion) {
  ASSERT_EQ(SetNode_Velmo(4), 1);
  Lib().nodes.nodes[4].logicVersion = 3;
  // The version word is no number at all. The manufacturing read still succeeds and leaves the
  // record's version 3 in place, while the model does come from the header.
  WriteBytes(Path("m.txt"), "Drive--Orvex_Base_Unit--Mfg \nFileVersion nonsense \n"
                            "DriveModel RM-30_240Vac_3/9Arms (-FBN)\nActiveCMDUnits Velocity\n"
                            "HstSet           = 80.000000\n");
  EXPECT_EQ(RDFromFileMfg_Velmo(Path("m.txt").c_str()), 1);
  EXPECT_EQ(Lib().nodes.nodes[4].logicVersion, 3);
  EXPECT_EQ(Lib().nodes.nodes[4].model, 31);
  EXPECT_NEAR(Value("HstSet"), 80, 1.0);
  velmo::files::FileHeader h;
  // For this file, which the exported call answers with 1, the inner reader returns 10099. The
  // header it fills shows version 1 for the unreadable word, a value that did not reach the node
  // record.
  EXPECT_EQ(velmo::files::ReadParamFile(Path("m.txt").c_str(), true, true, 4, &h), 10099);
  EXPECT_EQ(h.fileVersion, 1);
  EXPECT_EQ(h.model, 31);
  EXPECT_EQ(h.controlMode, 1);
}

TEST_F(ParamFileTest, BiQuadAndProgrammableEncoderFlags) {
  ASSERT_EQ(SetNode_Velmo(5), 1);
  const velmo::state::NodeRecord& r = Lib().nodes.nodes[5];
  EXPECT_EQ(IsFileBiqCoef_Velmo(), 0);
  EXPECT_EQ(ReadUserText(UserHeader() + "BQ0B2 = 0\nNoSuch = 1\n"), 50208);
  EXPECT_EQ(IsFileBiqCoef_Velmo(), 1);  // set by the line taken before the failure
  ASSERT_EQ(ReadUserText(UserHeader() + "EncOutPPR = 32768\n"), 1);
  EXPECT_EQ(IsFileBiqCoef_Velmo(), 1);  // a later read does not clear it
  EXPECT_EQ(r.programmableEncoder, 1);
  ASSERT_EQ(ReadUserText(UserHeader() + "KVP = 0.05\n"), 1);
  EXPECT_EQ(r.programmableEncoder, 0);  // cleared by every read
  ASSERT_EQ(SetNode_Velmo(6), 1);
  EXPECT_EQ(IsFileBiqCoef_Velmo(), 0);  // another node's flag
  ASSERT_EQ(ReadUserText(UserHeader() + "bq0b2 = 1\n"), 1);
  EXPECT_EQ(IsFileBiqCoef_Velmo(), 0);  // the prefix is compared exactly
}

// A file keeps the command levels of the node it is read into except for
// what it carries: one without command lines leaves both levels, one with the
// gain alone keeps the node's offset. Nothing of a file read before reaches
// the next set, not even of one whose reading stopped at a refused line; nor
// do the manufacturing defaults applied after a file change the command gain.
TEST_F(ParamFileTest, AFileChangesTheCommandLevelsOnlyByWhatItCarries) {
  ASSERT_EQ(SetNode_Velmo(2), 1);
  ASSERT_EQ(ReadUserText(UserHeader() + "CmdSrc = Analog_Input\nCmdGain = 1.8\nCmdOffset = 0.25\n"), 1);
  EXPECT_NEAR(Value("CmdGain"), 1.8, 0.02);
  EXPECT_NEAR(Value("CmdOffset"), 0.25, 0.01);
  // Ends on a refused line after taking a gain without an offset. If the reader kept that gain for
  // later, it would show up in the levels of node 3 below.
  ASSERT_EQ(ReadUserText(UserHeader() + "CmdGain = 0.9\nNoSuchVariable = 1\n"), 50208);

  DefaultNode(3, 1, 28, 3);
  // Levels of unequal size, set straight in the image, so that levels swapped or put back to
  // defaults would be noticed.
  Slot("PWMPlus", 3) = 4000;
  Slot("PWMMinus", 3) = -2000;
  ASSERT_EQ(ReadUserText(UserHeader() + "KVP = 0.05\n"), 1);
  EXPECT_EQ(Slot("PWMPlus", 3), 4000);
  EXPECT_EQ(Slot("PWMMinus", 3), -2000);
  // Read before the next file, which carries only a gain. The offset must come out the same
  // although the gain changes.
  const double offset = Value("CmdOffset");
  ASSERT_EQ(ReadUserText(UserHeader() + "CmdGain = 0.5\n"), 1);
  EXPECT_NEAR(Value("CmdGain"), 0.5, 0.005);
  EXPECT_NEAR(Value("CmdOffset"), offset, 0.01);

  // A velocity-mode file, then the manufacturing defaults (converted as torque values).
  ASSERT_EQ(ReadUserText(UserHeader("Velocity") + "CmdGain = 1.0805\n"), 1);
  const int32_t plus = Slot("PWMPlus", 3);
  const int32_t minus = Slot("PWMMinus", 3);
  // Runs twice because a conversion that rescaled the levels could shift them further with each
  // run. The raw integers are compared exactly, with no tolerance.
  for (int run = 0; run < 2; ++run) {
    ASSERT_EQ(SetDefaultMfg_Velmo(), 1);
    EXPECT_EQ(Slot("PWMPlus", 3), plus);
    EXPECT_EQ(Slot("PWMMinus", 3), minus);
  }
  EXPECT_NEAR(Value("CmdGain"), 1.0805, 0.001);
}

TEST_F(ParamFileTest, ParameterLineFields) {
  ASSERT_EQ(SetNode_Velmo(1), 1);
  // Leading blanks, a tab, no blank after "=", and anything after the value.
  ASSERT_EQ(ReadUserText(UserHeader() + "   KVP\t=0.0318 V/A whatever\nPosErrorMax = 200.9xyz\n"), 1);
  EXPECT_NEAR(Value("KVP"), 0.0318, 0.001);
  EXPECT_NEAR(Value("PosErrorMax"), 200, 1.0);
  // The value word is taken to 48 characters.
  ASSERT_EQ(ReadUserText(UserHeader() + "PosErrorMax = " + std::string(45, '0') + "200\n"), 1);
  EXPECT_NEAR(Value("PosErrorMax"), 200, 1.0);
  // 46 zeros and "200" make 49 characters, one more than is taken. The last digit is lost and the
  // value reads as 20; with 45 zeros the word is exactly 48 long and still reads as 200.
  ASSERT_EQ(ReadUserText(UserHeader() + "PosErrorMax = " + std::string(46, '0') + "200\n"), 1);
  EXPECT_NEAR(Value("PosErrorMax"), 20, 1.0);
  // A line longer than 255 characters goes on as a further line.
  EXPECT_EQ(ReadUserText(UserHeader() + "KVP = 0.05 " + std::string(300, 'x') + "\n"), 50032);
  // Here 6 blanks and "# rest" are left after 255 characters. That further line counts as a
  // comment, so the read succeeds.
  EXPECT_EQ(ReadUserText(UserHeader() + "KVP = 0.05 " + std::string(250, ' ') + "# rest\n"), 1);
}

// ---- round trips ----

TEST_F(ParamFileTest, RoundTripIsIdenticalForEveryModelAndEdition) {
  for (int32_t model : kModels) {
    for (int32_t driveType : {1, 2}) {
      for (int32_t logic : {2, 3, 4}) {
        SCOPED_TRACE("model " + std::to_string(model) + " type " + std::to_string(driveType) +
                     " logic " + std::to_string(logic));
        velmo::ResetLibrary();
        DefaultNode(1, driveType, model, logic);
        // Version 3 runs in velocity mode and versions 2 and 4 in torque mode, so both units lines
        // make the round trip.
        ASSERT_EQ(SetOpMode_Velmo(logic == 3 ? 1 : 0), 1);
        ASSERT_EQ(WRToFileUser_Velmo(Path("a.txt").c_str()), 1);
        ASSERT_EQ(WRToFileMfg_Velmo(Path("am.txt").c_str()), 1);
        // Node 2 has had no defaults loaded since the reset, so its settings must come from the
        // two files.
        ASSERT_EQ(SetNode_Velmo(2), 1);
        // This read gives node 2 its logic version. The manufacturing read after it leaves the
        // version alone.
        ASSERT_EQ(RDFromFileUser_Velmo(Path("a.txt").c_str()), 1);
        ASSERT_EQ(RDFromFileMfg_Velmo(Path("am.txt").c_str()), 1);
        EXPECT_EQ(Lib().nodes.nodes[2].driveType, driveType);
        ASSERT_EQ(WRToFileUser_Velmo(Path("b.txt").c_str()), 1);
        ASSERT_EQ(WRToFileMfg_Velmo(Path("bm.txt").c_str()), 1);
        // Comparing the text and not the values shows that a value once written, read and stored
        // prints the same digits again.
        EXPECT_EQ(ReadBytes(Path("a.txt")), ReadBytes(Path("b.txt")));
        EXPECT_EQ(ReadBytes(Path("am.txt")), ReadBytes(Path("bm.txt")));
      }
    }
  }
}

// ---- the drive on the link ----

class ParamFileOnDriveTest : public velmo::testing::PtyDriveTest {
 protected:
  TempFolder folder_{"velmo-files"};
};

TEST_F(ParamFileOnDriveTest, NodeZeroWritesTheDriveLogicVersionAndItsSet) {
  velmo::sim::DriveConfig config;
  config.logic = 2;
  config.model = 30;
  StartDrive(3, config, 115200);
  // A skip raised inside StartDrive ends only that helper, so the test body has to return by
  // itself.
  if (IsSkipped()) return;
  ASSERT_TRUE(folder_.Ready());
  ASSERT_EQ(SetNode_Velmo(0), 1);
  Lib().nodes.nodes[0].model = 30;
  Lib().nodes.nodes[0].logicVersion = 4;  // the record's version is not what is written
  ASSERT_EQ(velmo::defaults::LoadUserDefaults(0), 1);
  const std::string path = folder_.File("drive.txt");
  ASSERT_EQ(WRToFileUser_Velmo(path.c_str()), 1);
  const std::string text = ReadBytes(path);
  // Searching backwards from position 0 can match only at the start, so this is a prefix test. The
  // 2 comes from the simulated drive's configuration, not from the 4 in the node record.
  EXPECT_EQ(text.rfind("Drive--Orvex_Base_Unit \nFileVersion 2 \nDriveModel RM-15_240Vac_1.5/4.5Arms", 0), 0u)
      << text.substr(0, 120);
  // A logic version 2 drive has no BiQuad filters: they are not in its set.
  EXPECT_EQ(text.find("BQ0B2"), std::string::npos);
  // Shows that parameter lines were written at all; without this, an empty set would also pass the
  // BQ0B2 check above.
  EXPECT_NE(text.find("KVP "), std::string::npos);
}

}  // namespace
