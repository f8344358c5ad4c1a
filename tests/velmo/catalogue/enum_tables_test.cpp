// The enumeration tables as the application sees them through the exports:
// every simple table (each alias name on its own), OpMode, the monitor maps by
// model and mode, the file texts, and the exact-spelling rule for names.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "commvelmo/state.h"
#include "velmo.h"
#include "velmo/image/enum_rules.h"
#include "velmo/library.h"

namespace {

using velmo::catalogue::FileTextToValue;
using velmo::catalogue::ValueToFileText;

// Checks the enumeration lookups against expected tables kept as compact strings, which Parse
// splits into value and display pairs whose position is the expected index. The exports take no
// node, so the tests first set the current node, and where it matters its model, control mode or
// encoder flag, in the shared library state; the file text functions get the node as an argument
// instead. ValStr and IdxStr fold an export's success flag and its buffer into one string, so a
// single comparison covers both. The fixture resets the shared state around each test, because the
// settings would otherwise carry over.
struct TableCase {
  const char* name;
  const char* choices;  // "value=display|..." in index order
};

// The display texts in the order the application offers them.
const TableCase kTables[] = {
    {"BatFDis", "0=Enable|1=Disable"},
    {"CmdSrc", "0=Analog Input|1=PWM Input|2=Command Variable"},
    {"CommMode", "0=SetupS2-2|1=TQK|2=6-Step|3=Brush"},
    {"DInp1Pol", "0=Normal|1=Invert"},
    {"DInp2Pol", "0=Normal|1=Invert"},
    {"DInp3Pol", "0=Normal|1=Invert"},
    {"DInp4Pol", "0=Normal|1=Invert"},
    {"EncOut",
     "10=125|11=128|0=500|1=512|2=1000|3=1024|4=2000|5=2048|15=2500|6=4096|7=5000|8=8192|"
     "9=10000|12=16384|13=20000|14=Programmable (32768)"},
    {"EnInhibitCW", "0=Off|1=On"},
    {"EnInhibitCCW", "0=Off|1=On"},
    {"FltDiag", "0=Off|1=Diagnostic blink code"},
    {"ILmtMinus", "0=0|1=33|2=67|3=100"},
    {"ILmtPlus", "0=0|1=33|2=67|3=100"},
    {"ITMode", "0=IT trip faults drive|1=IT trip clamps current limits to IFIdBack"},
    {"DPoles",
     "0=0|1=2|2=4|3=6|4=8|5=10|6=12|7=14|8=16|9=18|10=20|11=22|12=24|13=26|14=28|15=30|"
     "16=32|17=34|18=36|19=38|20=40|21=42|22=44|23=46|24=48|25=50|26=52|27=54|28=56|29=58|"
     "30=60|31=62"},
    {"SelTQKParam", "0=Drive|1=TQK"},
    {"TQKSpan", "0=No Span|1=Span"},
    {"PosCmdSrc", "0=AQuadB|1=Step-Dir"},
    {"FltRstMode", "0=Edge|1=Level"},
    {"FbType", "15=TQK|14=BiSS B|13=BiSS C|12=EnDat 2.2|11=Tamagawa"},
    {"FilterType", "3=ARfx|2=BiQuad"},
    {"DriveOK", "0=Fault|1=No Fault"},
    {"DInp1", "0=On|1=Off"},
    {"DInp1 (EnbHWInp)", "0=On|1=Off"},
    {"EnbHWInp", "0=On|1=Off"},
    {"Enabled", "0=Off|1=On"},
    {"EMUAI", "0=CH_A_Out- More Positive|1=CH_A_Out+ More Positive"},
    {"EMUBI", "0=CH_B_Out- More Positive|1=CH_B_Out+ More Positive"},
    {"ExtFaults",
     "0=No Extended Fault|1=TQK UART Parity Error|2=TQK UART Overrun Error|"
     "3=TQK UART Framing Error|4=TQK Frame Timeout|5=TQK Transfer Incomplete|"
     "6=TQK CRC Error|7=TQK Motor Data Timeout|8=Drive Over Temperature|"
     "9=Drive Under Temperature|10=Drive Peak Current Overload|"
     "11=Drive Output Over Current|12=Option Card Present Timeout|"
     "13=Option Card Watch Dog Timeout|14=Position Step Size Overflow|15=PosErr Overflow|"
     "16=AuxFB Fault|17=TQK UART Overrun Error, More|18=TQK UART Framing Error, More|"
     "19=TQK Frame Timeout, More|20=TQK Transfer Incomplete, More|21=TQK CRC Error, More|"
     "22=TQK Motor Data Timeout, More|23=Drive Over Temp, More|24=Drive Under Temp, More|"
     "25=Drive Short Circuit, More|26=Drive Output Over Current, More|"
     "27=Option Card Read Timeout, More|28=Watch Dog Timeout, More|"
     "29=StepSize Overflow, More|30=PosErr Overflow, More"},
    {"FaultCode",
     "0=No Fault|1=Motor Over Temp|2=Drive Over/Under Temp|3=Drive I*t Too High|"
     "4=Motor I*I*t Too High|5=Optional Battery Low|6=Bus Over Voltage|7=Bus Under Voltage|"
     "8=Motor l-l or l-n Short|9=Output Over Current|10=Hall Fault|"
     "11=TQK Configuration Error|12=J3 FB +5V Short Circuit*|13=TQK Motor Data Error|"
     "14=TQK Sensor Failure|15=TQK UART Error|16=TQK Comm Error|"
     "17=Option Card Watch Dog Timeout|18=PosErr Too Large|19=Option Card Fault"},
    {"FoldBack", "0=Not In Fold Back|1=Fold Back"},
    {"HSInp1", "0=Active|1=Inactive"},
    {"HSInp1Pol", "0=Normal|1=Invert"},
    {"DInp2", "0=Active|1=Inactive"},
    {"DInp2 (InhibitCW)", "0=Active|1=Inactive"},
    {"InhibitCW", "0=Active|1=Inactive"},
    {"DInp3", "0=Active|1=Inactive"},
    {"DInp3 (InhibitCCW)", "0=Active|1=Inactive"},
    {"InhibitCCW", "0=Active|1=Inactive"},
    {"Model",
     "30=RM-15 240Vac 1.5/4.5Arms|31=RM-30 240Vac 3/9Arms|28=RM-60 240Vac 6/18Arms|"
     "15=RL-60 90Vdc  6/18Arms|14=RL-30 90Vdc  3/9Arms|29=RM-120 240Vac 12/30Arms|"
     "27=RM-240 240Vac  24/48Arms|26=RM-480 240Vac  48/96Arms"},
    {"DInp4", "0=Active|1=Inactive"},
    {"DInp4 (MSInp1)", "0=Active|1=Inactive"},
    {"MSInp1", "0=Active|1=Inactive"},
    {"PWMLo", "0=Base PWM Frequency|1=Half Base PWM Frequency"},
    {"TQKExtFaults",
     "0=No Fault|1=TQK Sensor Error|2=No Fault|3=TQK Multi-turn Fault|4=No Fault|"
     "5=No Fault|6=No Fault|7=No Fault"},
    {"SetupS2-1", "0=Velocity|1=Torque/Current"},
    {"SetupS2-2", "0=6-Step|1=TQK"},
    {"SixStep", "0=Drive in TQK Mode|1=Drive in 6-Step Mode"},
    {"SWClrFlt", "0=Not Clear|1=Clear"},
    {"SWEnable", "0=Disable|1=Enable"},
    {"AuxFBType",
     "0=Incremental A Quad B|1=Incremental A Quad B + Halls|2=1 Vpp Sin Cos Incremental|"
     "3=1 Vpp Sin Cos Incremental + Halls|4=EnDat 2.1|5=EnDat 2.1 Linear|6=Mitutoyo"},
    {"AuxFBMitFlt",
     "0=No Faults|1=Detected a CRC error on last data transfer|"
     "2=Data transfer started but did not complete|4=UART frame error|"
     "8=UART over run error|16=Data transfer did not start|"
     "32=Mitutoyo encoder reported a system error|64=Mitutoyo reported a request error"},
    {"AFBHallsDis", "0=Enable|1=Disable"},
    {"AFBDivisorSrc", "0=AuxFBDivisor|1=AuxPPR"},
    {"AFBEnDatEnb", "0=Disable|1=Enable"},
    {"AFBMitEn", "0=Enable|1=Disable"},
    {"AFBSrc", "0=AQB|1=SCD"},
    {"CmdInNullEnb", "0=Enable|1=Disable"},
    {"AuxFBEnDatFlt", "0=No Fault|1=Fault"},
    {"AuxFBPTCFlt", "0=No Fault|1=Fault"},
    {"AuxFBHallFlt", "0=No Fault|1=Fault"},
    {"AuxFBSCDFlt", "0=No Fault|1=Fault"},
    {"EMUFunc", "0=DirAInDirBIn|1=DirAOutDirBIn|2=DirAInDirBOut|3=DirAOutDirBOut"},
    {"MTempLimitPol", "0=Plus|1=Minus"},
    {"FBSrc", "0=Base Unit Feedback|1=Option Card Feedback"},
    {"TQKDiag", "0=Normal|1=Diagnostic"},
    {"EEFuncDone", "0=Incompleted|1=Done"},
    {"KII", "0=Off|1=On"},
    {"TQKDiagEnb", "0=Normal|1=Diagnostic"},
    {"TQKRcv", "0=No Received|1=Received"},
    {"TQKRdy", "0=Not Ready|1=Ready"},
    {"OpMode", "0=Torque/Current|1=Velocity|2=SetupS2-1|3=Position"},
};

// Splits at '|' and keeps the order, so an entry's position in the result is its table index.
// "10=125|11=128|0=500" gives {10, "125"}, {11, "128"}, {0, "500"}: index 0 holds value 10, and
// value 0 sits at index 2. The part before '=' must start with a number, or std::stoi throws.
std::vector<std::pair<int32_t, std::string>> Parse(const char* choices) {
  std::vector<std::pair<int32_t, std::string>> out;
  std::stringstream in(choices);
  std::string item;
  while (std::getline(in, item, '|')) {
    // The first '=' ends the value, so a display text may hold a further '=' but never a '|'.
    std::size_t eq = item.find('=');
    out.emplace_back(std::stoi(item.substr(0, eq)), item.substr(eq + 1));
  }
  return out;
}

// Returns the text on success. On failure it returns the buffer's content inside "<false:...>", so
// a comparison with "<false:untouched>" proves both that the export reported failure and that it
// left the caller's buffer alone. The export gets no buffer length, so the text and its terminator
// must fit the 240 bytes here.
std::string ValStr(const char* name, int32_t value) {
  char text[240] = "untouched";
  if (!GetValStr_Velmo(name, value, text)) return "<false:" + std::string(text) + ">";
  return text;
}

// Works like ValStr, but the number is a position in the table. For EncOut, 0 gives "125" here and
// "500" in ValStr.
std::string IdxStr(const char* name, int32_t index) {
  char text[240] = "untouched";
  if (!GetIdxStr_Velmo(name, index, text)) return "<false:" + std::string(text) + ">";
  return text;
}

class EnumTablesTest : public ::testing::Test {
 protected:
  // Runs before each test, so a node, model or mode chosen by an earlier test cannot decide which
  // text a lookup returns.
  void SetUp() override {
    velmo::comm::ResetCommState();
    velmo::ResetLibrary();
  }
  void TearDown() override { velmo::ResetLibrary(); }

