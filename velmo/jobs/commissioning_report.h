// The commissioning report: one self-contained, printable HTML page about a
// drive, with no scripts and no outside files.
#pragma once

#include <string>
#include <vector>

#include "velmo/jobs/jobs.h"
#include "velmo/jobs/journal.h"

namespace velmo::jobs {

struct ReportValue {
  std::string name;
  std::string value;         // as shown: a number, or a choice by its text
  std::string unit;
  std::string defaultValue;  // "" where the model has no default for it
  bool differs = false;      // from the model's default
};

struct ReportFault {
  int entry = 0;     // 1 is the newest
  int code = 0;
  std::string text;
};

struct ReportData {
  std::string title;  // "Commissioning report"
  std::string date;   // when it was made
  // Identity, as label and value pairs in the order shown.
  std::vector<std::pair<std::string, std::string>> identity;
  std::vector<ReportValue> userSet;
  std::vector<ReportValue> mfgSet;
  std::vector<std::pair<std::string, std::string>> motorData;  // empty without a feedback device
  std::string motorNote;  // why there is no motor data, when there is none
  std::vector<ReportFault> faults;
  std::vector<JournalEntry> journal;  // newest first
};

// Every character that could start markup, as an entity; bytes that are not
// UTF-8 as U+FFFD, so a drive's text is shown as text, whatever it holds.
std::string HtmlText(const std::string& text);

std::string RenderReport(const ReportData& data);

// Reads everything the report shows from the drive on the link: its
// identity, its EEPROM user and manufacturing sets against the model's
// defaults, the motor data when a feedback device answers, the fault history,
// and this drive's journal entries from journalFolder ("" for none).
Outcome GatherReport(const std::string& journalFolder, ReportData* data);

}  // namespace velmo::jobs
