// A VBScript client (cscript) drives the virtual drive through the object.
// Script errors can end a script silently, so the test wants the script's
// own last line and its exit code, the count of its failed checks.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "com_client.h"

namespace velmocom::testing {
namespace {

// The script's last line of output, leaving out the system's own diagnostic
// lines ("0123:fixme:...").
std::string LastLine(const std::string& output) {
  std::istringstream lines(output);
  std::string last;
  for (std::string line; std::getline(lines, line);) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    const bool diagnostic = line.size() > 5 && line[4] == ':' &&
                            (line.find(":fixme:") == 4 || line.find(":err:") == 4 || line.find(":warn:") == 4);
    if (!line.empty() && !diagnostic) last = line;
  }
  return last;
}

class ScriptClient : public RegisteredServer {};

TEST_F(ScriptClient, DrivesTheVirtualDriveThroughTheObject) {
  const int port = DriveComPort();
  if (port == 0) GTEST_SKIP() << "no virtual drive on a COM port (VELMO_WINE_DRIVE_COM)";
  const ProcessResult done = RunProcess(L"cscript.exe //nologo \"" + WindowsPath(VELMOCOM_SCRIPT) + L"\" " +
                                        std::to_wstring(port));
  ASSERT_TRUE(done.started);
  ASSERT_TRUE(done.finished) << done.output;
  // A script that stops on an error exits with 0 and says nothing more.
  EXPECT_EQ(LastLine(done.output), "velmocom script failures: 0") << done.output;
  EXPECT_EQ(done.exit_code, 0u) << done.output;
  EXPECT_EQ(done.output.find("FAIL"), std::string::npos) << done.output;
}

}  // namespace
}  // namespace velmocom::testing