  // An offline node that shows every table's own texts: the drive-dependent
  // rules apply to node 0, and EncOut keeps its programmable text on a node
  // whose firmware has it.
  void UseOfflineNode(int32_t node) {
    // The exports have no node parameter; this selection decides whose settings they consult.
    velmo::Lib().nodes.currentNode = node;
    // Without this flag the expected text "Programmable (32768)" for EncOut value 14 is not
    // assured.
    velmo::Lib().nodes.At(node)->programmableEncoder = 1;
  }
};

// Walks each table by index and checks that index to value, value to index and both text lookups
// agree. Tables whose values are not in rising order, such as EncOut and FbType, are the ones that
// show a mix-up of index and value.
TEST_F(EnumTablesTest, EveryTableInIndexOrderBothWays) {
  UseOfflineNode(1);
  for (const TableCase& t : kTables) {
    SCOPED_TRACE(t.name);
    auto choices = Parse(t.choices);
    for (int32_t i = 0; i < static_cast<int32_t>(choices.size()); ++i) {
      const auto& [value, display] = choices[static_cast<std::size_t>(i)];
      // A number that is in no table, so an output the export failed to write would show up.
      int32_t out = -99;
      // The result comes back twice, as the return value and through the pointer, and both must
      // match.
      EXPECT_EQ(GetIdxVal_Velmo(t.name, i, &out), value) << "index " << i;
      EXPECT_EQ(out, value);
      EXPECT_EQ(IdxStr(t.name, i), display) << "index " << i;
      EXPECT_EQ(GetValIdx_Velmo(t.name, value, &out), i) << "value " << value;
      EXPECT_EQ(out, i);
      EXPECT_EQ(ValStr(t.name, value), display) << "value " << value;
    }
    // The first index outside the table: CmdSrc has three choices, so this is 3.
    const int32_t past = static_cast<int32_t>(choices.size());
    EXPECT_EQ(IdxStr(t.name, past), "<false:untouched>");
    EXPECT_EQ(IdxStr(t.name, -1), "<false:untouched>");
    // An index outside the table gives 2, which is also a real value in many tables: CmdSrc index
    // 2 gives 2 as well. A caller cannot tell the two apart by this result alone. The null output
    // pointer is accepted.
    EXPECT_EQ(GetIdxVal_Velmo(t.name, past, nullptr), 2);
  }
}

// Feeds the same number to both directions, once as an index and once as a value, to pin down the
// differing failure results: -1 for a name without a table, 2 for an unknown index and -2 for an
// unknown value.
TEST_F(EnumTablesTest, LookupResultsAndOutputs) {
  struct Case {
    const char* name;
    int32_t number;
    int32_t idxVal;  // GetIdxVal_Velmo(name, number)
    int32_t valIdx;  // GetValIdx_Velmo(name, number)
  };
  // FbType with 11 shows the two readings: as an index it lies past the five choices and gives 2,
  // while as a value it is the last choice and gives index 4.
  const Case cases[] = {
      {"EncOut", 0, 10, 2},    // index 0 is value 10; value 0 sits at index 2
      {"EncOut", 10, 7, 0},    // index 10 is "5000"
      {"EncOut", 99, 2, -2},   // no such index: 2, not -2
      {"EncOut", -1, 2, -2},
      {"KVP", 0, -1, -1},      // not enumerated
      {"NoSuchVar", 0, -1, -1},
      {"FbType", 0, 15, -2},   // the choices run 15 down to 11
      {"FbType", 11, 2, 4},
      {"TQKExtFaults", 7, 7, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.number));
    // Set again before the second call as well, so that each call must write its own result;
    // failure codes are written to the output too.
    int32_t out = -99;
    EXPECT_EQ(GetIdxVal_Velmo(c.name, c.number, &out), c.idxVal);
    EXPECT_EQ(out, c.idxVal);
    out = -99;
    EXPECT_EQ(GetValIdx_Velmo(c.name, c.number, &out), c.valIdx);
    EXPECT_EQ(out, c.valIdx);
  }
  EXPECT_EQ(ValStr("KVP", 0), "<false:untouched>");
  // EncOut uses the values 0 to 15 without a gap, so 16 is the first one that has no entry.
  EXPECT_EQ(ValStr("EncOut", 16), "<false:untouched>");
  EXPECT_EQ(ValStr("OpMode", 3), "Position");
  EXPECT_EQ(ValStr("OpMode", 4), "<false:untouched>");
  // Null areas are refused, not written.
  EXPECT_EQ(GetValStr_Velmo("CmdSrc", 1, nullptr), 0);
  // The name and the buffer are both null here, and the call still has to return 0.
  EXPECT_EQ(GetIdxStr_Velmo(nullptr, 1, nullptr), 0);
  // A null name gives the same -1 as a name without a table.
  EXPECT_EQ(GetValIdx_Velmo(nullptr, 1, nullptr), -1);
}

