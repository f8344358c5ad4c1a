/*
 * Writes a commissioning report of the drive as an HTML page and, on request, has an installed
 * browser print that page to a PDF. RunReport opens the link, gathers all data, writes the file
 * and then calls PrintPdf, stopping at the first failure. The PDF is made from the HTML file on
 * disk, so that file must be complete and closed first, and it remains when printing fails.
 */
#include "tools/velmo/cmd_report.h"

#include <CLI.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>

#include "platform/run_program.h"
#include "tools/velmo/cmd_offline.h"
#include "tools/velmo/cmd_sets.h"
#include "tools/velmo/connection.h"
#include "velmo/jobs/commissioning_report.h"
#include "velmo/jobs/journal.h"
#include "velmo/jobs/report.h"

namespace velmo::tool {

namespace {

// Printing a page is quick; a browser that hangs is given up on.
constexpr uint32_t kPrintTimeoutMs = 120000;

// The names are tried in this order and the first one found wins; empty when none is installed.
std::string Browser() {
  for (const char* name : {"chromium", "chromium-browser", "google-chrome"}) {
    const std::string path = platform::FindProgram(name);
    if (!path.empty()) return path;
  }
  return "";
}

std::string FileUrl(const std::string& path) {
  std::error_code ec;
  std::string absolute = std::filesystem::absolute(path, ec).generic_string();
  std::string url = "file://";
  if (!absolute.empty() && absolute[0] != '/') url += "/";  // C:/...
  // Unsigned, because a negative char would be widened and print as eight hex digits instead of
  // two, which would not fit the buffer of four.
  for (unsigned char c : absolute) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       c == '/' || c == '-' || c == '_' || c == '.' || c == '~' || c == ':';
    if (plain) {
      url += static_cast<char>(c);
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      url += hex;
    }
  }
  return url;
}

// Prints the page to a PDF through a headless browser. The browser's own
// profile goes in a scratch folder, so it neither reads nor changes the
// user's.
int PrintPdf(const std::string& html, const std::string& pdf) {
  const std::string browser = Browser();
  if (browser.empty())
    return Fail("--pdf needs a Chromium browser (Debian: apt-get install chromium); the HTML report was written");
  std::error_code ec;
  // The new id in the name keeps this run's profile apart from that of another run.
  const std::filesystem::path profile =
      std::filesystem::temp_directory_path(ec) / ("velmo-report-" + jobs::NewEntryId());
  std::filesystem::create_directories(profile, ec);
  // An earlier PDF is removed so that the existence test below does not take it for the result of
  // this run.
  std::filesystem::remove(pdf, ec);
  const int status = platform::RunProgram(
      {browser, "--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
       "--user-data-dir=" + profile.string(), "--no-pdf-header-footer",
       "--print-to-pdf=" + pdf, FileUrl(html)},
      kPrintTimeoutMs);
  // Comes before the result is judged, so the scratch folder is cleared after a failed print too.
  std::filesystem::remove_all(profile, ec);
  if (status != 0 || !std::filesystem::exists(pdf, ec))
    return Fail("printing the report to " + pdf + " with " + browser + " failed");
  return 0;
}

int RunReport(const Options& options, const std::string& file, const std::string& pdf) {
  if (IsOffline(options)) return Fail("report reads the drive; give --port, --sim or --fieldbus");
  Connection link;
  if (!link.Open(options)) return 1;
  jobs::ReportData data;
  // Gathering comes before the file is opened: when the drive fails, an earlier report of that
  // name is not truncated.
  const jobs::Outcome o = jobs::GatherReport(jobs::JournalFolder(options.journalDir), &data);
  if (!o.ok()) return FailJob("report", o);
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << jobs::RenderReport(data);
    // Pushes the buffered text out, so that a full disk shows in the test below. A file that could
    // not be opened is caught by the same test.
    out.flush();
    if (!out) return Fail("cannot write " + file);
  }
  std::printf("wrote the commissioning report of the drive to %s\n", file.c_str());
  if (pdf.empty()) return 0;
  if (PrintPdf(file, pdf) != 0) return 1;
  std::printf("printed it to %s\n", pdf.c_str());
  return 0;
}

}  // namespace

void RegisterReportCommands(CLI::App& app, const Options& options) {
  // The handler runs during parsing, after this function has returned. Its copies of the shared
  // pointers keep alive the strings that the options write into.
  auto pdf = std::make_shared<std::string>();
  auto args = std::make_shared<Args>();
  CLI::App* report = AddCommand(
      app, {"report", "FILE.html [--pdf FILE.pdf]",
            "a printable commissioning report of the drive: identity, sets, motor data, faults, changes"},
      [&options, pdf, args] {
        if (args->size() != 1) return Fail("usage: velmo report FILE.html [--pdf FILE.pdf]");
        return RunReport(options, (*args)[0], *pdf);
      });
  report->add_option("--pdf", *pdf, "also print it to a PDF (needs Chromium)")->type_name("FILE.pdf");
  AddFreeArgs(report, args, "FILE", "the HTML file");
}

}  // namespace velmo::tool
