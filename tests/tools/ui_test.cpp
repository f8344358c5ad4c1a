// The tool's table printer and progress bar.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "tools/velmo/ui.h"

namespace velmo::tool {
namespace {

// Checks the text made by Table and ProgressBar directly, without starting the tool. Table rows
// are added first and rendered once, since column widths depend on all the cells. The bar is
// checked in two ways: its line as a plain string, and the bytes it writes to a temporary file,
// including the blanks that wipe earlier text.
TEST(Table, ColumnsAreAsWideAsTheirWidestCell) {
  struct Case {
    const char* what;
    std::vector<Column> columns;
    std::vector<std::vector<std::string>> rows;
    std::string gap;
    const char* text;
  };
  // In the first case the widths are 3 (from 159) and 5 (from VerLW), with a gap of 2. An empty
  // last cell still leaves the gap before it, hence the trailing blanks in some expected lines.
  const Case cases[] = {
      {"left and right alignment; the last column is not padded",
       {{"No", Align::right}, {"Name"}, {"Unit"}},
       {{"1", "KVP", "Arms/rad/sec"}, {"159", "VerLW", ""}},
       "  ",
       " No  Name   Unit\n"
       "  1  KVP    Arms/rad/sec\n"
       "159  VerLW  \n"},
      {"a long cell widens its whole column",
       {{"index", Align::left, 5}, {"text", Align::left, 4}, {"file"}},
       {{"0", "ARfx", "ARFX"}, {"1", "Biquad filter", "BIQUAD"}},
       " ",
       "index text          file\n"
       "0     ARfx          ARFX\n"
       "1     Biquad filter BIQUAD\n"},
      {"minimum widths hold for short cells; missing cells are empty, extra dropped",
       {{"A", Align::right, 4}, {"B", Align::left, 3}, {"C"}},
       {{"1"}, {"2", "x", "y", "dropped"}},
       "  ",
       "   A  B    C\n"
       "   1       \n"
       "   2  x    y\n"},
      {"no rows: the header alone",
       {{"Name"}, {"Value", Align::right}},
       {},
       "  ",
       "Name  Value\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Table table(c.columns, c.gap);
    for (const auto& row : c.rows) table.AddRow(row);
    EXPECT_EQ(table.Render(), c.text);
  }
}

TEST(ProgressBar, LineShowsDoneOfTotalAndTheItem) {
  struct Case {
    std::size_t done, total;
    const char* item;
    int columns;
    const char* line;
  };
  // The bar has 24 cells, so 1 of 4 fills 6. With 30 columns the line is cut to 29 characters: 8
  // for the label and bracket, 12 filled cells and 9 blank ones. A column count of 0 means no cut.
  const Case cases[] = {
      {0, 4, "KVP", 0, "saving [                        ] 0/4 KVP"},
      {1, 4, "KVI", 0, "saving [######                  ] 1/4 KVI"},
      {4, 4, "", 0, "saving [########################] 4/4"},
      {9, 4, "", 0, "saving [########################] 4/4"},  // never past the total
      {0, 0, "", 0, "saving [########################] 0/0"},  // nothing to do is done
      // Cut short of the terminal's last column, so the line never wraps.
      {1, 2, "a long item name", 30, "saving [############         "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(ProgressBar::Line("saving", c.done, c.total, c.item, c.columns), c.line);
  }
}

std::string Contents(std::FILE* f) {
  // A stream that was just written must be repositioned before it can be read; this also goes back
  // to the start.
  std::rewind(f);
  std::string text;
  char buffer[256];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
  return text;
}

// unique_ptr skips its deleter for a null pointer, so a failed tmpfile never reaches fclose.
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

TEST(ProgressBar, RedrawsInPlaceAndClearsItsLine) {
  std::unique_ptr<std::FILE, FileCloser> out(std::tmpfile());  // gone when closed
  ASSERT_NE(out, nullptr);
  {
    // The inner scope ends the bar before the file is read, so the expected text includes the
    // clearing done by its destructor.
    ProgressBar bar(2, "", out.get(), true, 0);
    bar.Update(0, "OpMode");
    bar.Update(1, "KP");  // shorter: blanks over the rest of the earlier line
  }
  const std::string first = "[                        ] 0/2 OpMode";
  const std::string second = "[############            ] 1/2 KP";
  // The lines are 37 and 33 characters long, so the second draw adds 4 blanks. Clearing then needs
  // just 33, as the rest is already blank.
  const std::string expected = "\r" + first + "\r" + second +
                               std::string(first.size() - second.size(), ' ') + "\r" +
                               std::string(second.size(), ' ') + "\r";
  EXPECT_EQ(Contents(out.get()), expected);
}

TEST(ProgressBar, SilentWhenNotShown) {
  std::unique_ptr<std::FILE, FileCloser> out(std::tmpfile());
  ASSERT_NE(out, nullptr);
  ProgressBar bar(3, "loading", out.get(), false, 80);
  bar.Update(1, "KVP");
  // Finish is called explicitly because the bar is still alive when the file is read.
  bar.Finish();
  EXPECT_FALSE(bar.Shown());
  EXPECT_EQ(Contents(out.get()), "");
}

}  // namespace
}  // namespace velmo::tool