TEST_F(EnumTablesTest, NamesMatchOnlyAsWritten) {
  // Variants in case, inner blank, leading blank and trailing blank, plus the empty name. Folding
  // case or trimming in the name lookup would make some of them match.
  const char* names[] = {"cmdsrc", "CMDSRC", "opmode", "OPMODE", "dm1map", "DM2MAP",
                         "dinp1 (enbhwinp)", "DInp1(EnbHWInp)", " CmdSrc", "CmdSrc ", ""};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    EXPECT_EQ(ValStr(name, 1), "<false:untouched>");
    EXPECT_EQ(GetValIdx_Velmo(name, 1, nullptr), -1);
    EXPECT_EQ(GetIdxVal_Velmo(name, 1, nullptr), -1);
    // The text and value 1 would match in CmdSrc, so -1 shows that the name itself was refused; an
    // unknown text in a known table gives -2 instead.
    EXPECT_EQ(FileTextToValue(name, "PWM_Input", 1), -1);
    EXPECT_FALSE(ValueToFileText(name, 1, 1).has_value());
  }
  // The exact spellings do succeed with the same value, so the failures above come from the
  // spelling and not from the value or the node.
  EXPECT_EQ(ValStr("CmdSrc", 1), "PWM Input");
  EXPECT_EQ(ValStr("DInp1 (EnbHWInp)", 1), "Off");
}

