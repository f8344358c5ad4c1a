// Which variables apply to a node's configuration: the rule table for nodes 1
// to 6 from their image, for node 0 from the virtual drive (in-process, over a
// pseudo-terminal and over the fieldbus), with the configuration reads each
// answer makes; and which variables are live values.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/commvelmo/fieldbus_fixture.h"
#include "tests/velmo/image_drive_fixture.h"
#include "tests/velmo/online/pty_drive_fixture.h"
#include "velmo.h"
#include "velmo/library.h"
#include "velmo/online/register_map.h"
#include "velmo/state/node_state.h"
#include "velmo/state/scaling.h"

namespace velmo::testing {
namespace {

// Outside the answers the rules give (-1, 0 and 1), so a flag or type still at 77 shows that the
// call wrote nothing.
constexpr int32_t kUntouched = 77;

// Writes the raw value straight into the node's slot of the register map, so a test can also store
// values such as OpMode 5. The node indexes the slots unchecked and has to be a valid one.
void SetSlot(const char* name, int32_t node, int32_t raw) {
  online::RegEntry* e = online::FindRegEntry(name);
  // A fatal assertion leaves only this helper: on an unknown name the test is marked failed, but
  // the caller goes on with the slot unset.
  ASSERT_NE(e, nullptr) << name;
  e->slots[static_cast<size_t>(node)] = raw;
}

// The five flag slots of an auxiliary feedback type.
void SetAuxFBType(int32_t node, int32_t type) {
  // The type has no slot of its own; the library composes it from five flags, so a test has to
  // split it first. If the split fails, the helper returns before any slot is written.
  AuxFBFlags f;
  ASSERT_EQ(1, AuxFBTypeToFlags(type, &f));
  SetSlot("AFBMitEn", node, f.mitEn);
  SetSlot("AFBHallsDis", node, f.hallsDis);
  SetSlot("AFBDivisorSrc", node, f.divisorSrc);
  SetSlot("AFBEnDatEnb", node, f.enDatEnb);
  SetSlot("AFBSrc", node, f.src);
}

// --- nodes 1 to 6: the node record and its image ------------------------------

struct ImageCase {
  const char* name;
  // 1 is the analog edition and 2 the fieldbus edition; 0 and 3 stand for drives that are neither.
  int32_t driveType;
  int32_t opMode;
  // Kept in the node record, not in a slot, so it has a field of its own here. It changes answers
  // for OpMode 2 and is given in other rows to show that it is ignored there.
  int32_t switchS21;
  std::vector<std::pair<const char*, int32_t>> slots;  // beside OpMode
  // 1 applies, 0 does not, and -1 is a separate answer that must not be merged with 0: on drive
  // type 1 EnDatPPR gives 0 but EnDatDistMT gives -1.
  int32_t flag;
  // The return value, separate from the flag. Rows leave it at 1 except for ARF0 and ARF1 on a
  // drive of neither edition, which return 0 and still write flag 1.
  int32_t status = 1;
};

// Connects no drive: the answers for these nodes have to come from the node record and the image
// slots alone.
class ApplicabilityImageTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetLibrary(); }
  // The library state is shared by the whole process, so it is also reset afterwards to keep slots
  // and drive types out of later tests.
  void TearDown() override { ResetLibrary(); }

  // Runs each row as a configuration of its own on one node. The node must be in the table, as the
  // record is dereferenced without a check.
  void Run(const std::vector<ImageCase>& cases, int32_t node) {
    for (const ImageCase& c : cases) {
      // Without a reset per row, a slot set by one row, such as SelTQKParam 1, would still be
      // there for the next, which lists only the slots it needs.
      ResetLibrary();
      SCOPED_TRACE(::testing::Message() << '"' << c.name << "\" drive type " << c.driveType
                                        << " OpMode " << c.opMode << " S2-1 " << c.switchS21);
      state::NodeRecord& r = *state::Nodes().At(node);
      r.driveType = c.driveType;
      r.switchS21 = c.switchS21;
      SetSlot("OpMode", node, c.opMode);
      for (const auto& [slot, value] : c.slots) SetSlot(slot, node, value);
      int32_t flag = kUntouched;
      EXPECT_EQ(c.status, GetParamEnabled_Velmo(c.name, node, &flag));
      EXPECT_EQ(c.flag, flag);
    }
  }
};

