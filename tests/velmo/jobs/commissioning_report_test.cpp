/*
 * Checks the report's HTML as plain strings, with no drive: first the escaping of single texts,
 * then a whole page rendered from hand-filled data and searched for what it must and must not
 * contain.
 */
#include "velmo/jobs/commissioning_report.h"

#include <gtest/gtest.h>

#include <string>

namespace velmo::jobs {
namespace {

TEST(ReportText, DriveTextsAreShownAsTextNeverAsMarkup) {
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
      {"a&b \"q\" 'p'", "a&amp;b &quot;q&quot; &#39;p&#39;"},
      {"K\xc3\xa4se \xe2\x82\xac", "K\xc3\xa4se \xe2\x82\xac"},  // UTF-8 as it is
      {"\x80\xff", "&#xFFFD;&#xFFFD;"},                        // not UTF-8
      {"\xe2\x82", "&#xFFFD;&#xFFFD;"},                        // cut short
      {std::string("a\0b", 3), "a&#xFFFD;b"},
  };
  // Each byte that is not part of valid UTF-8 gets its own replacement: the euro sign cut to two
  // bytes gives two.
  for (const Case& c : cases) EXPECT_EQ(HtmlText(c.in), c.out) << c.in;
}

TEST(ReportPage, HoldsEverySectionWithoutScriptsOrOutsideFiles) {
  ReportData d;
  d.title = "Commissioning report";
  d.date = "2027-01-03";
  d.identity = {{"Serial number", "<script>x</script>"}};
  // The last field marks a row as differing. One of the two rows has it set, hence "1 of 2 differ"
  // below.
  d.userSet = {{"KVP", "0.08", "Arms/rad/sec", "0.064", true}, {"KIP", "10", "Hz", "10", false}};
  d.motorNote = "no feedback device";
  d.faults = {{1, 5, "Over voltage"}};
  JournalEntry e;
  e.time = "t";
  e.name = "KVP";
  // A status of 23 makes the journal entry read as refused.
  e.status = 23;
  d.journal = {e};
  const std::string page = RenderReport(d);
  // The serial number carries a script tag, so this fails if the page inserts it unescaped.
  EXPECT_EQ(page.find("<script"), std::string::npos);
  EXPECT_EQ(page.find("src="), std::string::npos);
  EXPECT_EQ(page.find("href="), std::string::npos);
  EXPECT_NE(page.find("&lt;script&gt;x"), std::string::npos);
  EXPECT_NE(page.find("<tr class=\"differs\"><td>KVP</td>"), std::string::npos);
  EXPECT_NE(page.find("1 of 2 differ"), std::string::npos);
  EXPECT_NE(page.find("Over voltage"), std::string::npos);
  EXPECT_NE(page.find("refused (status 23)"), std::string::npos);
  EXPECT_NE(page.find("no feedback device"), std::string::npos);
}

}  // namespace
}  // namespace velmo::jobs
