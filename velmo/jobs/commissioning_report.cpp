/*
 * Gathers a drive's state into a ReportData and turns it into an HTML page, as two separate
 * halves. GatherReport talks to the drive and fills the structure; RenderReport reads that
 * structure alone and needs no link. The parameter sets pass through node 0: each is backed up to
 * a scratch file, loaded into the node and read out there, so whatever node 0 held is replaced.
 * Text from the structure reaches the page through HtmlText, mostly by way of Cell.
 */
#include "velmo/jobs/commissioning_report.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <set>
#include <system_error>

#include "velmo.h"
#include "velmo/jobs/change_record.h"
#include "velmo/jobs/defaults_diff.h"
#include "velmo/jobs/fault_history.h"
#include "velmo/jobs/motor_fields.h"
#include "velmo/jobs/param_text.h"

namespace velmo::jobs {

namespace {

// The length of the UTF-8 sequence at text[i], or 0 when it is not one.
std::size_t Utf8Length(const std::string& text, std::size_t i) {
  // Plain char may be signed, which would make bytes from 0x80 up negative and break the range
  // checks below.
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char c = byte(i);
  std::size_t n = 0;
  if (c < 0x80) return 1;
  // C0 and C1 could only start overlong forms, and F5 and above would lie past U+10FFFF, so none
  // of them counts as a lead byte.
  if (c >= 0xC2 && c <= 0xDF) n = 2;
  else if (c >= 0xE0 && c <= 0xEF) n = 3;
  else if (c >= 0xF0 && c <= 0xF4) n = 4;
  else return 0;
  // A sequence cut off by the end of the text is refused here, which also keeps the reads of the
  // following bytes in range.
  if (i + n > text.size()) return 0;
  for (std::size_t k = 1; k < n; ++k)
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
  if (n == 3 && c == 0xE0 && byte(i + 1) < 0xA0) return 0;  // overlong
  if (n == 3 && c == 0xED && byte(i + 1) >= 0xA0) return 0;  // surrogate
  // The four-byte counterparts of the checks above: F0 followed by less than 90 is overlong, and
  // F4 followed by 90 or more is past the last code point, as F4 90 80 80 would be U+110000.
  if (n == 4 && c == 0xF0 && byte(i + 1) < 0x90) return 0;
  if (n == 4 && c == 0xF4 && byte(i + 1) >= 0x90) return 0;
  return n;
}

// Goes into the style element unescaped, so it must stay fixed text. The class names here have to
// match those that Values and RenderReport write: num, note, differs, refused and page.
const char* kStyle =
    "body{font-family:sans-serif;font-size:10pt;margin:1.5em;color:#111}"
    "h1{font-size:16pt;margin-bottom:0}h2{font-size:12pt;margin-top:1.4em;border-bottom:1px solid #888}"
    "table{border-collapse:collapse;margin-top:.4em}"
    "th,td{border:1px solid #bbb;padding:2px 6px;text-align:left;vertical-align:top}"
    "th{background:#eee}td.num{text-align:right;font-variant-numeric:tabular-nums}"
    "tr.differs td{background:#fff3c4}tr.refused td{color:#a00}"
    ".note{color:#555}"
    "@page{size:A4;margin:15mm}"
    "@media print{body{margin:0}h2.page{break-before:page}h2{break-after:avoid}tr{break-inside:avoid}"
    "tr.differs td{background:#fff3c4;-webkit-print-color-adjust:exact;print-color-adjust:exact}}";

// The text is escaped but cls is not, so pass a literal class name and nothing that was read from
// a drive.
std::string Cell(const std::string& text, const char* cls = nullptr) {
  std::string out = cls != nullptr ? std::string("<td class=\"") + cls + "\">" : "<td>";
  return out + HtmlText(text) + "</td>";
}

void Pairs(std::string& out, const std::vector<std::pair<std::string, std::string>>& pairs) {
  out += "<table>";
  for (const auto& [label, value] : pairs)
    out += "<tr><th>" + HtmlText(label) + "</th>" + Cell(value) + "</tr>";
  out += "</table>\n";
}

// Without withDefaults the count and the two default columns are left out. An empty list is shown
// as not read, and not as an empty table.
void Values(std::string& out, const std::vector<ReportValue>& values, bool withDefaults) {
  if (values.empty()) {
    out += "<p class=\"note\">Not read.</p>\n";
    return;
  }
  std::size_t differing = 0;
  for (const ReportValue& v : values) differing += v.differs ? 1 : 0;
  if (withDefaults)
    out += "<p class=\"note\">" + std::to_string(differing) + " of " +
           std::to_string(values.size()) + " differ from the model's defaults (marked).</p>\n";
  out += "<table><tr><th>Name</th><th>Value</th><th>Unit</th>";
  if (withDefaults) out += "<th>Default</th><th></th>";
  out += "</tr>\n";
  for (const ReportValue& v : values) {
    out += v.differs ? "<tr class=\"differs\">" : "<tr>";
    out += Cell(v.name) + Cell(v.value, "num") + Cell(v.unit);
    if (withDefaults) out += Cell(v.defaultValue, "num") + Cell(v.differs ? "changed" : "");
    out += "</tr>\n";
  }
  out += "</table>\n";
}

}  // namespace

// Each pass takes at least one byte, so the loop ends on any input. A bad byte is replaced singly
// and decoding resumes at the next one: 41 FF 42 gives A, one replacement character, B.
std::string HtmlText(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t n = Utf8Length(text, i);
    if (n == 0) {
      out += "&#xFFFD;";
      ++i;
      continue;
    }
    if (n > 1) {
      out.append(text, i, n);
      i += n;
      continue;
    }
    const char c = text[i++];
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default:
        // Control characters are valid UTF-8 but do not belong in HTML text, so they are replaced
        // too. Newline and tab stay; a carriage return does not.
        if (static_cast<unsigned char>(c) < 0x20 && c != '\n' && c != '\t') out += "&#xFFFD;";
        else out += c;
    }
  }
  return out;
}