TEST_F(ApplicabilityImageTest, RulesByEditionModeAndConfiguration) {
  // KVP on drive type 1 shows how conditions stack. In OpMode 2 with SelTQKParam 0 it is 1 while
  // S2-1 is 0, and 0 once S2-1 is 1; SelTQKParam 1 makes it 0 even with S2-1 at 0. On drive type 2
  // FBSrc 1 overrides SelTQKParam, so OpMode 1 with both set gives 1.
  Run({
          // ARF0/ARF1: the analog edition by OpMode, S2-1 choosing for OpMode 2.
          {"ARF0", 1, 2, 1, {}, 0},
          {"ARF0", 1, 2, 0, {}, 1},
          {"ARF1", 1, 0, 0, {}, 0},
          {"ARF1", 1, 3, 1, {}, 1},
          {"ARF0", 2, 2, 1, {}, 1},
          {"ARF0", 2, 3, 0, {}, 0},
          // Names are exact: other spellings are named by no rule.
          {"arf0", 1, 2, 1, {}, 1},
          {"ARF0 ", 1, 2, 1, {}, 1},
          {"kvp", 1, 0, 0, {}, 1},
          {"VBus", 2, 0, 0, {}, 1},
          {"CmdInNullEnb", 2, 1, 0, {}, 0},
          {"CmdInNullEnb", 1, 1, 0, {}, 1},
          {"Command", 1, 1, 0, {{"CmdSrc", 2}}, 1},
          {"Command", 1, 1, 0, {{"CmdSrc", 0}}, 0},
          {"Command", 2, 1, 0, {{"CmdSrc", 2}}, 0},
          {"CommMode", 2, 1, 0, {{"FBSrc", 1}}, 0},
          {"CommMode", 2, 1, 0, {{"FBSrc", 0}}, 1},
          {"CommMode", 1, 1, 0, {{"FBSrc", 1}}, 1},
          // Motor parameters the TQK may supply.
          {"I2TF0", 1, 1, 0, {{"SelTQKParam", 1}}, 0},
          {"DPoles", 1, 1, 0, {{"SelTQKParam", 0}}, 1},
          {"ILmtPlus", 2, 1, 0, {{"FBSrc", 1}, {"SelTQKParam", 1}}, 1},
          {"KIP", 2, 1, 0, {{"FBSrc", 0}, {"SelTQKParam", 1}}, 0},
          {"EncOut", 1, 3, 0, {{"PosCmdSrc", 0}}, 0},
          {"EncOutPPR", 1, 3, 0, {{"PosCmdSrc", 1}}, 1},
          {"EncOut", 1, 1, 0, {{"PosCmdSrc", 0}}, 1},
          {"EncOut", 2, 3, 0, {{"PosCmdSrc", 0}}, 1},
          {"GearIn", 1, 2, 0, {}, 0},
          {"GearOut", 1, 3, 0, {}, 1},
          {"GearIn", 2, 3, 0, {}, -1},
          {"KPP", 1, 3, 0, {}, 1},
          {"KVFF", 1, 1, 0, {}, 0},
          {"KPP", 2, 3, 0, {}, 0},
          {"PosErrorMax", 1, 3, 0, {}, 1},
          {"PosCmdSrc", 2, 3, 0, {}, 0},
          {"KVI", 1, 0, 0, {}, 0},
          {"KVI", 1, 2, 1, {}, 0},
          {"KVI", 1, 2, 0, {}, 1},
          {"KVI", 2, 2, 1, {}, 1},
          {"KVI", 2, 0, 0, {}, 0},
          {"KVP", 1, 0, 0, {}, 0},
          {"KVP", 1, 1, 0, {{"SelTQKParam", 1}}, 0},
          {"KVP", 1, 3, 0, {{"SelTQKParam", 0}}, 1},
          {"KVP", 1, 2, 0, {{"SelTQKParam", 1}}, 0},
          {"KVP", 1, 2, 0, {{"SelTQKParam", 0}}, 1},
          {"KVP", 1, 2, 1, {{"SelTQKParam", 0}}, 0},
          {"KVP", 2, 0, 0, {{"FBSrc", 1}}, 0},
          {"KVP", 2, 1, 0, {{"FBSrc", 1}, {"SelTQKParam", 1}}, 1},
          {"KVP", 2, 1, 0, {{"FBSrc", 0}, {"SelTQKParam", 1}}, 0},
          {"KVP", 2, 2, 0, {{"FBSrc", 0}, {"SelTQKParam", 0}}, 1},
          // Programming, option card feedback, never enabled.
          {"ISPErase", 2, 1, 0, {}, -1},
          {"ISPConfig", 1, 1, 0, {}, -1},
          {"AuxFBType", 2, 1, 0, {}, 1},
          {"AFBSrc", 1, 1, 0, {}, -1},
          {"AuxFBSCDFlt", 2, 1, 0, {}, 1},
          {"FaultHistory", 2, 1, 0, {}, 0},
          {"VerLW", 1, 1, 0, {}, 0},
          {"FAULTHISPNTR", 1, 1, 0, {}, 0},
          {"EnDatPPR", 1, 1, 0, {}, 0},
          {"EnDatDistMT", 1, 1, 0, {}, -1},
          {"AuxFBDivisor", 1, 1, 0, {}, -1},
      },
      2);
}

