// Progress bars and tables for the tool's commands.
//
//   ProgressBar bar(cells.size(), "reading");     // nothing shown off a terminal
//   for (...) { bar.Update(done, name); ... }
//   bar.Finish();                                 // or let it end with the scope
//
//   Table t({{"No", Align::right}, {"Name"}, {"Value", Align::right}, {"Unit"}});
//   t.AddRow({"1", "KVP", "0.064", "Arms/rad/sec"});
//   t.Print();                                    // on standard output
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

namespace velmo::tool {

// A bar of `done` of `total` items with the current item's name, redrawn in
// place with '\r' on standard error. It is drawn only when standard output and
// standard error are both a terminal, so that piped or captured output holds
// results only. Finish (or the end of the object) clears the line.
class ProgressBar {
 public:
  ProgressBar(std::size_t total, std::string label);
  // A bar written to out, shown or not as the caller decides (for tests).
  ProgressBar(std::size_t total, std::string label, std::FILE* out, bool shown, int columns);
  ~ProgressBar();
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;

  void Update(std::size_t done, const std::string& item);
  void Finish();
  bool Shown() const { return shown_; }

  // The line drawn for done of total: "label [#####     ] 3/10 item", cut to
  // columns characters (0: no limit).
  static std::string Line(const std::string& label, std::size_t done, std::size_t total,
                          const std::string& item, int columns);

 private:
  std::size_t total_;
  std::string label_;
  std::FILE* out_;
  bool shown_;
  int columns_;
  std::size_t drawn_ = 0;  // length of the line on screen
};

enum class Align { left, right };

struct Column {
  std::string title;
  Align align = Align::left;
  std::size_t minWidth = 0;  // the column is at least this wide
};

// Rows under a header, each column as wide as its widest cell (or its title,
// or minWidth). A left-aligned last column is not padded.
class Table {
 public:
  explicit Table(std::vector<Column> columns, std::string gap = "  ");

  // A row; missing cells are empty, cells beyond the columns are dropped.
  void AddRow(std::vector<std::string> cells);
  std::size_t Rows() const { return rows_.size(); }

  std::string Render() const;
  void Print(std::FILE* out = stdout) const;

 private:
  std::vector<Column> columns_;
  std::string gap_;
  std::vector<std::vector<std::string>> rows_;
};

}  // namespace velmo::tool
