// The bus commands run as a user would, over a virtual bus of five drives:
// on the fieldbus through our motion library (the tool's --sim --sim-bus,
// the drives' EEPROMs kept in a --sim-state folder between runs) and on
// serial ports (one velmo-sim --bus process, a pseudo-terminal per port).
// Then the faults a whole-bus operation must survive.
// velmo-sim serves pseudo-terminals: POSIX only.
#if !defined(_WIN32)

#include <signal.h>
#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/temp_folder.h"
#include "tools/sim_process.h"
#include "tools/tool_runner.h"

namespace velmo::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* kBus = "1:28,2:26:3.2N,3:30,5:28,7:29";

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

// One line of text per line of a file, as the tool and velmo-sim write them.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The summary row of a drive ("node 3  ..." or "port 3  ...").
std::string Row(const std::string& out, const std::string& where) {
  for (const std::string& line : Lines(out)) {
    if (line.rfind(where + "  ", 0) == 0) return line;
  }
  return "";
}

// Changes one value line of a parameter file.
std::string WithValue(const std::string& file, const std::string& name, const std::string& value) {
  std::istringstream in(Slurp(file));
  std::string out;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(name + " ", 0) == 0) line = name + " = " + value;
    out += line + "\n";
  }
  return out;
}

// Whether one entry of `history --json` holds every part.
bool HasEntry(const std::string& json, const std::vector<std::string>& parts) {
  for (std::size_t at = json.find('{'); at != std::string::npos; at = json.find('{', at + 1)) {
    const std::string entry = json.substr(at, json.find('}', at) - at);
    bool all = true;
    for (const std::string& part : parts) all = all && entry.find(part) != std::string::npos;
    if (all) return true;
  }
  return false;
}

void Write(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// A bus of drives and how the tool reaches all of them or one.
class VirtualBus {
 public:
  virtual ~VirtualBus() = default;
  virtual bool Start(const std::string& layout) = 0;
  virtual ToolRun All(const std::string& command) = 0;
  virtual ToolRun One(int address, const std::string& command) = 0;
  virtual std::string Link() const = 0;  // "node" or "port"
  std::string Folder(const std::string& name) const { return folder_.File(name); }

 protected:
  TempFolder folder_{"velmo-bus"};
};

class FieldbusBus : public VirtualBus {
 public:
  bool Start(const std::string& layout) override {
    layout_ = layout;
    fs::create_directory(Folder("state"));
    return folder_.Ready();
  }
  ToolRun All(const std::string& command) override {
    return RunTool(Base() + " --fieldbus 1,2,3,5,7 " + command, env_);
  }
  ToolRun One(int address, const std::string& command) override {
    return RunTool(Base() + " --fieldbus " + std::to_string(address) + " " + command, env_);
  }
  std::string Link() const override { return "node"; }
  void Env(const std::string& env) { env_ = env; }

 private:
  std::string Base() const {
    return "--sim --sim-bus " + layout_ + " --sim-state " + Quoted(Folder("state"));
  }
  std::string layout_;
  std::string env_;
};

class SerialBus : public VirtualBus {
 public:
  bool Start(const std::string& layout) override { return StartWith(layout, ""); }
  // With more velmo-sim options (fault injection, timing).
  bool StartWith(const std::string& layout, const std::string& options) {
    fs::create_directory(sim_.File("state"));
    if (!sim_.Start("--bus " + layout + " --state " + Quoted(sim_.File("state")) + " " + options)) {
      return false;
    }
    env_ = "env";
    ports_.clear();
    variables_ = Lines(sim_.Device());
    for (const std::string& line : variables_) {
      env_ += " '" + line + "'";
      ports_ += (ports_.empty() ? "" : ",") + line.substr(9, line.find('=') - 9);
    }
    return !ports_.empty();
  }
  ToolRun All(const std::string& command) override {
    return RunTool("--port " + ports_ + " " + command, env_);
  }
  ToolRun One(int address, const std::string& command) override {
    return RunTool("--port " + std::to_string(address) + " " + command, env_);
  }
  std::string Link() const override { return "port"; }
  // "VELMO_COMn=PATH", one per drive.
  const std::vector<std::string>& Variables() const { return variables_; }
  const std::string& Ports() const { return ports_; }

 private:
  SimProcess sim_{"velmo-bus-sim"};
  std::vector<std::string> variables_;
  std::string env_;
  std::string ports_;
};

class BusCommandTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    if (GetParam() == "fieldbus") {
      bus_ = std::make_unique<FieldbusBus>();
    } else {
      bus_ = std::make_unique<SerialBus>();
    }
    ASSERT_TRUE(bus_->Start(kBus));
  }
  std::string Dir() const { return bus_->Folder("backup"); }
  std::unique_ptr<VirtualBus> bus_;
};