// An image slot can hold an OpMode above 3 (set straight in the slot).
TEST_F(ApplicabilityImageTest, OpModeSlotAboveThreeFollowsTheOtherwiseColumns) {
  // These values are not simply treated as OpMode 3: EncOut with PosCmdSrc 0 is 0 in OpMode 3 but
  // 1 in OpMode 5. KVI is 1 here despite S2-1 being 1, because the switch counts in OpMode 2 only.
  Run({
          {"ARF0", 1, 5, 0, {}, 0},
          {"ARF1", 2, 4, 0, {}, 0},
          {"GearIn", 1, 5, 0, {}, 1},
          {"KPP", 1, 7, 0, {}, 1},
          {"KVP", 1, 5, 0, {{"SelTQKParam", 1}}, 1},
          {"KVI", 1, 5, 1, {}, 1},
          {"EncOut", 1, 5, 0, {{"PosCmdSrc", 0}}, 1},
      },
      5);
}

// A drive type that is neither edition has a column of its own: no rule may
// fall through to the analog or fieldbus answers.
TEST_F(ApplicabilityImageTest, DriveTypeOfNeitherEditionHasItsOwnAnswers) {
  // AuxFBType 4 (EnDat 2.1) in its flag slots; AFBMitEn is 1 already.
  const std::vector<std::pair<const char*, int32_t>> enDat = {
      {"AFBHallsDis", 1}, {"AFBDivisorSrc", 1}, {"AFBEnDatEnb", 1}, {"AFBSrc", 1}};
  // GearIn in OpMode 3 shows the three columns apart: 1 for drive type 1, -1 for drive type 2 and
  // 0 here. Likewise FBSrc 1 turns CommMode off on drive type 2 but leaves it at 1 here. In the
  // two anti-resonance rows the seventh value is the expected status.
  Run({
          // Anti-resonance: enabled, but the answer is 0.
          {"ARF0", 0, 1, 0, {}, 1, 0},
          {"ARF1", 3, 3, 0, {}, 1, 0},
          {"CmdInNullEnb", 0, 1, 0, {}, 1},
          {"Command", 0, 1, 0, {{"CmdSrc", 2}}, 0},
          {"CommMode", 0, 1, 0, {{"FBSrc", 1}}, 1},
          {"I2TF0", 0, 1, 0, {{"SelTQKParam", 0}}, 0},
          {"ILmtMinus", 3, 1, 0, {{"FBSrc", 1}, {"SelTQKParam", 0}}, 0},
          {"EncOut", 0, 3, 0, {{"PosCmdSrc", 0}}, 1},
          {"GearIn", 0, 3, 0, {}, 0},
          {"KVFF", 0, 3, 0, {}, 0},
          {"PosErrorMax", 0, 3, 0, {}, 0},
          {"KVI", 0, 0, 0, {}, 0},
          {"KVI", 0, 2, 1, {}, 1},
          {"KVP", 0, 1, 0, {{"SelTQKParam", 0}}, 0},
          // The option card feedback step belongs to the fieldbus edition.
          {"TQKSpan", 0, 1, 0, {{"FBSrc", 1}, {"CommMode", 1}}, 1},
          {"TQKDiag", 0, 1, 0, {{"CommMode", 0}}, 1},
          // EnDat: as the fieldbus edition.
          {"EnDatNumClks", 0, 1, 0, enDat, 1},
          {"EnDatDistMT", 3, 1, 0, {}, 0},
          {"AuxFBDivisor", 0, 1, 0, enDat, 0},
          {"AuxFBDivisor", 0, 1, 0, {}, 1},
          {"EnDatPPR", 0, 1, 0, enDat, 1},
          {"EnDatPPR", 3, 1, 0, {}, 0},
          {"ISPVerify", 0, 1, 0, {}, -1},
          {"AFBSrc", 0, 1, 0, {}, 0},
          {"FBSrc", 3, 1, 0, {}, 0},
          {"AuxFBMitAlrm", 0, 1, 0, {}, 0},
          {"VBus", 0, 1, 0, {}, 1},
      },
      2);
}

