// The layout and order checks of entry lines, seen in the report of a whole run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "checker/entry_cases.h"
#include "checker/report_fixture.h"

namespace zavtok {
namespace {

class EntryCheckTest : public ReportTest, public ::testing::WithParamInterface<EntryCase> {};

TEST_P(EntryCheckTest, WritesExactlyTheseDiagnostics) {
  std::string database;
  for (const std::string& line : GetParam().lines) database += line + "\r\n";
  OnBothPaths([&] {
    Database(database);
    EXPECT_EQ(Run(), kStatusDone);
    EXPECT_EQ(Diagnostics(), GetParam().diagnostics);
  });
}

// With line numbers on, each diagnostic opens with the number of the line that drew it. Which line
// that is comes from runs over the database cut after each line in turn: a line's diagnostics are
// those its own line adds, as no check looks ahead.
TEST_P(EntryCheckTest, WithLineNumbersEachOpensWithItsLine) {
  std::vector<std::string> expected;
  std::string database;
  size_t drawn = 0;
  for (size_t number = 1; number <= GetParam().lines.size(); ++number) {
    database += GetParam().lines[number - 1] + "\r\n";
    platform_ = MemoryPlatform();
    Database(database);
    Run();
    const std::vector<std::string> so_far = Diagnostics();
    for (; drawn < so_far.size(); ++drawn) {
      expected.push_back("QUARVEL.TXT:" + std::to_string(number) + ": " + so_far[drawn]);
    }
  }
  ASSERT_EQ(drawn, GetParam().diagnostics.size());
  OnBothPaths([&] {
    Database(database);
    EXPECT_EQ(Run({}, {.line_numbers = true}), kStatusDone);
    EXPECT_EQ(Diagnostics(), expected);
  });
}

INSTANTIATE_TEST_SUITE_P(Cases, EntryCheckTest, ::testing::ValuesIn(kEntryCases),
                         [](const ::testing::TestParamInfo<EntryCase>& info) {
                           return TestNameOf(info.param.name);
                         });

}  // namespace
}  // namespace zavtok
