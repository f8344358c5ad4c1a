#include "velmo/jobs/commissioning_report.h"

#include <cstdint>

namespace velmo::jobs {

namespace {

// The length of the UTF-8 sequence at text[i], or 0 when it is not one.
std::size_t Utf8Length(const std::string& text, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char c = byte(i);
  std::size_t n = 0;
  if (c < 0x80) return 1;
  if (c >= 0xC2 && c <= 0xDF) n = 2;
  else if (c >= 0xE0 && c <= 0xEF) n = 3;
  else if (c >= 0xF0 && c <= 0xF4) n = 4;
  else return 0;
  if (i + n > text.size()) return 0;
  for (std::size_t k = 1; k < n; ++k)
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
  if (n == 3 && c == 0xE0 && byte(i + 1) < 0xA0) return 0;  // overlong
  if (n == 3 && c == 0xED && byte(i + 1) >= 0xA0) return 0;  // surrogate
  if (n == 4 && c == 0xF0 && byte(i + 1) < 0x90) return 0;
  if (n == 4 && c == 0xF4 && byte(i + 1) >= 0x90) return 0;
  return n;
}

const char* kStyle =
    "body{font-family:sans-serif;font-size:10pt;margin:1.5em;color:#111}"
    "h1{font-size:16pt;margin-bottom:0}h2{font-size:12pt;margin-top:1.4em;border-bottom:1px solid #888}"
    "table{border-collapse:collapse;margin-top:.4em}"
    "th,td{border:1px solid #bbb;padding:2px 6px;text-align:left;vertical-align:top}"
    "th{background:#eee}td.num{text-align:right;font-variant-numeric:tabular-nums}"
    "tr.differs td{background:#fff3c4}tr.refused td{color:#a00}"
    ".note{color:#555}"
    "@media print{body{margin:0}h2{break-after:avoid}tr{break-inside:avoid}"
    "tr.differs td{background:#fff3c4;-webkit-print-color-adjust:exact;print-color-adjust:exact}}";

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
        if (static_cast<unsigned char>(c) < 0x20 && c != '\n' && c != '\t') out += "&#xFFFD;";
        else out += c;
    }
  }
  return out;
}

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
  out += "<h2>Manufacturing set</h2>\n";
  Values(out, d.mfgSet, false);
  out += "<h2>Motor data</h2>\n";
  if (d.motorData.empty()) out += "<p class=\"note\">" + HtmlText(d.motorNote) + "</p>\n";
  else Pairs(out, d.motorData);
  out += "<h2>Fault history</h2>\n";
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

}  // namespace velmo::jobs