// Scan, back up, compare (nothing), change two drives, compare (both),
// restore, compare (nothing): the commissioning round of a whole machine.
TEST_P(BusCommandTest, ScanBackupChangeDiffRestore) {
  const std::string link = bus_->Link();
  ToolRun r = bus_->All("bus scan");
  ASSERT_EQ(0, r.status) << r.err;
  EXPECT_EQ("", r.err);  // nothing but results through a pipe
  for (const char* address : {"1", "2", "3", "5", "7"}) {
    const std::string serial = std::string("VS060-") + (link == "node" ? "N" : "P") + "0000" + address;
    EXPECT_NE(std::string::npos, r.out.find(serial)) << r.out;
  }
  EXPECT_NE(std::string::npos, r.out.find("RM-480")) << r.out;
  EXPECT_NE(std::string::npos, r.out.find("3.2N")) << r.out;
  EXPECT_NE(std::string::npos, r.out.find("5 drives answered, 5 succeeded")) << r.out;

  r = bus_->All("bus backup " + Quoted(Dir()));
  ASSERT_EQ(0, r.status) << r.out << r.err;
  const std::string manifest = Slurp(Dir() + "/manifest.json");
  for (const char* address : {"1", "2", "3", "5", "7"}) {
    const std::string serial = std::string("VS060-") + (link == "node" ? "N" : "P") + "0000" + address;
    const std::string file = link + "-" + address + "_" + serial + ".txt";
    EXPECT_TRUE(fs::exists(Dir() + "/" + file)) << file;
    EXPECT_NE(std::string::npos, manifest.find("\"file\": \"" + file + "\"")) << manifest;
  }
  EXPECT_TRUE(std::regex_search(manifest, std::regex("\"sha256\": \"[0-9a-f]{64}\""))) << manifest;

  r = bus_->All("bus diff " + Quoted(Dir()));
  ASSERT_EQ(0, r.status) << r.out << r.err;
  EXPECT_EQ(std::string::npos, r.out.find("differs")) << r.out;

  const std::string serial2 = link == "node" ? "VS060-N00002" : "VS060-P00002";
  const std::string serial5 = link == "node" ? "VS060-N00005" : "VS060-P00005";
  Write(bus_->Folder("two.txt"),
        WithValue(Dir() + "/" + link + "-2_" + serial2 + ".txt", "ARF0", "388.608 Hz"));
  Write(bus_->Folder("five.txt"),
        WithValue(Dir() + "/" + link + "-5_" + serial5 + ".txt", "ARF1", "485.76 Hz"));
  ASSERT_EQ(0, bus_->One(2, "restore " + Quoted(bus_->Folder("two.txt"))).status);
  ASSERT_EQ(0, bus_->One(5, "restore " + Quoted(bus_->Folder("five.txt"))).status);

  r = bus_->All("bus diff " + Quoted(Dir()));
  ASSERT_EQ(0, r.status) << r.out << r.err;
  EXPECT_NE(std::string::npos, Row(r.out, link + " 2").find("differs")) << r.out;
  EXPECT_NE(std::string::npos, Row(r.out, link + " 5").find("differs")) << r.out;
  EXPECT_NE(std::string::npos, Row(r.out, link + " 3").find("same")) << r.out;
  EXPECT_TRUE(std::regex_search(r.out, std::regex("ARF0 +194\\.304 +388\\.608 +Hz"))) << r.out;
  EXPECT_TRUE(std::regex_search(r.out, std::regex("ARF1 +971\\.52 +485\\.76 +Hz"))) << r.out;

  r = bus_->All("bus restore " + Quoted(Dir()) + " --dry-run");
  ASSERT_EQ(0, r.status) << r.out << r.err;
  EXPECT_NE(std::string::npos, r.out.find("would write")) << r.out;
  EXPECT_NE(std::string::npos, bus_->All("bus diff " + Quoted(Dir())).out.find("differs"));

  r = bus_->All("bus restore " + Quoted(Dir()));
  ASSERT_EQ(0, r.status) << r.out << r.err;
  EXPECT_NE(std::string::npos, r.out.find("5 drives answered, 5 succeeded")) << r.out;

  r = bus_->All("bus diff " + Quoted(Dir()) + " --json");
  ASSERT_EQ(0, r.status) << r.out << r.err;
  EXPECT_EQ(std::string::npos, r.out.find("\"differs\"")) << r.out;
  EXPECT_NE(std::string::npos, r.out.find("\"ok\": true")) << r.out;
}

