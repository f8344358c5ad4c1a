// Opening and closing a node through both generations of the motion library:
// the calls made, in order, and what each failure leaves behind.
#include "commvelmo.h"
#include "commvelmo/fieldbus/base_unit.h"
#include "tests/commvelmo/fieldbus_fixture.h"

namespace velmo::comm::testing {
namespace {

using Lines = std::vector<std::string>;

// Each test picks a generation with Use, connects through InitQuorix, and compares the library's
// own call log, live-object count and kept error code with what the adaptor reports. The expected
// logs are fixed lists for node 5 on controller 2, so a test that compares against them must open
// exactly that pair. Injected failures and identities go into the library after Use, which resets
// it, and before the call under test. InitQuorix returns 1 here even when the open fails, so a
// test learns the outcome from Connected() and the log, not from the status.
class FieldbusConnectTest : public FieldbusTest {
 protected:
  // Uses one generation only and returns its library, reset.
  MotionLibrary Use(int generation) {
    // One variable is set and the other cleared, so the choice of generation cannot depend on a
    // version argument. Each call also rebuilds CommVelmo's state, which gives every table case a
    // fresh adaptor.
    if (generation == 3) {
      UseMotionFolders(kGen3Dir, "");
    } else {
      UseMotionFolders("", kGen4Dir);
    }
    MotionLibrary library = generation == 3 ? MotionLibrary::Gen3() : MotionLibrary::Gen4();
    // This is EXPECT and not ASSERT because gtest's fatal assertions work only in functions
    // returning void.
    EXPECT_TRUE(library.Loaded());
    library.Reset();
    // MotionLibrary cannot be copied. If the return moves it, the source's handle becomes null, so
    // the module handle stays with the returned object.
    return library;
  }

  static int32_t InitByNumber(int32_t node, int32_t controller = 0) {
    // A useIp of 0 selects the connection by controller number, so the null address and port 0
    // play no part. The null after them means that no version slot is passed.
    return InitQuorix(node, controller, 0, nullptr, 0, nullptr, nullptr, nullptr);
  }