// The monitor maps follow the node's model and control mode.
TEST_F(EnumTablesTest, MonitorMapsByModelAndMode) {
  // Each member is the text for one map value. The suffix Torque stands for control mode 0 and
  // Other for mode 1; members without a suffix are expected in both modes, apart from model 20.
  struct Case {
    int32_t model;
    const char* dm1Value2;
    const char* dm1Value6;
    const char* dm2Value1Torque;
    const char* dm2Value1Other;
    const char* dm2Value4;
    const char* dm2Value0;
  };
  // The scales of one model cannot be derived from each other: model 29 has 25.42 for IdFB but
  // 20.33 for CmdIn, and model 27 has 40.68 against 40.656. Models 28 and 15 share their current
  // texts and differ in the voltage ones, 134.5 against 33.63 and 380 against 95.
  const Case cases[] = {
      {29, "IdFB 25.42 Arms/V", "VdCmd 134.5 V/V", "CmdIn 20.33 Arms/V", "CmdIn 9155 RPM/V",
       "I2TFilt 643.68 A^2/V", "VBus 380 V/V"},
      {28, "IdFB 15.25 Arms/V", "VdCmd 134.5 V/V", "CmdIn 15.25 Arms/V", "CmdIn 9155 RPM/V",
       "I2TFilt 231.7 A^2/V", "VBus 380 V/V"},
      {31, "IdFB 7.627 Arms/V", "VdCmd 134.5 V/V", "CmdIn 7.627 Arms/V", "CmdIn 9155 RPM/V",
       "I2TFilt 57.93 A^2/V", "VBus 380 V/V"},
      {30, "IdFB 3.813 Arms/V", "VdCmd 134.5 V/V", "CmdIn 3.813 Arms/V", "CmdIn 9155 RPM/V",
       "I2TFilt 14.48 A^2/V", "VBus 380 V/V"},
      {15, "IdFB 15.25 Arms/V", "VdCmd 33.63 V/V", "CmdIn 15.25 Arms/V", "CmdIn 9155 RPM/V",
       "I2TFilt 231.7 A^2/V", "VBus 95 V/V"},
      {14, "IdFB 7.627 Arms/V", "VdCmd 33.63 V/V", "CmdIn 7.627 Arms/V", "CmdIn 9155 RPM/V",
       "I2TFilt 57.93 A^2/V", "VBus 95 V/V"},
      {27, "IdFB 40.68 Arms/V", "VdCmd 134.5 V/V", "CmdIn 40.656 Arms/V", "CmdIn 9155 RPM/V",
       "I2TFilt 1647.82 A^2/V", "VBus 380 V/V"},
      {26, "IdFB 81.35 Arms/V", "VdCmd 134.5 V/V", "CmdIn 81.312 Arms/V", "CmdIn 9155 RPM/V",
       "I2TFilt 6591.2832 A^2/V", "VBus 380 V/V"},
      // A model without columns of its own: column 1 in torque mode, column 7
      // (the RM-240 torque texts) in the other modes.
      {20, "IdFB 25.42 Arms/V", "VdCmd 134.5 V/V", "CmdIn 20.33 Arms/V", "CmdIn 40.656 Arms/V",
       "I2TFilt 643.68 A^2/V", "VBus 380 V/V"},
  };
  // Node 0 and a numbered node keep their model and mode in different places, so the same
  // expectations run over both.
  for (int32_t node : {0, 3}) {
    for (const Case& c : cases) {
      SCOPED_TRACE("node " + std::to_string(node) + " model " + std::to_string(c.model));
      velmo::Lib().nodes.currentNode = node;
      // Puts model and mode where the lookup reads them for this node: the online fields for node
      // 0, the node's own record otherwise. Setting the wrong pair would leave the map on an
      // earlier case's model.
      auto setContext = [&](int32_t mode) {
        if (node == 0) {
          velmo::Lib().nodes.onlineModel = c.model;
          velmo::Lib().nodes.onlineControlMode = mode;
        } else {
          velmo::Lib().nodes.At(node)->model = c.model;
          velmo::Lib().nodes.At(node)->controlMode = mode;
        }
      };
      setContext(0);
      EXPECT_EQ(ValStr("DM1Map", 2), c.dm1Value2);
      EXPECT_EQ(ValStr("DM1Map", 6), c.dm1Value6);
      EXPECT_EQ(ValStr("DM2Map", 1), c.dm2Value1Torque);
      // In these maps the index equals the value, so both lookups must give the same text.
      EXPECT_EQ(IdxStr("DM2Map", 1), c.dm2Value1Torque);
      EXPECT_EQ(ValStr("DM2Map", 4), c.dm2Value4);
      EXPECT_EQ(ValStr("DM2Map", 0), c.dm2Value0);
      setContext(1);
      EXPECT_EQ(ValStr("DM2Map", 1), c.dm2Value1Other);
      // Model 20 moves to another column when the mode changes, so even a text that is fixed for
      // the other models changes: value 2 goes from 25.42 to 40.68 Arms/V.
      EXPECT_EQ(ValStr("DM1Map", 2), c.model == 20 ? "IdFB 40.68 Arms/V" : c.dm1Value2);
      // Both maps hold the values 0 to 7 at the same indexes, whatever the model or mode.
      for (int32_t v = 0; v < 8; ++v) {
        EXPECT_EQ(GetValIdx_Velmo("DM1Map", v, nullptr), v);
        EXPECT_EQ(GetIdxVal_Velmo("DM2Map", v, nullptr), v);
      }
      EXPECT_EQ(ValStr("DM1Map", 8), "<false:untouched>");
      EXPECT_EQ(GetIdxVal_Velmo("DM2Map", 8, nullptr), 2);
    }
  }
}