// A bus restore journals what it changed on each drive into that drive's
// journal, where --journal says (the serial ports' workers too), and nothing
// with --no-journal.
TEST_P(BusCommandTest, RestoreJournalsEachDriveIntoItsOwnJournal) {
  const std::string link = bus_->Link();
  ASSERT_EQ(0, bus_->All("bus backup " + Quoted(Dir())).status);
  const std::string serial2 = link == "node" ? "VS060-N00002" : "VS060-P00002";
  const std::string serial3 = link == "node" ? "VS060-N00003" : "VS060-P00003";
  Write(bus_->Folder("two.txt"),
        WithValue(Dir() + "/" + link + "-2_" + serial2 + ".txt", "ARF0", "388.608 Hz"));
  const std::string changeTwo = "--no-journal restore " + Quoted(bus_->Folder("two.txt"));
  ASSERT_EQ(0, bus_->One(2, changeTwo).status);

  const std::string journal = "--journal " + Quoted(bus_->Folder("journal"));
  ToolRun r = bus_->All(journal + " bus restore " + Quoted(Dir()));
  ASSERT_EQ(0, r.status) << r.out << r.err;
  const auto history = [&journal](const std::string& serial) {
    const ToolRun h = RunTool(journal + " history --json --serial " + serial);
    EXPECT_EQ(0, h.status) << h.err;
    return h.out;
  };
  const std::string two = history(serial2);
  for (const char* where : {"eeprom", "live"}) {
    EXPECT_TRUE(HasEntry(two, {"\"command\": \"bus restore ", "\"name\": \"ARF0\"",
                               "\"where\": \"" + std::string(where) + "\"",
                               "\"old\": \"388.608\"", "\"new\": \"194.304\"",
                               "\"serial\": \"" + serial2 + "\""}))
        << where << "\n" << two;
  }
  // A drive the restore left as it was has nothing in its journal.
  EXPECT_EQ("[]\n", history(serial3));

  ASSERT_EQ(0, bus_->One(2, changeTwo).status);
  r = bus_->All(journal + " --no-journal bus restore " + Quoted(Dir()));
  ASSERT_EQ(0, r.status) << r.out << r.err;
  EXPECT_EQ(two, history(serial2));
}

// Both sets with --mfg: two files per drive, both compared.
TEST_P(BusCommandTest, ManufacturingSetToo) {
  ToolRun r = bus_->All("bus backup " + Quoted(Dir()) + " --mfg");
  ASSERT_EQ(0, r.status) << r.out << r.err;
  const std::string serial = bus_->Link() == "node" ? "VS060-N00003" : "VS060-P00003";
  EXPECT_TRUE(fs::exists(Dir() + "/" + bus_->Link() + "-3_" + serial + ".mfg.txt"));
  r = bus_->All("bus diff " + Quoted(Dir()) + " --mfg");
  EXPECT_EQ(0, r.status) << r.out << r.err;
  EXPECT_EQ(std::string::npos, r.out.find("differs")) << r.out;
}

INSTANTIATE_TEST_SUITE_P(Links, BusCommandTest, ::testing::Values("fieldbus", "serial"));

// --- faults -----------------------------------------------------------------

