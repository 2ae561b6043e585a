// The layout and order checks of entry lines, seen in the report of a whole run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "checker/report_fixture.h"

namespace zavtok {
namespace {

struct EntryCase {
  const char* name;
  std::vector<std::string> lines;
  std::vector<std::string> diagnostics;
};

const std::string k80(80, 'n');

const EntryCase kEntryCases[] = {
    {"well formed entries of every kind draw nothing",
     {"V\t1A2B\tname", "D\t0020\tname", "O\t3C4D\tname", "S\t0004\tname", "R\t05\tname",
      "X\t0000ABCD\tname"},
     {}},
    {"vendor out of order, and the lower ID is kept",
     {"V\t1234\tname", "V\t0FED\tname", "V\t1000\tname"},
     {"VENDOR 0FED out of order"}},
    {"device duplicated",
     {"V\t1A2B\tname", "D\t0001\tname", "D\t0001\tname"},
     {"DEVICE 0001, (Vendor 1A2B) duplicated"}},
    {"first device after a vendor is never compared",
     {"V\t0001\tname", "D\t0005\tname", "V\t0002\tname", "D\t0000\tname"},
     {}},
    {"subsystem duplicated and revision out of order with their context",
     {"V\t1A2B\tname", "D\t0020\tname", "O\t3C4D\tname", "S\t0004\tname", "S\t0004\tname",
      "S\t0005\tname", "R\t05\tname", "R\t03\tname"},
     {"SUBSYS 0004 (OEM 3C4D Device 0020, Vendor 1A2B) duplicated",
      "REV 03 (SUBSYS 0005 OEM 3C4D Device 0020, Vendor 1A2B) out of order"}},
    {"OEM duplicated and out of order",
     {"V\t1A2B\tname", "D\t0020\tname", "O\t3C4D\tname", "O\t3C4D\tname", "O\t0001\tname"},
     {"OEM 3C4D (Device 0020, Vendor 1A2B) duplicated",
      "OEM 0001 (Device 0020, Vendor 1A2B) out of order"}},
    {"lower-case ID is a layout error yet counts with its value",
     {"V\t1A2B\tname", "D\t0a1f\tname", "D\t0A1F\tname"},
     {"Device Entry Error : D\t0a1f\tname", "DEVICE 0A1F, (Vendor 1A2B) duplicated"}},
    {"ID that is no number counts as 0",
     {"V\t1A2B\tname", "D\t0020\tname", "O\t3C4D\tname", "O\t3Z4D\tname", "O\t0000\tname"},
     {"OEM Entry Error    : O\t3Z4D\tname", "OEM 3Z4D (Device 0020, Vendor 1A2B) out of order",
      "OEM 0000 (Device 0020, Vendor 1A2B) duplicated"}},
    {"nothing after the second TAB",
     {"V\t1A2B\t", "D\t1A2B\t", "O\t1A2B\t", "S\t1A2B\t", "R\t0A\t", "X\t0000ABCD\t"},
     {"Vendor Entry Error : V\t1A2B\t", "Device Entry Error : D\t1A2B\t",
      "OEM Entry Error    : O\t1A2B\t", "Subsys Entry Error : S\t1A2B\t",
      "Rev Entry Error    : R\t0A\t", "X Entry Error      : X\t0000ABCD\t"}},
    {"shortest lines that pass", {"V\t1A2B\tn", "R\t0A\tn", "X\t0000ABCD\tn"}, {}},
    {"two-digit vendor ID counts as 0",
     {"V\t12\tname", "V\t0000\tname"},
     {"Vendor Entry Error : V\t12\tname", "VENDOR 0000 duplicated"}},
    {"a blank where a TAB belongs",
     {"V 1A2B\tname", "V\t1A2C name", "R\t01 name", "X\t00000001 name"},
     {"Vendor Entry Error : V 1A2B\tname", "Vendor Entry Error : V\t1A2C name",
      "Rev Entry Error    : R\t01 name", "X Entry Error      : X\t00000001 name"}},
    {"a long faulty line is shown with 52 characters",
     {"S\t12g4\t" + k80},
     {"Subsys Entry Error : " + ("S\t12g4\t" + k80).substr(0, 52)}},
    {"the kind letter alone",
     {"V\t0001\tname", "V", "D", "O", "S", "R", "X"},
     {"Vendor Entry Error : V", "VENDOR  out of order", "Device Entry Error : D",
      "OEM Entry Error    : O", "Subsys Entry Error : S", "Rev Entry Error    : R",
      "X Entry Error      : X"}},
    {"a cut ID field is tested and read on the characters it has",
     {"V\t1", "V\t0"},
     {"Vendor Entry Error : V\t1", "Vendor Entry Error : V\t0", "VENDOR 0 out of order"}},
    {"X lines are tested but never compared and leave the levels alone",
     {"V\t0001\tname", "D\t0005\tname", "X\t0000abcd\tname", "X\t00000001\tname",
      "X\t00000001\tname", "D\t0005\tname"},
     {"X Entry Error      : X\t0000abcd\tname", "DEVICE 0005, (Vendor 0001) duplicated"}},
    {"a new device resets the revision level, OEM and subsystem lines do not",
     {"V\t0001\tname", "D\t0001\tname", "R\t05\tname", "O\t0001\tname", "R\t05\tname",
      "S\t0001\tname", "R\t04\tname", "D\t0002\tname", "R\t01\tname"},
     {"REV 05 (SUBSYS ---- OEM 0001 Device 0001, Vendor 0001) duplicated",
      "REV 04 (SUBSYS 0001 OEM 0001 Device 0001, Vendor 0001) out of order"}},
    {"a device line does not reset the subsystem level",
     {"V\t0001\tname", "D\t0001\tname", "O\t0001\tname", "S\t0005\tname", "D\t0002\tname",
      "S\t0005\tname", "S\t0006\tname", "O\t0002\tname", "S\t0001\tname"},
     {"SUBSYS 0005 (OEM ---- Device 0002, Vendor 0001) duplicated"}},
    {"a vendor line does not reset the OEM level",
     {"V\t0001\tname", "D\t0001\tname", "O\t0009\tname", "V\t0002\tname", "O\t0009\tname"},
     {"OEM 0009 (Device ----, Vendor 0002) duplicated"}},
    {"levels with no ID yet show as ----",
     {"D\t0001\tname", "D\t0001\tname", "R\t01\tname", "R\t01\tname"},
     {"DEVICE 0001, (Vendor ----) duplicated",
      "REV 01 (SUBSYS ---- OEM ---- Device 0001, Vendor ----) duplicated"}},
    {"comments, blanks and unknown lines between entries change no level",
     {"V\t0001\tname", ";", "", "Q", "V\t0001\tname"},
     {"Unknown line   : Q", "VENDOR 0001 duplicated"}},
};

class EntryCheckTest : public ReportTest, public ::testing::WithParamInterface<EntryCase> {};

const CheckPath kPaths[] = {CheckPath::kFast, CheckPath::kPlain};

TEST_P(EntryCheckTest, WritesExactlyTheseDiagnostics) {
  std::string database;
  for (const std::string& line : GetParam().lines) database += line + "\r\n";
  for (const CheckPath path : kPaths) {
    path_ = path;
    platform_ = MemoryPlatform();
    Database(database);
    EXPECT_EQ(Run(), kStatusDone);
    EXPECT_EQ(Diagnostics(), GetParam().diagnostics)
        << (path == CheckPath::kFast ? "fast" : "plain");
  }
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
  for (const CheckPath path : kPaths) {
    path_ = path;
    platform_ = MemoryPlatform();
    Database(database);
    EXPECT_EQ(Run({}, {.line_numbers = true}), kStatusDone);
    EXPECT_EQ(Diagnostics(), expected) << (path == CheckPath::kFast ? "fast" : "plain");
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, EntryCheckTest, ::testing::ValuesIn(kEntryCases),
                         [](const ::testing::TestParamInfo<EntryCase>& info) {
                           std::string name;
                           for (const char* c = info.param.name; *c; ++c) {
                             if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                           }
                           return name;
                         });

}  // namespace
}  // namespace zavtok