  // Valid only after an InitQuorix that returned 1; a status of 29 leaves this pointer null.
  static CBaseUnitQuorix& Adaptor() { return *Comm().fieldbusAdaptor; }
};

const Lines kV3OpenByNumber = {
    "breloControlCreate 3 2 -> 0x0",
    "breloControlValidate -> 0x0",
    "breloControlInitMethod 03.03 -> 0x0",
    "zekQxNodeCreate 5 -> 0x0",
    "zekQxNodeValidate -> 0x0",
    "zekQxNodeCommand 8 0 3 0 0xC0400 0 -> 0x0",
    "zekQxNodeCommand 8 0 3 0 0xC0404 0 -> 0x0",
};
// The node goes before the controller, and each is checked before it is deleted. A failing check
// therefore ends the close with everything after it still held.
const Lines kV3Close = {
    "zekQxNodeValidate -> 0x0",
    "zekQxNodeDelete -> 0x0",
    "breloControlValidate -> 0x0",
    "breloControlDelete -> 0x0",
};
// Controller creation and the library version share one call here, and there is no separate
// controller or node check as in generation 3. A bus object is made between controller and node.
const Lines kV4OpenByNumber = {
    "breloControlCreateVerify 3 2 1 0 04.00 16 -> 0x0",
    "breloQuorixCreate -> 0x0",
    "breloQxNodeCreate 5 -> 0x0",
    "breloQxNodeCommand 8 0 3 0 0xC0400 0 -> 0x0",
    "breloQxNodeCommand 8 0 3 0 0xC0404 0 -> 0x0",
};
const Lines kV4Close = {
    "breloQxNodeValidate -> 0x0",
    "breloQxNodeDelete -> 0x0",
    "breloControlValidate -> 0x0",
    "breloControlDelete -> 0x0",
};

// The first list is taken by value, so the shared constants are not changed by the append.
Lines Join(Lines a, const Lines& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST_F(FieldbusConnectTest, OpensAndClosesInTheLibrarysCallOrder) {
  struct Case {
    int generation;
    Lines open, close;
  } cases[] = {{3, kV3OpenByNumber, kV3Close}, {4, kV4OpenByNumber, kV4Close}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.generation);
    MotionLibrary library = Use(c.generation);
    EXPECT_EQ(1, InitByNumber(5, 2));
    EXPECT_EQ(c.open, library.Log());
    EXPECT_TRUE(Adaptor().Connected());
    // The identity is two 16-bit words, low | (high << 16): 0x0030 | (0x0003 << 16) = 0x30030.
    EXPECT_EQ(0x30030u, Adaptor().NodeIdentity());
    EXPECT_EQ(2, GetCommType());

    // Without this the log would still begin with the opening calls and could not equal the close
    // list.
    library.ClearLog();
    EXPECT_EQ(1, KillQuorix());
    EXPECT_EQ(c.close, library.Log());
    EXPECT_FALSE(Adaptor().Connected());
    // The generation-4 library releases the bus object with its controller.
    EXPECT_EQ(0, library.LiveTotal());
  }
}

TEST_F(FieldbusConnectTest, ConnectsByNetworkAddressWithTheAddressAndPort) {
  struct Case {
    int generation;
    const char* address;
    const char* logged;  // the controller create line
  } cases[] = {
      {3, "192.168.100.200", "breloControlCreate 4 0 \"192.168.100.200\":502 -> 0x0"},
      {4, "10.0.0.7", "breloControlCreateVerify 4 0 \"10.0.0.7\":502 1 0 04.00 16 -> 0x0"},
      // An empty address still asks for a controller by network address.
      {3, "", "breloControlCreate 4 0 \"\":502 -> 0x0"},
      {4, nullptr, "breloControlCreateVerify 4 0 \"\":502 1 0 04.00 16 -> 0x0"},
      // Longer texts are cut to the 15 characters the address area holds.
      {3, "192.168.100.200:9", "breloControlCreate 4 0 \"192.168.100.200\":502 -> 0x0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.logged);
    // The call below passes controller 9, yet every expected create line has 0 in that place: the
    // controller number is not used with a network address.
    MotionLibrary library = Use(c.generation);
    // useIp counts by its low byte only: 0x101 asks for a network address.
    EXPECT_EQ(1, InitQuorix(7, 9, 0x101, c.address, 502, nullptr, nullptr, nullptr));
    Lines log = library.Log();
    // Must be fatal, since front() on an empty vector is undefined.
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(c.logged, log.front());
    EXPECT_TRUE(Adaptor().Connected());
    EXPECT_EQ(CBaseUnitQuorix::kByNetworkAddress, Adaptor().ConnectMode());
  }
}

TEST_F(FieldbusConnectTest, UseIpCountsByItsLowByte) {
  MotionLibrary library = Use(3);
  // 0x100 has a low byte of 0, so the controller is created by number 1 and the valid address and
  // port are ignored.
  EXPECT_EQ(1, InitQuorix(4, 1, 0x100, "10.0.0.1", 502, nullptr, nullptr, nullptr));
  ASSERT_FALSE(library.Log().empty());
  EXPECT_EQ("breloControlCreate 3 1 -> 0x0", library.Log().front());
}

// Both ends are inclusive: 0 to 32 for generation 3 and 0 to 64 for generation 4.
TEST_F(FieldbusConnectTest, NodeNumberMustLieInTheGenerationsRange) {
  struct Case {
    int generation;
    int32_t node;
    bool opens;
  } cases[] = {
      {3, -1, false}, {3, 0, true}, {3, 32, true}, {3, 33, false},
      {4, -1, false}, {4, 0, true}, {4, 64, true}, {4, 65, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "generation " << c.generation << " node " << c.node);
    MotionLibrary library = Use(c.generation);
    EXPECT_EQ(1, InitByNumber(c.node));
    // An empty log shows that a number out of range is refused before the library is called at
    // all.
    EXPECT_EQ(c.opens, !library.Log().empty());
    EXPECT_EQ(c.opens, Adaptor().Connected());
    // The link type becomes 2 even when the node was refused.
    EXPECT_EQ(2, GetCommType());
  }
}

TEST_F(FieldbusConnectTest, NetworkAddressConnectionHasNoNodeRange) {
  MotionLibrary library = Use(3);
  // Node 100 lies above both generations' limits, but the limit applies only to connections by
  // number.
  EXPECT_EQ(1, InitQuorix(100, 0, 1, "10.0.0.1", 1, nullptr, nullptr, nullptr));
  EXPECT_TRUE(Adaptor().Connected());
}

TEST_F(FieldbusConnectTest, NodeWithAnotherIdentityIsClosedAgain) {
  struct Case {
    int generation;
    uint32_t low, high;
    Lines closing;
  } cases[] = {
      {3, 0x0030, 0x0004, kV3Close},
      {3, 0x0003, 0x0030, kV3Close},  // the words swapped
      {4, 0x0031, 0x0003,
       Join({"breloQuorixDelete -> 0x0"}, kV4Close)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.low << " " << c.high);
    MotionLibrary library = Use(c.generation);
    // Must come before InitQuorix, because the identity is read and compared while the node is
    // being opened.
    library.SetIdentity(c.low, c.high);
    EXPECT_EQ(1, InitByNumber(5, 2));
    EXPECT_FALSE(Adaptor().Connected());
    // The identity that was read stays available after the refusal: 0x0030 and 0x0004 give
    // 0x40030, which differs from the accepted 0x30030.
    EXPECT_EQ(c.low | (c.high << 16), Adaptor().NodeIdentity());
    Lines log = library.Log();
    Lines opening = c.generation == 3 ? kV3OpenByNumber : kV4OpenByNumber;
    // The full opening sequence comes first, since the identity is known only after both node
    // commands. Generation 4 then deletes its bus object explicitly before the usual close.
    EXPECT_EQ(Join(opening, c.closing), log);
    EXPECT_EQ(0, library.LiveTotal());
    int32_t value = -1, second = -1;
    // The link is still the fieldbus one but has no open node, which gives 15 and not 29, the code
    // for no adaptor.
    EXPECT_EQ(15, GetVarFromFPGA(3, &value, &second));
  }
}

// Every way an Open can fail: not connected, the library's code kept, and
// nothing left open in the library.
TEST_F(FieldbusConnectTest, FailedOpenReleasesWhatItMade) {
  struct Case {
    int generation;
    const char* step;
    // skip is how many calls of the step succeed before the failure: with 1, the first node
    // command passes and the second returns 0x777.
    int32_t code, skip;
    int32_t lastError;  // the code the adaptor keeps
    const char* lastCall;
  } cases[] = {
      // A failing generation-3 create gives no handle; the check then fails.
      {3, "ControlCreate", 0x333, 0, sim::motion::kErrorHandle, "breloControlValidate -> 0x101"},
      {3, "ControlInitMethod", 0x444, 0, 0x444, "breloControlDelete -> 0x0"},
      {3, "NodeCreate", 0x555, 0, sim::motion::kErrorHandle, "breloControlDelete -> 0x0"},
      {3, "NodeCommand", 0x666, 0, 0x666, "breloControlDelete -> 0x0"},
      {3, "NodeCommand", 0x777, 1, 0x777, "breloControlDelete -> 0x0"},
      // The Close after it fails too, at the controller check: its code is the last.
      {4, "ControlCreate", 0x333, 0, sim::motion::kErrorHandle, "breloControlValidate -> 0x101"},
      {4, "NodeCreate", 0x555, 0, 0x555, "breloControlDelete -> 0x0"},
      {4, "NodeCommand", 0x666, 0, 0x666, "breloControlDelete -> 0x0"},
      {4, "NodeCommand", 0x777, 1, 0x777, "breloControlDelete -> 0x0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "generation " << c.generation << " " << c.step
                                      << " after " << c.skip);
    MotionLibrary library = Use(c.generation);
    library.Fail(c.step, c.code, c.skip);
    EXPECT_EQ(1, InitByNumber(5, 2));
    EXPECT_FALSE(Adaptor().Connected());
    EXPECT_EQ(c.lastError, Adaptor().LastLibraryError());
    Lines log = library.Log();
    ASSERT_FALSE(log.empty());
    // The last call tells how far the clean-up got: to the controller's delete, or only to a check
    // with no controller to release.
    EXPECT_EQ(c.lastCall, log.back());
    EXPECT_EQ(0, library.LiveTotal());
  }
}

TEST_F(FieldbusConnectTest, FailingNodeCheckOnGenerationThreeCannotBeUndone) {
  MotionLibrary library = Use(3);
  // The failure stays set, so it hits the check in the open and again in the close that follows.
  // That is why 0x888 appears twice in the log and no delete does.
  library.Fail("NodeValidate", 0x888);
  EXPECT_EQ(1, InitByNumber(5, 2));
  EXPECT_FALSE(Adaptor().Connected());
  EXPECT_EQ(0x888, Adaptor().LastLibraryError());
  // The Close after the failure stops at the same check.
  EXPECT_EQ(CBaseUnitQuorix::kCloseStepNodeCheck, Adaptor().CloseStep());
  const Lines expected = {
      "breloControlCreate 3 2 -> 0x0", "breloControlValidate -> 0x0",
      "breloControlInitMethod 03.03 -> 0x0", "zekQxNodeCreate 5 -> 0x0",
      "zekQxNodeValidate -> 0x888", "zekQxNodeValidate -> 0x888",
  };
  EXPECT_EQ(expected, library.Log());
}

TEST_F(FieldbusConnectTest, AlreadyDoneCodeCountsAsSuccess) {
  struct Case {
    int generation;
    const char* step;
  } cases[] = {{3, "ControlInitMethod"}, {3, "ControlCreate"}, {4, "ControlCreate"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    MotionLibrary library = Use(c.generation);
    // Other codes injected into these steps end the open, as the failure table above shows; this
    // one has to let all later steps run.
    library.Fail(c.step, sim::motion::kAlreadyDone);
    EXPECT_EQ(1, InitByNumber(5, 2));
    EXPECT_TRUE(Adaptor().Connected());
  }
}

TEST_F(FieldbusConnectTest, NewInitClosesTheOpenConnectionFirst) {
  MotionLibrary library = Use(3);
  ASSERT_EQ(1, InitByNumber(5, 2));
  library.ClearLog();
  ASSERT_EQ(1, InitByNumber(5, 2));
  // The close belongs to the second InitQuorix, which closes even when asked for the same node and
  // controller.
  EXPECT_EQ(Join(kV3Close, kV3OpenByNumber), library.Log());
  EXPECT_TRUE(Adaptor().Connected());
  EXPECT_EQ(2, library.LiveTotal());  // one controller, one node
}

TEST_F(FieldbusConnectTest, FailingCloseStopsTheNewConnection) {
  MotionLibrary library = Use(4);
  ASSERT_EQ(1, InitByNumber(5, 2));
  // The controller's delete is the last closing step, so the node is already gone when it fails.
  library.Fail("ControlDelete", 0x999);
  library.ClearLog();
  EXPECT_EQ(1, InitByNumber(6, 2));
  Lines expected = kV4Close;
  expected.back() = "breloControlDelete -> 0x999";
  // The log ends with the failed delete and has no create line, so node 6 was never attempted
  // although InitQuorix returned 1.
  EXPECT_EQ(expected, library.Log());
  EXPECT_FALSE(Adaptor().Connected());
}

TEST_F(FieldbusConnectTest, ReconnectsAfterKillQuorix) {
  for (int generation : {3, 4}) {
    SCOPED_TRACE(generation);
    MotionLibrary library = Use(generation);
    ASSERT_EQ(1, InitByNumber(5, 2));
    ASSERT_EQ(1, KillQuorix());
    library.ClearLog();
    EXPECT_EQ(1, InitByNumber(5, 2));
    // Exact equality also shows that InitQuorix makes no closing calls when KillQuorix has already
    // closed the link.
    EXPECT_EQ(generation == 3 ? kV3OpenByNumber : kV4OpenByNumber, library.Log());
    EXPECT_TRUE(Adaptor().Connected());
  }
}

}  // namespace
}  // namespace velmo::comm::testing
