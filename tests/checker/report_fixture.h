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
#include "checker/forms/form_table.h"
#include "platform/memory_platform.h"
#include "report_text.h"

namespace zavtok {

class ReportTest : public ::testing::Test {
 protected:
  void Database(std::string bytes) { platform_.files[kDatabaseName] = std::move(bytes); }

  int Run(BufferSizes sizes = {}, RunOptions options = {}) {
    return CheckDatabases(platform_, options, {}, {sizes, path_});
  }

  // A run over the FILEs `names`, as the command line names them.
  int RunFiles(std::vector<std::string> names, RunOptions options = {}, BufferSizes sizes = {}) {
    std::vector<char*> files;
    for (std::string& name : names) files.push_back(name.data());
    return CheckDatabases(platform_, options, files, {sizes, path_});
  }

  // Runs `body` once on each path, each time on a fresh platform, the path named in any failure
  // it reports.
  template <typename Body>
  void OnBothPaths(Body&& body) {
    for (const CodePath path : {CodePath::Fast, CodePath::Plain}) {
      SCOPED_TRACE(path == CodePath::Fast ? "on the fast path" : "on the plain path");
      path_ = path;
      platform_ = MemoryPlatform();
      body();
    }
  }

  // The diagnostic lines of the report: those between the size line's empty line and the empty
  // line that opens the summary. A report whose last line lacks its CR LF fails the test.
  std::vector<std::string> Diagnostics() const {
    std::vector<std::string> lines;
    const std::string& out = platform_.output;
    size_t start = 0;
    while (start < out.size()) {
      const size_t end = out.find("\r\n", start);
      if (end == std::string::npos) {
        ADD_FAILURE() << "the report ends without its CR LF: \"" << out.substr(start) << '"';
        lines.push_back(out.substr(start));
        break;
      }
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
  // The way the run takes: the fast one, unless a test asks for the plain one.
  CodePath path_ = CodePath::Fast;
};

}  // namespace zavtok

#endif  // ZAVTOK_TESTS_CHECKER_REPORT_FIXTURE_H_
