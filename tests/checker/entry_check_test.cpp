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
  Database(database);
  EXPECT_EQ(Run(), kStatusDone);
  EXPECT_EQ(Diagnostics(), GetParam().diagnostics);
}

INSTANTIATE_TEST_SUITE_P(Cases, EntryCheckTest, ::testing::ValuesIn(kEntryCases),
                         [](const ::testing::TestParamInfo<EntryCase>& info) {
                           return TestNameOf(info.param.name);
                         });

}  // namespace
}  // namespace zavtok
