// The register and programming-byte operations on the fieldbus link: what
// they ask of the adaptor and how its answers become status codes.
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "commvelmo.h"
#include "commvelmo/fieldbus/base_unit.h"
#include "commvelmo/state.h"

namespace velmo::test {
namespace {

// Ok fills the output and returns true, Fail returns false, and Throw raises an exception out of
// the adaptor call, which the library has to turn into a status code.
enum class Answer { Ok, Fail, Throw };

// An adaptor that answers as told and records the calls.
class ScriptedAdaptor : public comm::CBaseUnitQuorix {
 public:
  Answer answer = Answer::Ok;
  // The same byte answers a read of any register, so a test sets it to suit all the reads an
  // operation makes.
  uint8_t registerValue = 0;
  uint8_t ispStatus = 0;
  std::vector<int32_t> readAddresses;
  std::vector<std::pair<int32_t, uint8_t>> writes;
  std::vector<uint8_t> ispBytes;

  int32_t FirstNodeNumber() const override { return 1; }
  int32_t NodeCountLimit() const override { return 32; }
  // The address is recorded before Go decides, so failed and throwing calls are in the record too.
  // *value is written only on success.
  bool ReadRegister(int32_t address, uint8_t* value) override {
    readAddresses.push_back(address);
    if (!Go()) return false;
    *value = registerValue;
    return true;
  }
  bool WriteRegister(int32_t address, uint8_t value) override {
    writes.emplace_back(address, value);
    return Go();
  }
  // Unlike the other calls, a status read is not recorded.
  bool ReadISPStatus(uint8_t* status) override {
    if (!Go()) return false;
    *status = ispStatus;
    return true;
  }
  bool SendISPByte(uint8_t value) override {
    ispBytes.push_back(value);
    return Go();
  }
  bool ReadWord(int32_t, uint32_t*) override { return false; }
  const char* GenerationName() const override { return "V3"; }
  bool LibraryReady(uint32_t*) override { return true; }
  bool Close() override { return true; }
  bool Open(bool) override { return true; }

 private:
  // Throws or gives the result for all the recorded operations, so one field switches them
  // together.
  bool Go() const {
    if (answer == Answer::Throw) throw std::runtime_error("motion library fault");
    return answer == Answer::Ok;
  }
};

class SerialFieldbusBranchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    comm::ResetCommState();
    // Set after the reset, which puts the link type back to the serial port.
    comm::Comm().linkType = 2;
  }
  // Comm() points at the adaptor inside this fixture, so the state is reset before the fixture is
  // destroyed.
  void TearDown() override { comm::ResetCommState(); }
  void UseAdaptor() { comm::Comm().fieldbusAdaptor = &adaptor; }

  ScriptedAdaptor adaptor;
};

TEST_F(SerialFieldbusBranchTest, NoAdaptor) {
  int32_t value = -1;
  // The second output may be null.
  EXPECT_EQ(GetVarFromFPGA(1, &value, nullptr), 29);
  EXPECT_EQ(PutVarToFPGA(1, 1), 29);
  EXPECT_EQ(SendISPByte(1, 1), 29);
  EXPECT_EQ(GetISPStatus(&value, 100), 29);
  EXPECT_EQ(value, -1);
  // The range checks come first on the fieldbus too.
  EXPECT_EQ(PutVarToFPGA(128, 0), 4);
  // These three calls have no adaptor either, yet give 4 and 5 instead of 29: the arguments are
  // judged before the link.
  EXPECT_EQ(PutVarToFPGA(5, 256), 5);
  EXPECT_EQ(SendISPByte(1, 0), 5);
}

TEST_F(SerialFieldbusBranchTest, AdaptorAnswers) {
  UseAdaptor();
  struct Case {
    Answer answer;
    // The expected codes of GetVarFromFPGA, PutVarToFPGA, SendISPByte and GetISPStatus, in that
    // order.
    int32_t read, write, isp, status;
  };
  // A fault inside the motion library is a failed access, not a success.
  const Case cases[] = {
      {Answer::Ok, 1, 1, 1, 1},
      {Answer::Fail, 15, 16, 16, 15},
      {Answer::Throw, 15, 16, 16, 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.answer));
    adaptor.answer = c.answer;
    adaptor.registerValue = 0xC4;
    adaptor.ispStatus = 0x12;
    int32_t value = -1;
    int32_t second = -1;
    EXPECT_EQ(GetVarFromFPGA(200, &value, &second), c.read);
    // On failure both outputs must keep their -1, so a caller never sees a half-finished read.
    EXPECT_EQ(value, c.read == 1 ? 0xC4 : -1);
    EXPECT_EQ(second, c.read == 1 ? 0 : -1);
    EXPECT_EQ(PutVarToFPGA(12, 0x99), c.write);
    // Only the low byte reaches the adaptor: 0x141 is recorded as 0x41.
    EXPECT_EQ(SendISPByte(0x141, 1), c.isp);
    int32_t status = -1;
    EXPECT_EQ(GetISPStatus(&status, 0), c.status);
    EXPECT_EQ(status, c.status == 1 ? 0x12 : -1);
  }
  // The address reaches the adaptor as given, the data as its byte.
  ASSERT_FALSE(adaptor.readAddresses.empty());
  // The records grow over all three rounds; entry 0 is from the Ok round.
  EXPECT_EQ(adaptor.readAddresses[0], 200);
  ASSERT_FALSE(adaptor.writes.empty());
  EXPECT_EQ(adaptor.writes[0], (std::pair<int32_t, uint8_t>{12, 0x99}));
  ASSERT_FALSE(adaptor.ispBytes.empty());
  EXPECT_EQ(adaptor.ispBytes[0], 0x41);
}

TEST_F(SerialFieldbusBranchTest, EepromThroughTheAdaptor) {
  UseAdaptor();
  // 0x04 has bit 2 set, so the first poll of register 58 already ends the wait, and exactly one
  // read is expected below.
  adaptor.registerValue = 0x04;  // completion bit set, and the read-back bytes
  EXPECT_EQ(PutVarToEEPROM(10, 20, 30), 1);
  // The same six register writes as on the serial link, with the tag 20 sent as 20 * 2 + 1 = 41.
  const std::vector<std::pair<int32_t, uint8_t>> expected = {
      {19, 192}, {20, 0}, {17, 30}, {18, 41}, {19, 10}, {20, 1}};
  EXPECT_EQ(adaptor.writes, expected);
  EXPECT_EQ(adaptor.readAddresses, std::vector<int32_t>{58});

  adaptor.answer = Answer::Fail;
  int32_t tag = -1;
  int32_t data = -1;
  // Reading a cell starts with a register write, and that is what fails first, hence the write
  // code 16 and not the read code 15.
  EXPECT_EQ(GetVarFromEEPROM(10, &tag, &data), 16);
  EXPECT_EQ(NVErase(), 16);
}

}  // namespace
}  // namespace velmo::test
