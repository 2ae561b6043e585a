// The report text the tests expect, built from its parts: line ends, the banner and the summary
// of counts. Header only and free of the program's own code, so that the in-process tests and
// the end-to-end tests of the built binary share one statement of the report's form.
#ifndef ZAVTOK_TESTS_REPORT_TEXT_H_
#define ZAVTOK_TESTS_REPORT_TEXT_H_

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace zavtok {

// The lines joined, each ended by CR LF.
inline std::string DosLines(std::initializer_list<std::string_view> lines) {
  std::string text;
  for (std::string_view line : lines) text.append(line).append("\r\n");
  return text;
}

// The banner line and the empty line after it: the whole report when the database does not open.
inline const std::string kExpectedBanner = "ZAVTOK Version 0.02\xE1\r\n\r\n";

// The counts of a summary, in the order the report prints them.
struct Counts {
  int64_t vendors = 0, devices = 0, oems = 0, subsystems = 0, revisions = 0, xcodes = 0;
  int64_t comments = 0, blanks = 0;
};

// The summary, from the empty line that opens it to the last line end.
inline std::string ExpectedSummary(const Counts& c) {
  const int64_t total = c.vendors + c.devices + c.oems + c.subsystems + c.revisions + c.xcodes;
  std::string summary = "\r\nFound and checked " + std::to_string(total) + " entries\r\n\r\n";
  summary += "Vendors       : " + std::to_string(c.vendors) + "\r\n";
  summary += "Devices       : " + std::to_string(c.devices) + "\r\n";
  summary += "OEM IDs       : " + std::to_string(c.oems) + "\r\n";
  summary += "Subsystem IDs : " + std::to_string(c.subsystems) + "\r\n";
  summary += "Revision IDs  : " + std::to_string(c.revisions) + "\r\n";
  summary += "X Codes       : " + std::to_string(c.xcodes) + "\r\n\r\n";
  summary += "Comment Lines : " + std::to_string(c.comments) + "\r\n";
  summary += "Blank Lines   : " + std::to_string(c.blanks) + "\r\n";
  return summary;
}

// The whole report of a run that reached its end.
inline std::string ExpectedReport(std::string_view size_text,
                                  const std::vector<std::string>& diagnostics, const Counts& c) {
  std::string report = kExpectedBanner + "QUARVEL.TXT   : " + std::string(size_text) + "Kb\r\n\r\n";
  for (const std::string& line : diagnostics) report += line + "\r\n";
  return report + ExpectedSummary(c);
}

}  // namespace zavtok

#endif  // ZAVTOK_TESTS_REPORT_TEXT_H_