// Reads each map text in mode 0 and again in mode 1 on the same node and compares the two, so it
// covers map values that have no literal expectation in the table of models.
TEST_F(EnumTablesTest, MonitorMapTextsAreTheSameInBothModesButForTheCommandInput) {
  velmo::Lib().nodes.currentNode = 2;
  // Model 20 is left out on purpose: it has no columns of its own, and its other texts do change
  // with the mode.
  for (int32_t model : {29, 28, 31, 30, 15, 14, 27, 26}) {
    SCOPED_TRACE(model);
    velmo::Lib().nodes.At(2)->model = model;
    for (const char* map : {"DM1Map", "DM2Map"}) {
      for (int32_t v = 0; v < 8; ++v) {
        velmo::Lib().nodes.At(2)->controlMode = 0;
        std::string torque = ValStr(map, v);
        velmo::Lib().nodes.At(2)->controlMode = 1;
        std::string other = ValStr(map, v);
        // The conversion to std::string compares the characters; comparing the two pointers would
        // not.
        if (std::string(map) == "DM2Map" && v == 1) {
          EXPECT_EQ(other, "CmdIn 9155 RPM/V");
        } else {
          EXPECT_EQ(torque, other) << map << " " << v;
        }
      }
    }
  }
}

// File texts: blanks become underscores unless the table gives its own.
TEST_F(EnumTablesTest, FileTexts) {
  UseOfflineNode(4);
  // The model decides the two monitor map texts below: 33.63 V/V for DM1Map value 6 and 231.7
  // A^2/V for DM2Map value 4.
  velmo::Lib().nodes.At(4)->model = 15;
  struct Case {
    const char* name;
    int32_t value;
    const char* file;
  };
  // Many file texts cannot be worked out from the display text. ExtFaults 17 loses its ", More"
  // and so becomes equal to the text of value 2, and AuxFBType 5 has an underscore and a blank
  // side by side. Files already written depend on these exact spellings when they are read back.
  const Case cases[] = {
      {"CmdSrc", 1, "PWM_Input"},
      {"Model", 15, "RL-60_90Vdc_6/18Arms"},  // one underscore for two blanks
      {"Model", 14, "RL-30_90Vdc_3/9Arms"},
      {"Model", 27, "RM-240_240Vac_24/48Arms"},
      {"Model", 26, "RM-480_240Vac_48/96Arms"},
      {"Model", 30, "RM-15_240Vac_1.5/4.5Arms"},
      {"FilterType", 2, "BIQuad"},
      {"SWClrFlt", 0, "Not Clear"},           // keeps its blank
      {"FaultCode", 19, "Option Card Fault"},
      {"FaultCode", 12, "J3_FB_+5V_Short_Circuit*"},
      {"AuxFBType", 5, "EnDat_2.1 Linear"},
      {"AuxFBType", 6, "Mitutoyo"},
      {"AuxFBMitFlt", 0, "NoFaults"},
      {"AuxFBMitFlt", 1, "MitCRC"},
      {"AuxFBMitFlt", 2, "MitTransIncomp"},
      {"AuxFBMitFlt", 4, "MitFE"},
      {"AuxFBMitFlt", 8, "MitOR"},
      {"AuxFBMitFlt", 16, "MitTimeout"},
      {"AuxFBMitFlt", 32, "MitSysErr"},
      {"AuxFBMitFlt", 64, "MitRegErr"},
      {"ExtFaults", 17, "TQK_UART_Overrun_Error"},
      {"ExtFaults", 21, "CRC_Error"},
      {"ExtFaults", 23, "Drive_Over_Temp"},
      {"ExtFaults", 30, "PosErr_Overflow"},
      {"OpMode", 0, "Torque/Current"},
      {"OpMode", 2, "SetupS2-1"},
      {"EncOut", 14, "Programmable_(32768)"},
      {"DM1Map", 6, "VdCmd_33.63_V/V"},
      {"DM2Map", 4, "I2TFilt_231.7_A^2/V"},
      {"ITMode", 1, "IT_trip_clamps_current_limits_to_IFIdBack"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.value));
    // The fallback turns a missing text into a plain mismatch, where dereferencing an empty
    // optional would be undefined.
    EXPECT_EQ(ValueToFileText(c.name, c.value, 4).value_or("<none>"), c.file);
  }
  // An unknown value in a known table and a name without a table look the same here: both give an
  // empty optional.
  EXPECT_FALSE(ValueToFileText("CmdSrc", 3, 4).has_value());
  EXPECT_FALSE(ValueToFileText("KVP", 0, 4).has_value());
}

