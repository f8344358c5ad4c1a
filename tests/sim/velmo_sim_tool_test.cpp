// The velmo-sim executable: device path, link file, serving, clean exit on
// SIGTERM with the state saved, options.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>

#include "sim_wire.h"
#include "tests/support/temp_folder.h"

// Runs where the tool serves a pseudo-terminal and a POSIX shell drives it.
#if defined(VELMO_SIM_TOOL) && !defined(_WIN32)

namespace velmo::sim::testing {
namespace {

using velmo::testing::Slurp;

bool Exists(const std::string& path) { return std::ifstream(path).good(); }

// A velmo-sim run in the background, driven through the shell.
class SimProcess {
 public:
  // dir_ is a prefix for file names, not a folder: "first" gives first_link, first_pid and
  // first_out. A link file left from before is removed, since Start would take its content for the
  // new device path.
  explicit SimProcess(const std::string& name) : dir_(UniqueTempPath(name + "_")) {
    link_ = dir_ + "link";
    pid_ = dir_ + "pid";
    out_ = dir_ + "out";
    std::remove(link_.c_str());
  }
  ~SimProcess() { Stop(); }

  bool Start(const std::string& options) {
    // The tool runs in the background and the shell returns at once, so its status does not tell
    // whether the tool came up. The shell's $! gives the process id that Stop needs.
    const std::string command = std::string("'") + VELMO_SIM_TOOL + "' " + options + " --link-file '" + link_ +
                                "' > '" + out_ + "' 2>&1 & echo $! > '" + pid_ + "'";
    if (std::system(command.c_str()) != 0) return false;
    // Waits up to about 5 seconds, 100 rounds of 50 ms. The path counts only once its newline is
    // there, so a half-written file is not taken.
    for (int i = 0; i < 100; ++i) {
      const std::string text = Slurp(link_);
      if (!text.empty() && text.back() == '\n') {
        path_ = text.substr(0, text.size() - 1);
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  // Sends the signal (TERM or INT), then waits for the process to end. True
  // when it ended in time.
  bool Stop(const std::string& signal = "TERM") {
    // The process id file goes with the first Stop, so the destructor's call after an explicit
    // Stop does nothing.
    if (!Exists(pid_)) return true;
    const std::string pid = "$(cat '" + pid_ + "')";
    // Ended means gone or a zombie (an orphan waits there until init reaps it).
    const std::string command = "p=" + pid + "; kill -" + signal + " $p 2>/dev/null; for i in $(seq 100); do "
                                "case \"$(ps -o stat= -p $p 2>/dev/null)\" in ''|Z*) exit 0;; esac; "
                                "sleep 0.05; done; exit 1";
    // The shell loop looks every 50 ms, 100 times, and its exit code tells whether the process
    // ended.
    const bool ended = std::system(command.c_str()) == 0;
    std::remove(pid_.c_str());
    return ended;
  }

  const std::string& DevicePath() const { return path_; }
  std::string Output() const { return Slurp(out_); }
  const std::string& LinkFile() const { return link_; }

 private:
  std::string dir_, link_, pid_, out_, path_;
};

// A client on the device path through the platform serial port.
class Client {
 public:
  // Uses port number 29 both in the variable and in the open call. If the port does not open,
  // Ready stays false and Exchange must not be called.
  explicit Client(const std::string& path) {
    velmo::platform::SetSerialOpener(nullptr);
    velmo::platform::SetEnvironment("VELMO_COM29", path);
    port_ = velmo::platform::OpenSerialPort(29);
    if (!port_) return;
    velmo::platform::SerialSettings settings;
    port_->Apply(settings);
    port_->SetTimeouts(velmo::platform::SerialTimeouts{});
  }
  bool Ready() const { return port_ != nullptr; }
  std::optional<uint8_t> Exchange(uint8_t first, uint8_t second) {
    const uint8_t request[] = {first, second};
    if (!port_->Write(request, 2)) return std::nullopt;
    // Makes up to three read attempts before it reports no reply, which is how the tests see a
    // dropped one.
    for (int attempt = 0; attempt < 3; ++attempt) {
      uint8_t byte = 0;
      if (port_->ReadByte(&byte) == 1) return byte;
    }
    return std::nullopt;
  }
  // Without a reply this gives 0xEE, which fails comparisons such as the logic version check: its
  // low four bits are 14, not 3.
  uint8_t Read(uint8_t a) { return Exchange(static_cast<uint8_t>(a * 2), 0x55).value_or(0xEE); }
  void Write(uint8_t a, uint8_t v) { EXPECT_TRUE(Exchange(static_cast<uint8_t>(a * 2 + 1), v).has_value()); }

 private:
  std::unique_ptr<velmo::platform::SerialPort> port_;
};

TEST(VelmoSimTool, ServesTheDriveAndKeepsItsStateAcrossRuns) {
  const std::string state = UniqueTempPath("tool_state.txt");
  std::remove(state.c_str());
  // Lives outside both blocks because the second run compares against it. It is the first run's
  // register value with four bits flipped, so it always differs from what the drive started with.
  uint8_t written = 0;
  {
    SimProcess sim("first");
    ASSERT_TRUE(sim.Start("--model 28 --logic 3 --state '" + state + "'")) << sim.Output();
    // Standard error goes into the same file, so this also fails on a warning or other extra line.
    EXPECT_EQ(sim.Output(), sim.DevicePath() + "\n") << "device path not printed on standard output";
    Client client(sim.DevicePath());
    ASSERT_TRUE(client.Ready());
    EXPECT_EQ(client.Read(30) & 0x0F, 3);
    // The model code sits in the upper five bits of register 4, so the shift drops the lower
    // three.
    EXPECT_EQ(client.Read(4) >> 3, 28);
    // EEPROM write of ARF0's cell (29, tag 53) through registers 17 to 20.
    written = static_cast<uint8_t>(client.Read(53) ^ 0x3C);
    client.Write(19, 192);
    client.Write(20, 0);
    client.Write(17, written);
    client.Write(18, 53 * 2 + 1);
    client.Write(19, 29);
    client.Write(20, 1);
    bool done = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
    while (!done && std::chrono::steady_clock::now() < deadline) done = (client.Read(58) & 0x04) != 0;
    ASSERT_TRUE(done);
    // The state file is looked for only after the process has ended, as saving is part of its
    // exit.
    ASSERT_TRUE(sim.Stop()) << "velmo-sim did not end on SIGTERM";
    EXPECT_FALSE(Exists(sim.LinkFile())) << "stale link file left behind";
  }
  ASSERT_TRUE(Exists(state));
  {
    SimProcess sim("second");
    // Neither model nor logic version is given here, only the state file.
    ASSERT_TRUE(sim.Start("--state '" + state + "'")) << sim.Output();
    Client client(sim.DevicePath());
    ASSERT_TRUE(client.Ready());
    // The new power-up loaded the saved cell into register 53.
    EXPECT_EQ(client.Read(53), written);
    ASSERT_TRUE(sim.Stop());
  }
  std::remove(state.c_str());
}

TEST(VelmoSimTool, FaultInjectionOptions) {
  SimProcess sim("faults");
  // The tool counts requests for --drop-every, so the numbered exchanges below must keep their
  // order and number. An added request would move the dropped reply to another exchange.
  ASSERT_TRUE(sim.Start("--model 26 --logic 4 --edition fieldbus --alternate 16:64:65 --ignore-writes 21 "
                        "--drop-every 4"))
      << sim.Output();
  Client client(sim.DevicePath());
  ASSERT_TRUE(client.Ready());
  EXPECT_EQ(client.Exchange(8, 0x55).value_or(0) >> 3, 26);           // 1
  // Address byte 32 is a read of register 16, which gives its two scripted values in turn.
  EXPECT_EQ(client.Exchange(32, 0x55), std::optional<uint8_t>(64));   // 2
  EXPECT_EQ(client.Exchange(32, 0x55), std::optional<uint8_t>(65));   // 3
  EXPECT_FALSE(client.Exchange(60, 0x55).has_value());                // 4: dropped
  // Byte 42 reads register 21 and 43 writes it. The value sent differs in one bit, so reading the
  // old value back proves that the write was ignored, although it got its reply.
  const uint8_t before = client.Exchange(42, 0x55).value_or(0);       // 5
  EXPECT_TRUE(client.Exchange(43, static_cast<uint8_t>(before ^ 1)).has_value());  // 6
  EXPECT_EQ(client.Exchange(42, 0x55), std::optional<uint8_t>(before));            // 7
  ASSERT_TRUE(sim.Stop());
}

// One EEPROM cell read through registers 19, 20, 26 and 27: data and tag byte.
std::pair<int, int> ReadCell(Client& client, uint8_t cell) {
  client.Write(19, cell);
  client.Write(20, 2);
  const int data = client.Read(26);
  // The tag byte is returned as read, without the shift: tag 127 shows as 255, which is 127
  // doubled plus one.
  return {data, client.Read(27)};
}

TEST(VelmoSimTool, InterruptSavesStateAndIdentityOptionsShow) {
  const std::string state = UniqueTempPath("tool_int_state.txt");
  std::remove(state.c_str());
  SimProcess sim("identity");
  ASSERT_TRUE(sim.Start("--model 14 --logic 4 --firmware S1.0C --serial AB12 --trace --state '" + state + "'"))
      << sim.Output();
  Client client(sim.DevicePath());
  ASSERT_TRUE(client.Ready());
  EXPECT_EQ(client.Read(4) >> 3, 14);
  EXPECT_EQ(client.Read(30) & 0x0F, 4);
  // Serial number from cell 255 down, tag 127 (read back as 255), 255 after the text.
  const std::pair<int, int> serial[] = {{'A', 255}, {'B', 255}, {'1', 255}, {'2', 255}, {255, 255}};
  for (int k = 0; k < 5; ++k) EXPECT_EQ(ReadCell(client, static_cast<uint8_t>(255 - k)), serial[k]) << "cell " << 255 - k;
  // Firmware S1.0C in motor memory 511, 510, 509 (high address bit in 43).
  client.Write(43, 1);
  const int firmware[] = {129, 0, 2};
  for (int k = 0; k < 3; ++k) {
    // With 1 already in register 43, the low byte 255 - k selects motor byte 511 - k, so only
    // register 42 changes in the loop.
    client.Write(42, static_cast<uint8_t>(255 - k));
    EXPECT_EQ(client.Read(44), firmware[k]) << "motor byte " << 511 - k;
  }
  ASSERT_TRUE(sim.Stop("INT")) << "velmo-sim did not end on SIGINT";
  // The trace pads the register number to three columns, which is why the searched texts hold
  // several spaces. It is read after the process has ended.
  EXPECT_NE(sim.Output().find("velmo-sim: read    4 = 0x"), std::string::npos) << sim.Output();
  EXPECT_NE(sim.Output().find("velmo-sim: write  43 = 0x01"), std::string::npos) << sim.Output();
  ASSERT_TRUE(Exists(state)) << "no state saved on SIGINT";
  // The state file holds the cell, its data and the plain tag: 65 is 'A', and the tag is 127 here,
  // not the 255 read over the wire.
  EXPECT_NE(Slurp(state).find("cell 255 65 127\n"), std::string::npos);

  // The saved EEPROM holds model 14: a run that asks for another model is told
  // that the drive shows the saved one.
  SimProcess again("identity_again");
  // Uses the state file saved by the first run, so that run must have ended before this one
  // starts.
  ASSERT_TRUE(again.Start("--model 28 --state '" + state + "'")) << again.Output();
  Client second(again.DevicePath());
  ASSERT_TRUE(second.Ready());
  EXPECT_EQ(second.Read(4) >> 3, 14);
  ASSERT_TRUE(again.Stop());
  EXPECT_NE(again.Output().find("holds model 14; the drive shows it, not --model 28"), std::string::npos)
      << again.Output();
  std::remove(state.c_str());
}

TEST(VelmoSimTool, CompletionThatNeverComesAndReplyDelay) {
  SimProcess sim("slow");
  ASSERT_TRUE(sim.Start("--eeprom-never-completes --reply-delay 150")) << sim.Output();
  Client client(sim.DevicePath());
  ASSERT_TRUE(client.Ready());
  // The clock starts after the port is open, so only the exchange is timed. The check is a lower
  // bound; a slow machine cannot fail it.
  const auto start = std::chrono::steady_clock::now();
  // The options name no model, so this is the tool's default, 28.
  EXPECT_EQ(client.Read(4) >> 3, 28);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(150));
  client.Write(19, 192);
  client.Write(20, 0);
  client.Write(17, 0x5A);
  client.Write(18, 53 * 2 + 1);
  client.Write(19, 29);
  client.Write(20, 1);
  // Each poll also waits for the 150 ms reply delay, so the bit is watched for about 450 ms after
  // the write command.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(client.Read(58) & 0x04, 0) << "completion bit set";
  ASSERT_TRUE(sim.Stop());
}

TEST(VelmoSimTool, RefusesBadOptions) {
  struct Case {
    const char* options;
    const char* message;
  };
  const Case cases[] = {
      {"--model 16", "unknown model code 16"},
      {"--logic 5", "logic version 5 not supported"},
      {"--firmware 3.2", "malformed firmware text"},
      {"--edition serial", "edition must be analog or fieldbus"},
      {"--alternate 16:1", "--alternate wants REG:A:B"},
      {"--bogus", "unknown option --bogus"},
  };
  const std::string out = UniqueTempPath("bad_options.txt");
  for (const Case& c : cases) {
    // Runs in the foreground, unlike SimProcess, because the tool is expected to refuse and exit
    // at once. An option that was accepted would leave it serving and this call waiting.
    const std::string command = std::string("'") + VELMO_SIM_TOOL + "' " + c.options + " > '" + out + "' 2>&1";
    const int status = std::system(command.c_str());
    EXPECT_NE(status, 0) << c.options;
    const std::string text = Slurp(out);
    // rfind with position 0 matches only at the very start, so the message must be the first thing
    // printed.
    EXPECT_EQ(text.rfind("velmo-sim: ", 0), 0u) << c.options << ": " << text;
    EXPECT_NE(text.find(c.message), std::string::npos) << c.options << ": " << text;
  }
  std::remove(out.c_str());
}

}  // namespace
}  // namespace velmo::sim::testing

#endif
