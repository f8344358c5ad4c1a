// The change journal as `velmo history --json` prints it, read back into
// one map of field to text per entry (newest first), for tests that check
// what a command journaled.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "tools/tool_runner.h"

namespace velmo::testing {

using JournalLine = std::map<std::string, std::string>;

// Parses the flat objects of the history's JSON array: string values with
// their escapes undone, numbers as written.
inline std::vector<JournalLine> ParseHistory(const std::string& json) {
  std::vector<JournalLine> lines;
  std::size_t i = 0;
  auto text = [&](std::string* out) {  // at an opening quote
    ++i;
    while (i < json.size() && json[i] != '"') {
      if (json[i] == '\\' && i + 1 < json.size()) ++i;
      out->push_back(json[i++]);
    }
    ++i;
  };
  while ((i = json.find('{', i)) != std::string::npos) {
    JournalLine line;
    ++i;
    while (i < json.size() && json[i] != '}') {
      if (json[i] != '"') {
        ++i;
        continue;
      }
      std::string key, value;
      text(&key);
      i = json.find(':', i) + 1;
      while (i < json.size() && json[i] == ' ') ++i;
      if (i < json.size() && json[i] == '"') {
        text(&value);
      } else {
        while (i < json.size() && json[i] != ',' && json[i] != '\n' && json[i] != '}') value.push_back(json[i++]);
      }
      line[key] = value;
    }
    lines.push_back(line);
  }
  return lines;
}

// Every entry of the journals in folder, newest first; empty (with a test
// failure) when the history cannot be read.
inline std::vector<JournalLine> JournalIn(const std::string& folder) {
  const ToolRun run = RunTool("--journal '" + folder + "' history --json");
  EXPECT_EQ(run.status, 0) << run.err;
  return ParseHistory(run.out);
}

}  // namespace velmo::testing