TEST_F(ApplicabilityImageTest, EnDatRulesFollowTheComposedAuxiliaryFeedbackType) {
  struct Case {
    int32_t type;
    int32_t numClks, divisor, ppr;
  } cases[] = {
      {5, 0, 1, 0},
      {4, 1, 0, 1},
      {0, 0, 1, 0},
  };
  for (const Case& c : cases) {
    ResetLibrary();
    SCOPED_TRACE(c.type);
    // Drive type 2 is needed for the auxiliary feedback type to matter: on drive type 1
    // EnDatDistMT and AuxFBDivisor answer -1.
    state::Nodes().At(4)->driveType = 2;
    SetAuxFBType(4, c.type);
    int32_t flag = kUntouched;
    EXPECT_EQ(1, GetParamEnabled_Velmo("EnDatNumClks", 4, &flag));
    EXPECT_EQ(c.numClks, flag);
    EXPECT_EQ(1, GetParamEnabled_Velmo("EnDatDistMT", 4, &flag));
    EXPECT_EQ(c.numClks, flag);
    EXPECT_EQ(1, GetParamEnabled_Velmo("AuxFBDivisor", 4, &flag));
    EXPECT_EQ(c.divisor, flag);
    EXPECT_EQ(1, GetParamEnabled_Velmo("EnDatPPR", 4, &flag));
    EXPECT_EQ(c.ppr, flag);
  }
}

// SelTQKParam passes through up to three steps: option card feedback on drive type 2, then FbType
// or the firmware text depending on LogicVer, then CommMode. The TQK values go through the first
// and last only.
TEST_F(ApplicabilityImageTest, TqkSelectionByLogicVersionFirmwareAndCommutation) {
  struct Case {
    const char* name;
    int32_t driveType;
    std::vector<std::pair<const char*, int32_t>> slots;
    const char* firmware;
    int32_t flag;
    // 5 means the firmware text was too short to judge. The flag is written all the same and stays
    // 1, so a caller has to look at both.
    int32_t status;
  };
  // With LogicVer 4, FbType 14 ends in 0 whatever the commutation, while 15 goes on to CommMode,
  // where 2 gives 0. An empty firmware text does no harm there, as it is consulted only below
  // version 4. In the last row FbType 15 would pass, but FBSrc 1 on drive type 2 gives 0.
  const std::vector<Case> cases = {
      {"SelTQKParam", 1, {{"LogicVer", 4}, {"FbType", 14}}, "3.2B", 0, 1},
      {"SelTQKParam", 1, {{"LogicVer", 4}, {"FbType", 15}, {"CommMode", 0}}, "", 1, 1},
      {"SelTQKParam", 1, {{"LogicVer", 4}, {"FbType", 15}, {"CommMode", 2}}, "", 0, 1},
      // Below logic version 4 the firmware text decides.
      {"SelTQKParam", 1, {{"LogicVer", 3}, {"CommMode", 1}}, "104.2B", 0, 1},
      {"SelTQKParam", 1, {{"LogicVer", 3}, {"CommMode", 1}}, "106.0A", 0, 1},
      {"SelTQKParam", 1, {{"LogicVer", 3}, {"CommMode", 1}}, "105.0A", 1, 1},
      {"SelTQKParam", 1, {{"LogicVer", 3}, {"CommMode", 3}}, "3.2B", 0, 1},
      {"SelTQKParam", 1, {{"LogicVer", 3}}, "3.", 1, 5},
      {"SelTQKParam", 1, {{"LogicVer", 3}}, "", 1, 5},
      // The TQK values skip the version step.
      {"TQKSpan", 1, {{"LogicVer", 3}, {"CommMode", 0}}, "", 1, 1},
      {"TQKDiag", 2, {{"FBSrc", 1}, {"CommMode", 1}}, "", 0, 1},
      {"TQKPosMT", 2, {{"FBSrc", 0}, {"CommMode", 1}}, "", 1, 1},
      {"SelTQKParam", 2, {{"LogicVer", 4}, {"FbType", 15}, {"FBSrc", 1}}, "", 0, 1},
  };
  for (const Case& c : cases) {
    ResetLibrary();
    SCOPED_TRACE(::testing::Message() << c.name << " firmware \"" << c.firmware << '"');
    state::Nodes().At(1)->driveType = c.driveType;
    // One text for the whole node table, not one per node, so it also decides for offline nodes.
    state::Nodes().firmwareVersionText = c.firmware;
    for (const auto& [slot, value] : c.slots) SetSlot(slot, 1, value);
    int32_t flag = kUntouched;
    EXPECT_EQ(c.status, GetParamEnabled_Velmo(c.name, 1, &flag));
    EXPECT_EQ(c.flag, flag);
  }
}