// Reading a file text takes the first entry that has it, exactly as written.
TEST_F(EnumTablesTest, FileTextToValueTakesTheFirstExactMatch) {
  UseOfflineNode(2);
  struct Case {
    const char* name;
    const char* text;
    int32_t value;
  };
  // A text that the table does not have gives -2, and a name without a table gives -1. "CRC_Error"
  // reads as 21 and not 6, because value 6 writes a different text.
  const Case cases[] = {
      {"TQKExtFaults", "No_Fault", 0},        // six entries share it
      {"ExtFaults", "TQK_UART_Overrun_Error", 2},
      {"ExtFaults", "PosErr_Overflow", 15},
      {"ExtFaults", "CRC_Error", 21},
      {"FilterType", "BIQuad", 2},
      {"FilterType", "BiQuad", -2},           // the display spelling is not the file text
      {"SWClrFlt", "Not Clear", 0},
      {"SWClrFlt", "Not_Clear", -2},
      {"Model", "RL-60_90Vdc_6/18Arms", 15},
      {"Model", "RL-60_90Vdc__6/18Arms", -2},
      {"CmdSrc", "PWM_Input", 1},
      {"CmdSrc", "pwm_input", -2},
      {"CmdSrc", "PWM_Input ", -2},
      {"CmdSrc", "PWM Input", -2},
      {"CmdSrc", "", -2},
      {"KVP", "1", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " '" + c.text + "'");
    EXPECT_EQ(FileTextToValue(c.name, c.text, 2), c.value);
  }
}