class BusFaultTest : public ::testing::Test {
 protected:
  // Over the nodes the layout names.
  ToolRun Run(const std::string& layout, const std::string& command, const std::string& env = "") {
    std::string nodes;
    for (const std::string& entry : Lines(std::regex_replace(layout, std::regex(","), "\n"))) {
      nodes += (nodes.empty() ? "" : ",") + entry.substr(0, entry.find(':'));
    }
    return RunTool("--sim --sim-bus " + layout + " --fieldbus " + nodes + " " + command, env);
  }
  // A backup of the standard bus in Dir(), made first.
  void BackUp() {
    const ToolRun r = Run(kBus, "bus backup " + Quoted(Dir()));
    ASSERT_EQ(0, r.status) << r.out << r.err;
  }
  std::string Dir() const { return folder_.File("backup"); }
  TempFolder folder_{"velmo-bus-fault"};
};

// A node that falls silent in the middle of its backup: the others are saved,
// the summary names it, and no file of it is left as if complete.
TEST_F(BusFaultTest, NodeStopsAnsweringMidBackup) {
  const ToolRun r =
      Run(kBus, "bus backup " + Quoted(Dir()), "env VELMO_SIM_BUS_STOP=3:300");
  EXPECT_EQ(1, r.status) << r.out;
  EXPECT_NE(std::string::npos, Row(r.out, "node 3").find("failed")) << r.out;
  for (const char* node : {"1", "2", "5", "7"}) {
    EXPECT_NE(std::string::npos, Row(r.out, std::string("node ") + node).find("backed up")) << r.out;
  }
  EXPECT_FALSE(fs::exists(Dir() + "/node-3_VS060-N00003.txt"));
  EXPECT_TRUE(fs::exists(Dir() + "/node-5_VS060-N00005.txt"));
  const std::string manifest = Slurp(Dir() + "/manifest.json");
  EXPECT_TRUE(std::regex_search(manifest, std::regex("\"node\": 3,[^}]*\"file\": \"\"")))
      << manifest;
  EXPECT_FALSE(std::regex_search(manifest, std::regex("\"node\": 3,[^}]*\"status\": 1,")))
      << manifest;
}

// Matched by serial number, not node: a drive that moved is still found, one
// whose serial number the manifest lacks is new, and the one no longer there
// is named.
TEST_F(BusFaultTest, DrivesMatchedBySerialNumber) {
  BackUp();
  const ToolRun r = Run("1:28,2:26:3.2N,3:30,6:28:3.2B:VS060-N00005,7:29:3.2B:VS060-X00077",
                        "bus diff " + Quoted(Dir()));
  EXPECT_EQ(1, r.status) << r.out;
  EXPECT_NE(std::string::npos, Row(r.out, "node 6").find("same")) << r.out;
  EXPECT_NE(std::string::npos, Row(r.out, "node 7").find("new")) << r.out;
  EXPECT_NE(std::string::npos, r.out.find("VS060-X00077 is not in the manifest")) << r.out;
  EXPECT_NE(std::string::npos, r.out.find("not found: VS060-N00007 (node 7)")) << r.out;
}

// Two drives with one serial number are refused for restore, and so is a
// drive of another model; the rest are restored.
TEST_F(BusFaultTest, DuplicateSerialAndModelMismatchRefusedForRestore) {
  BackUp();
  const ToolRun r = Run("1:28,2:26:3.2N,3:30:3.2B:VS060-N00002,5:29,7:29",
                        "bus restore " + Quoted(Dir()));
  EXPECT_EQ(1, r.status) << r.out;
  for (const char* node : {"node 2", "node 3"}) {
    EXPECT_NE(std::string::npos, Row(r.out, node).find("refused")) << r.out;
  }
  EXPECT_NE(std::string::npos, r.out.find("VS060-N00002 is on more than one node (2,3)")) << r.out;
  EXPECT_NE(std::string::npos, Row(r.out, "node 5").find("model mismatch")) << r.out;
  EXPECT_NE(std::string::npos, Row(r.out, "node 1").find("restored")) << r.out;
  EXPECT_NE(std::string::npos, Row(r.out, "node 7").find("restored")) << r.out;
}