TEST_F(ApplicabilityImageTest, NodeOutsideTheTableIsRefusedWithTheFlagUntouched) {
  // The table ends at node 6, so 7 is the first number past it; -1 and 1000 cover a negative and a
  // far one.
  for (int32_t node : {7, -1, 1000}) {
    int32_t flag = kUntouched;
    EXPECT_EQ(23, GetParamEnabled_Velmo("KVP", node, &flag)) << node;
    EXPECT_EQ(kUntouched, flag);
  }
  int32_t flag = kUntouched;
  // Node 1 is valid, so 8 can only come from the null pointer: first the name, then the flag.
  EXPECT_EQ(8, GetParamEnabled_Velmo(nullptr, 1, &flag));
  EXPECT_EQ(8, GetParamEnabled_Velmo("KVP", 1, nullptr));
}

// --- node 0: the drive on the link ----------------------------------------------

// Register 1: OpMode bits 7-6, CmdSrc 5-4, CommMode 3-2.
uint8_t Register1(int opMode, int cmdSrc, int commMode) {
  // For example, (2, 0, 0) gives 0x80, (1, 2, 0) gives 0x60 and (1, 0, 1) gives 0x44. Nothing is
  // masked: an argument above 3 would spill into the neighbouring field, or be cut off by the cast
  // in the case of opMode.
  return static_cast<uint8_t>(opMode << 6 | cmdSrc << 4 | commMode << 2);
}

// One answer of the connected drive: the registers it starts from, the flag expected and the reads
// allowed on the way to it.
struct DriveCase {
  const char* name;
  int logic;
  uint8_t reg1;      // OpMode, CmdSrc, CommMode
  uint8_t switches;  // register 25: S2-1 bit 0, S2-2 bit 1
  uint8_t reg59;     // SelTQKParam bit 6
  uint8_t reg76;     // FBSrc bit 0
  uint8_t reg109;    // FbType bits 3-0
  int32_t flag;
  // A lower bound, not the full list: a register named neither here nor in notRead may be read or
  // not without failing the case.
  std::set<uint8_t> read;     // registers the answer reads
  std::set<uint8_t> notRead;  // and those it must leave alone
};

class ApplicabilityDriveTest : public ImageDriveTest {
 protected:
  // Reduces the link's log to the set of registers read. Writes are skipped, and order and repeats
  // are lost, so a test can tell whether a register was read but not how often.
  std::set<uint8_t> ReadRegisters() const {
    std::set<uint8_t> regs;
    for (const auto& e : sim::InstalledLog()) {
      if (e.kind == sim::InProcessLink::Exchange::Read) regs.insert(e.reg);
    }
    return regs;
  }
};

// Each setting is fetched only once the earlier ones leave the answer open. For KVP in OpMode 2,
// register 59 with 0x40 already settles it at 0 and the switches stay unread; with 0x00 register
// 25 is needed too. In OpMode 0, register 1 alone is enough.
TEST_F(ApplicabilityDriveTest, ConfigurationIsReadOnlyWhenTheRuleGetsToIt) {
  const std::vector<DriveCase> cases = {
      // Named by no rule: OpMode alone.
      {"VBus", 3, Register1(1, 0, 0), 0, 0, 0, 0, 1, {1}, {25, 59, 76, 55}},
      {"ARF0", 3, Register1(1, 0, 0), 1, 0, 0, 0, 1, {1}, {25}},
      {"ARF0", 3, Register1(2, 0, 0), 1, 0, 0, 0, 0, {1, 25}, {59}},
      {"KVP", 3, Register1(1, 0, 0), 1, 0x40, 0, 0, 0, {1, 59}, {25, 76}},
      {"KVP", 3, Register1(2, 0, 0), 0, 0x40, 0, 0, 0, {1, 59}, {25}},
      {"KVP", 3, Register1(2, 0, 0), 0, 0x00, 0, 0, 1, {1, 59, 25}, {76}},
      {"KVP", 3, Register1(0, 0, 0), 0, 0x00, 0, 0, 0, {1}, {59, 25}},
      {"Command", 3, Register1(1, 2, 0), 0, 0, 0, 0, 1, {1}, {59, 25}},
      {"EncOut", 3, Register1(3, 0, 0), 0, 0, 0, 0, 1, {1, 13}, {}},
      {"EncOut", 3, Register1(1, 0, 0), 0, 0, 0, 0, 1, {1}, {13}},
      {"GearIn", 3, Register1(3, 0, 0), 0, 0, 0, 0, 1, {1}, {25, 59}},
      // The TQK selection: FbType only from logic version 4, S2-2 only for
      // commutation by switch.
      {"SelTQKParam", 4, Register1(1, 0, 0), 0, 0, 0, 14, 0, {1, 30, 109}, {25, 76}},
      {"SelTQKParam", 4, Register1(1, 0, 0), 0x02, 0, 0, 15, 1, {1, 30, 109, 25}, {76}},
      {"SelTQKParam", 4, Register1(1, 0, 0), 0x00, 0, 0, 15, 0, {1, 30, 109, 25}, {76}},
      {"SelTQKParam", 4, Register1(1, 0, 1), 0x00, 0, 0, 15, 1, {1, 30, 109}, {25}},
      {"TQKSpan", 3, Register1(1, 0, 0), 0x02, 0, 0, 0, 1, {1, 25}, {30, 109, 76}},
      {"I2TTrip", 3, Register1(1, 0, 0), 0, 0x40, 0, 0, 0, {1, 59}, {76}},
      {"ISPErase", 3, Register1(1, 0, 0), 0, 0, 0, 0, -1, {1}, {25, 59, 76}},
  };
  for (const DriveCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << '"' << c.name << "\" register 1 0x" << std::hex
                                      << int{c.reg1} << " switches 0x" << int{c.switches});
    ConnectLogic(c.logic);
    drive().SetReg(1, c.reg1);
    drive().SetReg(25, c.switches);
    drive().SetReg(59, c.reg59);
    drive().SetReg(76, c.reg76);
    drive().SetReg(109, c.reg109);
    // Cleared after connecting and setting up, so that only reads made by the answer itself are
    // counted.
    sim::ClearInstalledLog();
    int32_t flag = kUntouched;
    EXPECT_EQ(1, GetParamEnabled_Velmo(c.name, 0, &flag));
    EXPECT_EQ(c.flag, flag);
    const std::set<uint8_t> regs = ReadRegisters();
    // The register is widened to int because a uint8_t would be streamed as a character.
    for (uint8_t r : c.read) EXPECT_TRUE(regs.count(r)) << "register " << int{r} << " not read";
    for (uint8_t r : c.notRead) EXPECT_FALSE(regs.count(r)) << "register " << int{r} << " read";
  }
}