// The policy in the head blocks every load and allows inline styles, which the style element
// needs. An external image, font or script added here would therefore not load.
std::string RenderReport(const ReportData& d) {
  std::string out =
      "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
      "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'\">"
      "<title>" + HtmlText(d.title) + "</title><style>" + kStyle + "</style></head><body>\n";
  out += "<h1>" + HtmlText(d.title) + "</h1>\n<p class=\"note\">" + HtmlText(d.date) + "</p>\n";
  out += "<h2>Drive</h2>\n";
  Pairs(out, d.identity);
  out += "<h2>User set</h2>\n";
  Values(out, d.userSet, true);
  out += "<h2 class=\"page\">Manufacturing set</h2>\n";
  Values(out, d.mfgSet, false);
  out += "<h2>Motor data</h2>\n";
  if (d.motorData.empty()) out += "<p class=\"note\">" + HtmlText(d.motorNote) + "</p>\n";
  else Pairs(out, d.motorData);
  out += "<h2 class=\"page\">Fault history</h2>\n";
  if (d.faults.empty()) {
    out += "<p class=\"note\">No faults recorded.</p>\n";
  } else {
    out += "<table><tr><th>Entry</th><th>Code</th><th>Fault</th></tr>\n";
    for (const ReportFault& f : d.faults)
      out += "<tr>" + Cell(std::to_string(f.entry), "num") + Cell(std::to_string(f.code), "num") +
             Cell(f.text) + "</tr>\n";
    out += "</table>\n";
  }
  out += "<h2>Change journal</h2>\n";
  if (d.journal.empty()) {
    out += "<p class=\"note\">No changes journaled for this drive.</p>\n";
  } else {
    out += "<table><tr><th>Time</th><th>Command</th><th>Name</th><th>Where</th><th>Old</th>"
           "<th>New</th><th>Unit</th><th>Result</th></tr>\n";
    for (const JournalEntry& e : d.journal) {
      // Status 1 is the journal's success code. Any other value marks the row and shows the
      // number, so 0 reads "refused (status 0)".
      out += e.status == 1 ? "<tr>" : "<tr class=\"refused\">";
      out += Cell(e.time) + Cell(e.command) + Cell(e.name) + Cell(e.where) +
             Cell(e.oldValue, "num") + Cell(e.newValue, "num") + Cell(e.unit) +
             Cell(e.status == 1 ? "done" : "refused (status " + std::to_string(e.status) + ")") +
             "</tr>\n";
    }
    out += "</table>\n";
  }
  out += "</body></html>\n";
  return out;
}



namespace {

// Gives "" when the library has no text for the value, which the caller can test for. The fraction
// is cut off by the cast.
std::string Choice(const char* name, double value) {
  char text[240] = {};
  if (!GetValStr_Velmo(name, static_cast<int32_t>(value), text)) return "";
  return text;
}

// Up to ten significant digits with no trailing zeros, so 3.0 prints as 3 and 0.25 as 0.25.
std::string Number(double v) {
  char text[40];
  std::snprintf(text, sizeof text, "%.10g", v);
  return text;
}

Outcome Failed(int32_t status, std::string step) {
  Outcome o;
  o.status = status;
  o.step = std::move(step);
  return o;
}

// The drive's EEPROM set into node 0, and the names a backup of it holds,
// in file order.
Outcome ReadBackup(Set set, std::vector<std::string>* names) {
  const std::string file = ScratchFileName("report");
  Outcome o = Backup(set, file);
  ParamText text;
  const bool read = o.ok() && ReadParamText(file, &text);
  // The names are listed before the load, so a file that cannot be parsed does not reach node 0.
  if (o.ok() && read) o = Load(set, 0, file);
  // The scratch file goes away on success and failure alike. The error_code form keeps a failed
  // removal from throwing and hiding the outcome.
  std::error_code ec;
  std::filesystem::remove(file, ec);
  // Checked before read, because a failed backup leaves read false as well and its own status says
  // more.
  if (!o.ok()) return o;
  if (!read) return Failed(kWriteFile, "listing the set");
  *names = NamesOnce(text);
  return {};
}

// Appends to values without clearing them. With withDefaults the comparison builds the defaults in
// node 4, since the side is node 0, so that node's content is lost.
Outcome ReadSetValues(Set set, bool withDefaults, std::vector<ReportValue>* values) {
  std::vector<std::string> names;
  Outcome o = ReadBackup(set, &names);
  if (!o.ok()) return o;
  std::set<std::string> differing;
  std::vector<DiffRow> rows;
  if (withDefaults) {
    Side image;
    image.where = Where::kImage;
    image.node = 0;
    o = DiffDefaults(image, &set, &rows);
    if (!o.ok()) return o;
    for (const DiffRow& row : rows) differing.insert(row.name);
  }
  for (const std::string& name : names) {
    const ShownValue v = ValueOf(0, name);
    ReportValue r;
    r.name = name;
    r.value = v.text;
    r.unit = v.unit;
    r.differs = differing.count(name) != 0;
    if (withDefaults) {
      // The rows hold differing variables alone, so a name without a row equals its default and
      // shows its own value there. For a name with a row, b is the default side.
      r.defaultValue = v.text;
      for (const DiffRow& row : rows)
        if (row.name == name) r.defaultValue = row.b;
    }
    values->push_back(std::move(r));
  }
  SetNode_Velmo(0);
  return {};
}

}  // namespace