// Writing a value's file text and reading it back gives the value, except
// where an earlier entry has the same file text.
TEST_F(EnumTablesTest, FileTextRoundTrip) {
  UseOfflineNode(5);
  // Each pair is the value written and the value read back. ExtFaults 17 writes
  // "TQK_UART_Overrun_Error", which value 2 already has, so it returns as 2. Value 23 is not
  // listed, since its "Drive_Over_Temp" differs from the text of value 8. If a file text changes
  // so that two entries become equal or stop being equal, this list has to change too.
  const std::vector<std::pair<std::string, std::vector<std::pair<int32_t, int32_t>>>> shadowed = {
      {"ExtFaults", {{17, 2}, {18, 3}, {19, 4}, {20, 5}, {22, 7}, {26, 11}, {30, 15}}},
      {"TQKExtFaults", {{2, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}}},
  };
  for (const TableCase& t : kTables) {
    SCOPED_TRACE(t.name);
    for (const auto& choice : Parse(t.choices)) {
      const int32_t value = choice.first;
      std::optional<std::string> file = ValueToFileText(t.name, value, 5);
      // Stops the test at the first missing text, because the optional is dereferenced below.
      ASSERT_TRUE(file.has_value()) << value;
      // A value is expected to come back as itself unless a pair for this table says otherwise.
      int32_t expected = value;
      for (const auto& [name, pairs] : shadowed) {
        if (name != t.name) continue;
        for (const auto& [from, to] : pairs) {
          if (from == value) expected = to;
        }
      }
      EXPECT_EQ(FileTextToValue(t.name, *file, 5), expected) << *file;
    }
  }
}

}  // namespace