// Below logic version 4 the firmware text stands in for FbType; the library's
// text counts whatever the node.
TEST_F(ApplicabilityDriveTest, TqkSelectionBelowLogicFourByFirmwareText) {
  struct Case {
    const char* firmware;
    uint8_t reg1;
    uint8_t switches;
    int32_t status, flag;
    std::set<uint8_t> read, notRead;
  };
  // The number has to match as a whole: 104.2B stops at 0 without reading the switches, whereas
  // 1104.2B is not taken for it and goes on to CommMode 1, giving 1. With 105.1A and CommMode 0,
  // S2-2 decides: 0x02 gives 1 and 0x00 gives 0.
  const std::vector<Case> cases = {
      {"104.2B", Register1(1, 0, 0), 0x02, 1, 0, {1, 30}, {109, 25}},
      {"100.0A", Register1(1, 0, 1), 0x00, 1, 0, {1, 30}, {109, 25}},
      {"105.1A", Register1(1, 0, 0), 0x02, 1, 1, {1, 30, 25}, {109}},
      {"105.1A", Register1(1, 0, 0), 0x00, 1, 0, {1, 30, 25}, {109}},
      {"1104.2B", Register1(1, 0, 1), 0x00, 1, 1, {1, 30}, {109, 25}},
      // Too short to be told: 5 with the flag still enabled.
      {"3.", Register1(1, 0, 1), 0x00, 5, 1, {1, 30}, {109, 25}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "firmware \"" << c.firmware << '"');
    ConnectLogic(3);
    drive().SetReg(1, c.reg1);
    drive().SetReg(25, c.switches);
    // FbType 15 would let the selection pass if it were consulted, so a 0 for the 104.2B row also
    // shows that the text decided.
    drive().SetReg(109, 15);
    // Set after connecting, so the text under test is the one in force when the question is asked.
    state::Nodes().firmwareVersionText = c.firmware;
    sim::ClearInstalledLog();
    int32_t flag = kUntouched;
    EXPECT_EQ(c.status, GetParamEnabled_Velmo("SelTQKParam", 0, &flag));
    EXPECT_EQ(c.flag, flag);
    const std::set<uint8_t> regs = ReadRegisters();
    for (uint8_t r : c.read) EXPECT_TRUE(regs.count(r)) << "register " << int{r} << " not read";
    for (uint8_t r : c.notRead) EXPECT_FALSE(regs.count(r)) << "register " << int{r} << " read";
  }
}