// A file changed after the backup no longer matches its hash: refused for
// comparison and restore alike.
TEST_F(BusFaultTest, HashMismatchRefused) {
  BackUp();
  const std::string file = Dir() + "/node-2_VS060-N00002.txt";
  Write(file, WithValue(file, "ARF0", "388.608 Hz"));
  for (const char* command : {"bus diff ", "bus restore "}) {
    const ToolRun r = Run(kBus, command + Quoted(Dir()));
    EXPECT_EQ(1, r.status) << r.out;
    EXPECT_NE(std::string::npos, Row(r.out, "node 2").find("does not match its SHA-256")) << r.out;
    EXPECT_NE(std::string::npos, Row(r.out, "node 1").find(command[4] == 'd' ? "same" : "restored"))
        << r.out;
  }
}

// A folder that cannot be made, or one that already holds files, is refused
// before any drive is touched.
TEST_F(BusFaultTest, UnwritableOrFullDirRefused) {
  Write(folder_.File("plain-file"), "x");
  ToolRun r = Run(kBus, "bus backup " + Quoted(folder_.File("plain-file") + "/backup"));
  EXPECT_EQ(1, r.status);
  EXPECT_NE(std::string::npos, r.err.find("cannot write a new folder beside")) << r.err;
  EXPECT_EQ("", r.out);

  // An empty folder is taken (and named with a trailing separator too).
  fs::create_directory(Dir());
  r = Run("4:28", "bus backup " + Quoted(Dir() + "/"));
  EXPECT_EQ(0, r.status) << r.err;
  EXPECT_TRUE(fs::exists(Dir() + "/node-4_VS060-N00004.txt"));
  for (const auto& entry : fs::directory_iterator(folder_.Path())) {
    EXPECT_EQ(std::string::npos, entry.path().filename().string().find("partial")) << entry.path();
  }

  fs::remove_all(Dir());
  fs::create_directory(Dir());
  Write(Dir() + "/notes.txt", "mine");
  r = Run(kBus, "bus backup " + Quoted(Dir()));
  EXPECT_EQ(1, r.status);
  EXPECT_NE(std::string::npos, r.err.find("is not an empty folder")) << r.err;
  EXPECT_EQ("mine", Slurp(Dir() + "/notes.txt"));

  r = Run(kBus, "bus diff " + Quoted(folder_.File("nothing-here")));
  EXPECT_EQ(1, r.status);
  EXPECT_NE(std::string::npos, r.err.find("is " + folder_.File("nothing-here") + " a bus backup?"))
      << r.err;
}

// Ctrl-C part way through a serial backup: the workers end, the folder the
// backup grew in goes, and no DIR is left as if complete.
TEST(BusInterruptTest, CtrlCLeavesNoBackup) {
  SerialBus bus;
  // Slow replies make the backup take seconds.
  ASSERT_TRUE(bus.StartWith(kBus, "--reply-delay 2"));
  const fs::path dir = bus.Folder("backup");
  std::vector<std::string> environment = bus.Variables();
  for (char** e = environ; *e != nullptr; ++e) environment.push_back(*e);
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::string ports = bus.Ports();
  std::string target = dir.string();
  std::vector<char*> argv = {const_cast<char*>("velmo"), const_cast<char*>("--port"), ports.data(),
                             const_cast<char*>("bus"),   const_cast<char*>("backup"), target.data(),
                             nullptr};
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    freopen("/dev/null", "w", stdout);
    freopen("/dev/null", "w", stderr);
    execve(VELMO_TOOL, argv.data(), envp.data());
    _exit(127);
  }
  // Until the backup's own folder appears beside DIR (at most 10 s), then a
  // moment of work.
  auto partial = [&] {
    for (const auto& entry : fs::directory_iterator(dir.parent_path())) {
      if (entry.path().filename().string().rfind(".backup.partial-", 0) == 0) return true;
    }
    return false;
  };
  for (int i = 0; i < 200 && !partial(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(partial());
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  kill(pid, SIGINT);
  int raw = 0;
  pid_t done = 0;
  for (int i = 0; i < 400 && done == 0; ++i) {
    done = waitpid(pid, &raw, WNOHANG);
    if (done == 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (done == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &raw, 0);
    FAIL() << "the tool did not end within 20 s of Ctrl-C";
  }
  ASSERT_TRUE(WIFEXITED(raw));
  EXPECT_EQ(130, WEXITSTATUS(raw));
  EXPECT_FALSE(fs::exists(dir));
  EXPECT_FALSE(partial());
}

}  // namespace
}  // namespace velmo::testing

#endif  // !_WIN32
