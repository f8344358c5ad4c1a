/*
 * Draws a one-line progress bar that is redrawn in place, and lays out text tables. The bar
 * remembers the length of the line it drew last: Update uses it to blank out leftovers, and Finish
 * to clear the line, also from the destructor. Line builds the text without touching any state, so
 * it can be called without a bar. A table collects its rows first and measures them only in
 * Render, because the width of a column depends on every row.
 */
#include "tools/velmo/ui.h"

#include <algorithm>
#include <utility>

#include "platform/terminal.h"

namespace velmo::tool {

namespace {

constexpr std::size_t kBarWidth = 24;

bool BothTerminals() {
  return platform::IsTerminal(platform::StdStream::output) &&
         platform::IsTerminal(platform::StdStream::error);
}

}  // namespace

// The terminal width is read once here and kept for the life of the bar.
ProgressBar::ProgressBar(std::size_t total, std::string label)
    : ProgressBar(total, std::move(label), stderr, BothTerminals(),
                  platform::TerminalColumns(platform::StdStream::error)) {}

ProgressBar::ProgressBar(std::size_t total, std::string label, std::FILE* out, bool shown,
                         int columns)
    : total_(total), label_(std::move(label)), out_(out), shown_(shown), columns_(columns) {}

ProgressBar::~ProgressBar() { Finish(); }

std::string ProgressBar::Line(const std::string& label, std::size_t done, std::size_t total,
                              const std::string& item, int columns) {
  // Without this limit, done above total would make filled exceed kBarWidth, and the unsigned
  // subtraction below would wrap to a huge length.
  done = std::min(done, total);
  // Rounds down: 3 of 10 gives 3 * 24 / 10 = 7 marks, and the bar is full only when done reaches
  // total. A total of 0 shows a full bar and avoids the division.
  const std::size_t filled = total == 0 ? kBarWidth : done * kBarWidth / total;
  std::string line = label.empty() ? "" : label + " ";
  line += "[" + std::string(filled, '#') + std::string(kBarWidth - filled, ' ') + "] " +
          std::to_string(done) + "/" + std::to_string(total);
  if (!item.empty()) line += " " + item;
  // The last column of a terminal would wrap the line and break the redraw.
  if (columns > 1 && line.size() >= static_cast<std::size_t>(columns)) {
    // At 80 columns the line is cut to 79 characters, losing the end of the item name first.
    line.resize(static_cast<std::size_t>(columns) - 1);
  }
  return line;
}

void ProgressBar::Update(std::size_t done, const std::string& item) {
  if (!shown_) return;
  const std::string line = Line(label_, done, total_, item, columns_);
  // Blanks over what is left of a longer earlier line.
  const std::size_t pad = drawn_ > line.size() ? drawn_ - line.size() : 0;
  std::fprintf(out_, "\r%s%s", line.c_str(), std::string(pad, ' ').c_str());
  std::fflush(out_);
  // The blanks are not counted: after a line of 40, one of 30 is padded by 10, and the next needs
  // to cover only 30.
  drawn_ = line.size();
}

void ProgressBar::Finish() {
  // drawn_ is 0 before the first Update and after a Finish, so the destructor writes nothing after
  // an explicit call.
  if (!shown_ || drawn_ == 0) return;
  // The second '\r' leaves the cursor at the start of the blanked line, ready for other output.
  std::fprintf(out_, "\r%s\r", std::string(drawn_, ' ').c_str());
  std::fflush(out_);
  drawn_ = 0;
}

Table::Table(std::vector<Column> columns, std::string gap)
    : columns_(std::move(columns)), gap_(std::move(gap)) {}

void Table::AddRow(std::vector<std::string> cells) {
  // Every stored row has exactly as many cells as there are columns; Render indexes widths and
  // columns_ by cell and relies on it.
  cells.resize(columns_.size());
  rows_.push_back(std::move(cells));
}

std::string Table::Render() const {
  std::vector<std::size_t> widths;
  for (const Column& c : columns_) widths.push_back(std::max(c.minWidth, c.title.size()));
  for (const auto& row : rows_) {
    for (std::size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], row[i].size());
  }
  std::string out;
  auto emit = [&](const std::vector<std::string>& cells) {
    for (std::size_t i = 0; i < cells.size(); ++i) {
      if (i > 0) out += gap_;
      const std::string& cell = cells[i];
      // Cannot go below zero, since widths already holds the maximum over titles and cells. Widths
      // count bytes, not displayed characters.
      const std::string pad(widths[i] - cell.size(), ' ');
      const bool last = i + 1 == cells.size();
      if (columns_[i].align == Align::right) {
        out += pad + cell;
      } else {
        // Leaving out the padding of the last cell avoids trailing blanks on the line.
        out += last ? cell : cell + pad;
      }
    }
    out += '\n';
  };
  std::vector<std::string> titles;
  for (const Column& c : columns_) titles.push_back(c.title);
  emit(titles);
  for (const auto& row : rows_) emit(row);
  return out;
}

void Table::Print(std::FILE* out) const { std::fputs(Render().c_str(), out); }

}  // namespace velmo::tool