TEST_F(ApplicabilityDriveTest, OfflineNodesNeverReachTheDrive) {
  ConnectLogic(3);
  sim::ClearInstalledLog();
  state::Nodes().At(3)->driveType = 1;
  SetSlot("OpMode", 3, 2);
  // The names come from different rules, among them ones that need further registers when node 0
  // is asked.
  for (const char* name : {"KVP", "SelTQKParam", "ARF0", "EnDatPPR", "Command", "VBus"}) {
    int32_t flag = kUntouched;
    GetParamEnabled_Velmo(name, 3, &flag);
    EXPECT_NE(kUntouched, flag) << name;
  }
  EXPECT_TRUE(sim::InstalledLog().empty());
}

TEST_F(ApplicabilityDriveTest, FailingReadsReturnTheirStatus) {
  ConnectLogic(3);
  drive().SetReg(1, Register1(1, 0, 0));
  // OpMode cannot be read: its status, the flag untouched.
  drive().DropEveryNth(1);
  // VBus needs nothing but OpMode, so with every exchange dropped the failure can only be that of
  // the OpMode read.
  int32_t flag = kUntouched;
  EXPECT_EQ(0, GetParamEnabled_Velmo("VBus", 0, &flag));
  EXPECT_EQ(kUntouched, flag);
  // Zero stops the dropping. OpMode has to be readable again, or the next call would fail before
  // it reached the configuration.
  drive().DropEveryNth(0);
  // A setting that reads differently twice fails the configuration read.
  drive().Alternate(59, 0x00, 0x40);
  // In OpMode 1 KVP depends on SelTQKParam, bit 6 of register 59, which is exactly the bit that
  // alternates.
  EXPECT_EQ(10, GetParamEnabled_Velmo("KVP", 0, &flag));
}

TEST_F(ApplicabilityDriveTest, LiveValuesOnTheSerialLink) {
  ConnectLogic(3);
  struct Case {
    const char* name;
    int32_t type;
  } cases[] = {
      {"VBus", 1}, {"OpMode", 0}, {"Command", 0}, {"SWEnable", 0}, {"KVP", 0},
      {"DInp1 (EnbHWInp)", 1}, {"dinp1 (enbhwinp)", 0}, {"EnDatPPR", 1}, {"SerialNum", 1},
      {"NoSuchName", 0},
  };
  // 1 marks a live value and 0 a static one. The status is 1 even for NoSuchName, so it cannot be
  // used to detect an unknown name. Spelling counts: the lower-case form of DInp1 (EnbHWInp) is
  // static.
  for (const Case& c : cases) {
    int32_t type = kUntouched;
    EXPECT_EQ(1, GetParamStaticOrDynamic_Velmo(c.name, &type)) << c.name;
    EXPECT_EQ(c.type, type) << c.name;
  }
}

// A link type that is neither serial nor fieldbus: 25, the type untouched,
// also for the names the fieldbus makes live.
TEST_F(ApplicabilityDriveTest, NoLiveAnswerForAnUnknownLinkType) {
  for (int32_t stored : {0, 3, 7}) {
    // Only the stored type is changed; the connection itself stays as it was.
    comm::Comm().linkType = stored;
    for (const char* name : {"VBus", "OpMode", "KVP"}) {
      int32_t type = kUntouched;
      EXPECT_EQ(25, GetParamStaticOrDynamic_Velmo(name, &type)) << stored << " " << name;
      EXPECT_EQ(kUntouched, type);
    }
  }
  // Back to the serial type the fixture connected with, so that teardown does not meet an unknown
  // one.
  comm::Comm().linkType = 1;
}

// Over a pseudo-terminal, as a drive on a serial port is reached.
class ApplicabilityPtyTest : public PtyDriveTest {
 protected:
  void SetUp() override {
    sim::DriveConfig config;
    // From logic version 4 FbType decides SelTQKParam, which the cases with register 109 at 15 and
    // at 3 rely on.
    config.logic = 4;
    StartDrive(5, config, 115200);
  }
};

TEST_F(ApplicabilityPtyTest, DriveAnswersOverASerialPort) {
  struct Case {
    const char* name;
    uint8_t reg1, switches, reg59, reg109;
    int32_t flag;
  } cases[] = {
      {"KVP", Register1(2, 0, 0), 0x00, 0x00, 0, 1},
      {"KVP", Register1(2, 0, 0), 0x01, 0x00, 0, 0},
      {"ARF1", Register1(0, 0, 0), 0x00, 0x00, 0, 0},
      {"SelTQKParam", Register1(1, 0, 0), 0x02, 0x00, 15, 1},
      {"SelTQKParam", Register1(1, 0, 0), 0x02, 0x00, 3, 0},
      {"AuxFBType", Register1(1, 0, 0), 0x00, 0x00, 0, -1},
  };
  // One drive serves all cases without reconnecting, so each case rewrites all four registers and
  // every answer has to reflect their present contents.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    drive_->SetReg(1, c.reg1);
    drive_->SetReg(25, c.switches);
    drive_->SetReg(59, c.reg59);
    drive_->SetReg(109, c.reg109);
    int32_t flag = kUntouched;
    EXPECT_EQ(1, GetParamEnabled_Velmo(c.name, 0, &flag));
    EXPECT_EQ(c.flag, flag);
  }
}

}  // namespace
}  // namespace velmo::testing