// Starts from an empty structure and fills it in page order. An early return leaves the parts
// gathered so far in d, so check the outcome before rendering.
Outcome GatherReport(const std::string& journalFolder, ReportData* d) {
  *d = ReportData{};
  d->title = "Commissioning report";
  d->date = JournalTime();
  DriveInfo info;
  Outcome o = Refresh(&info);
  if (!o.ok()) return o;
  char text[32] = {};
  std::string serial;
  int32_t c = GetStringOnline_Velmo("SerialNum", "", text);
  // Status 11 is accepted as a drive that keeps no serial number: serial stays "" and the identity
  // says so. Any other failure ends the report.
  if (c == 1) serial = text;
  else if (c != 11) return Failed(c, "reading SerialNum");
  // Every text read becomes the library's firmware text: the firmware last.
  GetStringOnline_Velmo("VerLW", "", text);
  int32_t type = 0;
  SetNode_Velmo(0);
  GetDriveType_Velmo(&type);
  double opMode = 0;
  double fault = 0;
  GetVariableOnline_Velmo("OpMode", &opMode);
  GetVariableOnline_Velmo("FaultCode", &fault);
  // When the model number has no text, the brackets are dropped and the bare number is shown.
  const std::string model = Choice("Model", info.model);
  d->identity = {
      {"Model", std::to_string(info.model) + (model.empty() ? "" : " (" + model + ")")},
      {"Edition", type == 1 ? "analog" : type == 2 ? "fieldbus" : "unknown"},
      {"Logic version", Number(info.logic)},
      {"Firmware", info.firmware.empty() ? "(not kept below logic version 3)" : info.firmware},
      {"Serial number", c == 11 ? "(not kept below logic version 3)" : serial},
      {"Operating mode", Number(opMode) + " (" + Choice("OpMode", opMode) + ")"},
      {"Fault", Number(fault) + " (" + Choice("FaultCode", fault) + ")"},
  };
  o = ReadSetValues(Set::kUser, true, &d->userSet);
  if (!o.ok()) return o;
  o = ReadSetValues(Set::kMfg, false, &d->mfgSet);
  if (!o.ok()) return o;
  // Motor data is optional: a failed load or an unanswered field does not fail the report, and
  // fields that do not answer are left out.
  if (LoadShowData_TQKMDB() == 1) {
    for (const char* name : kMotorFields) {
      char value[60] = {};
      char unit[16] = {};
      if (GetMotorData_TQKMDB(name, value) != 1) continue;
      GetDataUnit_TQKMDB(name, unit);
      // Trailing spaces are trimmed, so a unit made of blanks alone adds nothing after the value.
      std::string u = unit;
      while (!u.empty() && u.back() == ' ') u.pop_back();
      d->motorData.emplace_back(name, std::string(value) + (u.empty() ? "" : " " + u));
    }
  }
  // Covers both a failed load and a load after which no field gave a value.
  if (d->motorData.empty()) d->motorNote = "No motor data memory answered (no feedback device).";
  std::vector<FaultEntry> faults;
  std::string where;
  c = ReadFaultHistory(&faults, &where);
  if (c != 1) return Failed(c, "reading the fault history: " + where);
  int n = 0;
  // ReadFaultHistory returns the newest fault first and skips empty entries, so n counts recorded
  // faults from 1 and is not the drive's slot number. The first byte of an entry is its fault
  // code.
  for (const FaultEntry& f : faults) d->faults.push_back({++n, f.bytes[0], f.text});
  if (!journalFolder.empty()) {
    const JournalContents journal = ReadJournal(journalFolder, serial);
    // Walked backwards to turn the journal's order round for the page, which lists the newest
    // change first.
    for (auto it = journal.entries.rbegin(); it != journal.entries.rend(); ++it)
      d->journal.push_back(*it);
  }
  return {};
}

}  // namespace velmo::jobs
