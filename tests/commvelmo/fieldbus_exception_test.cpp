// A motion library that throws inside a call: the exports catch it and keep
// their results as the link stands.
#include <stdexcept>

#include "commvelmo.h"
#include "commvelmo/fieldbus/base_unit.h"
#include "tests/commvelmo/fieldbus_fixture.h"

namespace velmo::comm::testing {
namespace {

// A ready adaptor whose library calls throw when asked to.
class ThrowingAdaptor final : public CBaseUnitQuorix {
 public:
  // The flags start false so that a test can first connect normally and then turn on just the
  // fault it needs.
  bool throwOnOpen = false;
  bool throwOnClose = false;
  bool throwOnWord = false;
  int opens = 0;

  int32_t FirstNodeNumber() const override { return 0; }
  int32_t NodeCountLimit() const override { return 32; }
  bool ReadRegister(int32_t, uint8_t*) override { return false; }
  bool WriteRegister(int32_t, uint8_t) override { return false; }
  bool ReadISPStatus(uint8_t*) override { return false; }
  bool SendISPByte(uint8_t) override { return false; }
  bool ReadWord(int32_t nodeAddress, uint32_t* word) override {
    // Only this address faults. Other words still read as 0x0400, so a caller that reads several
    // words can fail partway through.
    if (throwOnWord && nodeAddress == 0x10038) throw std::runtime_error("library fault");
    *word = 0x0400;
    return true;
  }
  const char* GenerationName() const override { return "V3"; }
  // Answering true gets InitQuorix past its library test, which would otherwise end with 29. The
  // mask is left unwritten.
  bool LibraryReady(uint32_t*) override { return true; }
  bool Close() override {
    if (throwOnClose) throw std::runtime_error("library fault");
    return true;
  }
  bool Open(bool) override {
    // Counted before the throw, so a test can tell an open that threw from one that was never
    // tried.
    ++opens;
    if (throwOnOpen) throw std::runtime_error("library fault");
    connected_ = true;
    return true;
  }
};

class FieldbusExceptionTest : public FieldbusTest {
 protected:
  // Generation 3 chosen by the environment, served by the throwing adaptor.
  ThrowingAdaptor& UseThrowingAdaptor() {
    // The folder holds no library, but a variable that is set is enough to choose generation 3.
    // This must come before the adaptor is put in place, because it rebuilds the state that holds
    // it.
    UseMotionFolders(kEmptyDir, "");
    auto adaptor = std::make_unique<ThrowingAdaptor>();
    // Taken before the move, since the local pointer is null afterwards. The state owns the
    // adaptor, so the reference lasts only until the next rebuild.
    ThrowingAdaptor& ref = *adaptor;
    Comm().quorixV3 = std::move(adaptor);
    return ref;
  }
};

TEST_F(FieldbusExceptionTest, InitQuorixStillMakesTheAdaptorTheLink) {
  ThrowingAdaptor& adaptor = UseThrowingAdaptor();
  adaptor.throwOnOpen = true;
  int32_t version = 0;
  EXPECT_EQ(1, InitQuorix(5, 0, 0, nullptr, 0, &version, nullptr, nullptr));
  EXPECT_EQ(1, adaptor.opens);
  // The version is written even though the open threw, and the status above is still 1.
  EXPECT_EQ(3, version);
  EXPECT_EQ(&adaptor, Comm().fieldbusAdaptor);
  EXPECT_EQ(2, GetCommType());
  EXPECT_FALSE(adaptor.Connected());
}

TEST_F(FieldbusExceptionTest, KillQuorixReportsThirtyWhenTheCloseThrows) {
  ThrowingAdaptor& adaptor = UseThrowingAdaptor();
  ASSERT_EQ(1, InitQuorix(5, 0, 0, nullptr, 0, nullptr, nullptr, nullptr));
  ASSERT_TRUE(adaptor.Connected());
  // Set only after the connection is up, so the fault falls in KillQuorix and not in the set-up.
  adaptor.throwOnClose = true;
  EXPECT_EQ(30, KillQuorix());
  EXPECT_EQ(&adaptor, Comm().fieldbusAdaptor);
}

TEST_F(FieldbusExceptionTest, FpgaVersionKeepsWhatWasReadBeforeTheFault) {
  ThrowingAdaptor& adaptor = UseThrowingAdaptor();
  ASSERT_EQ(1, InitQuorix(5, 0, 0, nullptr, 0, nullptr, nullptr, nullptr));
  adaptor.throwOnWord = true;
  // Starting from -1 shows that both slots are written: the first with the word read before the
  // fault, the second with 0.
  int32_t first = -1, second = -1;
  CommQuorixFPGAVersion(&first, &second);
  EXPECT_EQ(0x0400, first);
  EXPECT_EQ(0, second);
}

}  // namespace
}  // namespace velmo::comm::testing