// --- node 0 on the fieldbus -------------------------------------------------------

namespace velmo::comm::testing {
namespace {

using ApplicabilityFieldbusTest = Gen4VelmoTest;

TEST_F(ApplicabilityFieldbusTest, FieldbusEditionRulesAndLiveValues) {
  Library().Drive().SetReg(1, 1 << 6);  // OpMode 1
  // This bit decides three of the answers below: CommMode and TQKSpan become 0, and KVP is 1
  // without regard to SelTQKParam.
  Library().Drive().SetReg(76, 0x01);   // FBSrc: option card feedback
  struct Case {
    const char* name;
    int32_t flag;
  } enabled[] = {
      {"CmdInNullEnb", 0}, {"GearIn", -1}, {"AuxFBType", 1}, {"CommMode", 0}, {"KVP", 1},
      {"TQKSpan", 0},
  };
  for (const Case& c : enabled) {
    // Plays the part of kUntouched, which belongs to the other test namespace.
    int32_t flag = 77;
    EXPECT_EQ(1, GetParamEnabled_Velmo(c.name, 0, &flag)) << c.name;
    EXPECT_EQ(c.flag, flag) << c.name;
  }
  struct Live {
    const char* name;
    int32_t type;
  } live[] = {{"OpMode", 1}, {"Command", 1}, {"SWEnable", 1}, {"VBus", 1}, {"KVP", 0}, {"opmode", 0}};
  // OpMode, Command and SWEnable are static on the serial link but live here; KVP is static on
  // both. The lower-case opmode is not recognised as OpMode and stays static.
  for (const Live& c : live) {
    int32_t type = 77;
    EXPECT_EQ(1, GetParamStaticOrDynamic_Velmo(c.name, &type)) << c.name;
    EXPECT_EQ(c.type, type) << c.name;
  }
}

// The drive's auxiliary feedback type, composed from the flag bits of
// register 121 (MitEn 7, HallsDis 3, EnDatEnb 2, DivisorSrc 1, Src 0).
TEST_F(ApplicabilityFieldbusTest, EnDatRulesFollowTheDrivesAuxiliaryFeedbackType) {
  Library().Drive().SetReg(1, 1 << 6);  // OpMode 1
  struct Case {
    // MitEn works inverted: 0x08 has it clear and is Mitutoyo, while 0x88 has it set and is
    // incremental. Clearing DivisorSrc turns 0x8F into 0x8D, the linear type. Mitutoyo shares the
    // clock count with EnDat 2.1 but keeps the divisor and has no PPR. Where no type can be
    // composed, the calls still succeed with the answers of a non-EnDat type.
    uint8_t reg121;
    int32_t numClks, divisor, ppr;
  } cases[] = {
      {0x8F, 1, 0, 1},  // EnDat 2.1
      {0x08, 1, 1, 0},  // Mitutoyo
      {0x8D, 0, 1, 0},  // EnDat 2.1 linear
      {0x88, 0, 1, 0},  // incremental A quad B
      {0x00, 0, 1, 0},  // no type (-1)
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "register 121 0x" << std::hex << int{c.reg121});
    // Changed while connected, so the type has to be composed from the drive's current register
    // for each case.
    Library().Drive().SetReg(121, c.reg121);
    int32_t flag = 77;
    EXPECT_EQ(1, GetParamEnabled_Velmo("EnDatNumClks", 0, &flag));
    EXPECT_EQ(c.numClks, flag);
    // Set back before the next call: EnDatDistMT expects the same value as EnDatNumClks, so a
    // leftover answer would pass unnoticed.
    flag = 77;
    EXPECT_EQ(1, GetParamEnabled_Velmo("EnDatDistMT", 0, &flag));
    EXPECT_EQ(c.numClks, flag);
    flag = 77;
    EXPECT_EQ(1, GetParamEnabled_Velmo("AuxFBDivisor", 0, &flag));
    EXPECT_EQ(c.divisor, flag);
    flag = 77;
    EXPECT_EQ(1, GetParamEnabled_Velmo("EnDatPPR", 0, &flag));
    EXPECT_EQ(c.ppr, flag);
  }
}

}  // namespace
}  // namespace velmo::comm::testing
