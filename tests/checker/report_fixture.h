// A run of the whole check over a database given as bytes, through the in-memory platform, with
// helpers to build the lines of an expected report.
#ifndef ZAVTOK_TESTS_CHECKER_REPORT_FIXTURE_H_
#define ZAVTOK_TESTS_CHECKER_REPORT_FIXTURE_H_

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "checker/checker.h"
#include "platform/memory_platform.h"

namespace zavtok {

// The lines joined, each ended by CR LF.
inline std::string DosLines(std::initializer_list<std::string_view> lines) {
  std::string text;
  for (std::string_view line : lines) text.append(line).append("\r\n");
  return text;
}

// The counts of a summary, in the order the report prints them.
struct Counts {
  int64_t vendors = 0, devices = 0, oems = 0, subsystems = 0, revisions = 0, xcodes = 0;
  int64_t comments = 0, blanks = 0;
};

// The whole report of a run that reached its end.
inline std::string ExpectedReport(std::string_view size_text,
                                  const std::vector<std::string>& diagnostics, const Counts& c) {
  std::string report = DosLines({"ZAVTOK Version 0.02\xE1", ""});
  report += "QUARVEL.TXT   : " + std::string(size_text) + "Kb\r\n\r\n";
  for (const std::string& line : diagnostics) report += line + "\r\n";
  const int64_t total = c.vendors + c.devices + c.oems + c.subsystems + c.revisions + c.xcodes;
  report += "\r\nFound and checked " + std::to_string(total) + " entries\r\n\r\n";
  report += "Vendors       : " + std::to_string(c.vendors) + "\r\n";
  report += "Devices       : " + std::to_string(c.devices) + "\r\n";
  report += "OEM IDs       : " + std::to_string(c.oems) + "\r\n";
  report += "Subsystem IDs : " + std::to_string(c.subsystems) + "\r\n";
  report += "Revision IDs  : " + std::to_string(c.revisions) + "\r\n";
  report += "X Codes       : " + std::to_string(c.xcodes) + "\r\n\r\n";
  report += "Comment Lines : " + std::to_string(c.comments) + "\r\n";
  report += "Blank Lines   : " + std::to_string(c.blanks) + "\r\n";
  return report;
}

class ReportTest : public ::testing::Test {
 protected:
  void Database(std::string bytes) { platform_.files[kDatabaseName] = std::move(bytes); }

  int Run(BufferSizes sizes = {}) {
    Checker checker(platform_, sizes);
    return checker.Run();
  }

  // The diagnostic lines of the report: those between the size line's empty line and the empty
  // line that opens the summary.
  std::vector<std::string> Diagnostics() const {
    std::vector<std::string> lines;
    const std::string& out = platform_.output;
    size_t start = 0;
    while (start < out.size()) {
      const size_t end = out.find("\r\n", start);
      lines.push_back(out.substr(start, end - start));
      start = end + 2;
    }
    if (lines.size() < 5) return {};
    const auto first = lines.begin() + 4;
    auto last = first;
    while (last != lines.end() && !last->empty()) ++last;
    return {first, last};
  }

  MemoryPlatform platform_;
};

}  // namespace zavtok

#endif  // ZAVTOK_TESTS_CHECKER_REPORT_FIXTURE_H_
