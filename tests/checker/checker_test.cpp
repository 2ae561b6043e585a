#include "checker/checker.h"

#include <gtest/gtest.h>

#include <string>

#include "checker/number_text.h"
#include "checker/report_fixture.h"

namespace zavtok {
namespace {

TEST(ClassifyLineTest, FirstByteDecidesCaseSensitively) {
  struct Case {
    std::string line;
    EntryKind kind;
  };
  const Case cases[] = {
      {"", EntryKind::Blank},       {";", EntryKind::Comment},
      {"; x", EntryKind::Comment},  {"V", EntryKind::Vendor},
      {"D\tx", EntryKind::Device},  {"O", EntryKind::Oem},
      {"S", EntryKind::Subsys},     {"R", EntryKind::Rev},
      {"X", EntryKind::XCode},      {"v", EntryKind::Unknown},
      {"d", EntryKind::Unknown},    {"1", EntryKind::Unknown},
      {" V", EntryKind::Unknown},   {"\tV", EntryKind::Unknown},
      {"Q", EntryKind::Unknown},    {std::string(1, '\0'), EntryKind::Unknown},
      {"\xD6", EntryKind::Unknown},
  };
  for (const Case& c : cases) EXPECT_EQ(ClassifyLine(c.line), c.kind) << '"' << c.line << '"';
}

// Every byte value as the first byte of a line between two entries, on both paths: the kind
// letters and ";" take the line, CR makes an empty line of it, Ctrl-Z ends the text, and any
// other byte (0xFF included) draws an Unknown line.
TEST_F(ReportTest, EveryFirstByteTakesItsKindOnBothPaths) {
  for (int value = 0; value < 256; ++value) {
    const char byte = static_cast<char>(value);
    const std::string line = std::string(1, byte) + "zz";
    Counts counts{.vendors = 1, .devices = 1};
    std::vector<std::string> diagnostics;
    switch (byte) {
      case ';':
        ++counts.comments;
        break;
      case 'V':
        ++counts.vendors;
        diagnostics = {"Vendor Entry Error : Vzz", "VENDOR z out of order"};
        break;
      case 'D':
        ++counts.devices;
        diagnostics = {"Device Entry Error : Dzz"};
        break;
      case 'O':
        ++counts.oems;
        diagnostics = {"OEM Entry Error    : Ozz"};
        break;
      case 'S':
        ++counts.subsystems;
        diagnostics = {"Subsys Entry Error : Szz"};
        break;
      case 'R':
        ++counts.revisions;
        diagnostics = {"Rev Entry Error    : Rzz"};
        break;
      case 'X':
        ++counts.xcodes;
        diagnostics = {"X Entry Error      : Xzz"};
        break;
      case '\r':
        ++counts.blanks;
        diagnostics = {"Unknown line   : zz"};
        break;
      case '\x1A':
        counts.devices = 0;
        break;
      default:
        diagnostics = {"Unknown line   : " + line};
        break;
    }
    OnBothPaths([&] {
      const std::string database = "V\t0001\tv\r\n" + line + "\r\n" + "D\t0001\td\r\n";
      Database(database);
      EXPECT_EQ(Run(), kStatusDone);
      const std::string size(KilobyteText(static_cast<int64_t>(database.size())).View());
      EXPECT_EQ(platform_.output, ExpectedReport(size, diagnostics, counts))
          << "first byte " << value;
    });
  }
}

// The forms made for tools escape the database's bytes a run at a time on the fast path and one
// by one on the plain: an escaped byte at every place of an echo, among runs of every length, and
// every byte value, give the same output on both, at every buffer size.
TEST_F(ReportTest, ToolFormsEscapeAlikeOnBothPaths) {
  std::string database;
  for (size_t at = 0; at < 60; ++at) {
    std::string line = "Q" + std::string(59, 'x');
    line[at] = at % 2 == 0 ? '\t' : '\\';
    database += line + "\r\n";
  }
  for (int value = 0; value < 256; ++value) {
    if (value == '\r' || value == '\x1A') continue;
    database += "D\t00" + std::string(1, static_cast<char>(value)) + "1\tx" +
                std::string(20, static_cast<char>(value)) + "y\r\n";
  }
  // Every form but the report, the first row: those made for tools.
  for (FormId form = 1; form < kFormCount; ++form) {
    for (const size_t buffer : {size_t{1}, size_t{100}, kOutputBufferSize}) {
      std::string outputs[2];
      OnBothPaths([&] {
        Database(database);
        EXPECT_EQ(Run({kReadBlockSize, buffer}, {.form = form}), kStatusDone);
        outputs[path_ == CodePath::Plain] = platform_.output;
      });
      EXPECT_EQ(outputs[0], outputs[1]) << kFormNames[form].name;
      // The TAB at the echo's third byte, escaped in both forms.
      EXPECT_NE(outputs[0].find("Qx\\txxx"), std::string::npos);
    }
  }
}

TEST_F(ReportTest, WholeRunOfFiftyFourBytes) {
  Database(DosLines({";comment", "V\t1A2B\tname", "D\t0001\tname", "D\t0001\tname", "", "Q"}));
  ASSERT_EQ(platform_.files[kDatabaseName].size(), 54u);
  EXPECT_EQ(Run(), kStatusDone);
  const std::string expected =
      DosLines({"ZAVTOK Version 0.02\xE1", "", "QUARVEL.TXT   :   0.1Kb", "",
                "DEVICE 0001, (Vendor 1A2B) duplicated", "Unknown line   : Q", "",
                "Found and checked 3 entries", "", "Vendors       : 1", "Devices       : 2",
                "OEM IDs       : 0", "Subsystem IDs : 0", "Revision IDs  : 0", "X Codes       : 0",
                "", "Comment Lines : 1", "Blank Lines   : 1"});
  EXPECT_EQ(platform_.output, expected);
  EXPECT_EQ(platform_.errors, "");
}

TEST_F(ReportTest, EmptyDatabaseHasTwoEmptyLinesBeforeTheSummary) {
  Database("");
  EXPECT_EQ(Run(), kStatusDone);
  EXPECT_EQ(platform_.output, ExpectedReport("  0.0", {}, {}));
}

TEST_F(ReportTest, CountsEveryKindAndKeepsUnknownLinesOutOfTheTotal) {
  Database(DosLines({"V\t0001\tv", "D\t0001\td", "O\t0001\to", "S\t0001\ts", "R\t01\tr",
                     "X\t00000001\tx", "X\t00000002\tx", ";", "", "", "v lower", "\tindented",
                     "    ", "V"}) +
           "S\t0002\tlast line without its end");
  EXPECT_EQ(Run(), kStatusDone);
  const auto size = static_cast<int64_t>(platform_.files[kDatabaseName].size());
  EXPECT_EQ(
      platform_.output,
      ExpectedReport(KilobyteText(size).View(),
                     {"Unknown line   : v lower", "Unknown line   : \tindented",
                      "Unknown line   :     ", "Vendor Entry Error : V", "VENDOR  out of order"},
                     {2, 1, 1, 2, 1, 2, 1, 2}));
}

TEST_F(ReportTest, UnknownLineShowsAtMostFiftyTwoBytesUnchanged) {
  const std::string exact(52, 'q');
  const std::string odd = std::string("q\0\t\x1B[2J\xFF", 8) + std::string(60, 'r');
  Database(DosLines({exact, exact + "TAIL", odd}));
  Run();
  EXPECT_EQ(Diagnostics(),
            (std::vector<std::string>{"Unknown line   : " + exact, "Unknown line   : " + exact,
                                      "Unknown line   : " + odd.substr(0, 52)}));
}

TEST_F(ReportTest, CtrlZEndsTheDatabase) {
  Database(DosLines({"V\t0001\tv"}) + "\x1A" + DosLines({"V\t0001\tv", "Q"}));
  EXPECT_EQ(Run(), kStatusDone);
  // The size counts the bytes after the Ctrl-Z too; the lines there are neither read nor counted.
  EXPECT_EQ(platform_.output, ExpectedReport("  0.0", {}, {.vendors = 1}));
}

TEST_F(ReportTest, ReportDoesNotDependOnTheBufferSizes) {
  std::string database;
  for (int i = 0; i < 40; ++i) database += DosLines({"V\t0001\tsame vendor again", "Q"});
  // With line numbers too: the longest report lines, written whole where the buffer has room.
  for (const RunOptions options : {RunOptions{}, RunOptions{.line_numbers = true}}) {
    path_ = CodePath::Plain;
    platform_ = MemoryPlatform();
    Database(database);
    Run({}, options);
    const std::string expected = platform_.output;
    OnBothPaths([&] {
      for (size_t block : {1, 2, 3, 127, 128, 129}) {
        for (size_t buffer : {1, 2, 3, 127, 128, 129, 511, 512, 513}) {
          platform_ = MemoryPlatform();
          Database(database);
          EXPECT_EQ(Run({block, buffer}, options), kStatusDone);
          EXPECT_EQ(platform_.output, expected) << "block " << block << ", buffer " << buffer
                                                << ", line numbers " << options.line_numbers;
        }
      }
    });
  }
}

TEST_F(ReportTest, DatabaseThatCannotBeOpenedLeavesTheBannerAlone) {
  struct Case {
    bool present;
    int open_error;
    const char* message;
  };
  const Case cases[] = {
      {false, 0, "zavtok: QUARVEL.TXT: ENOENT (looked in /data)\n"},
      {true, EACCES, "zavtok: QUARVEL.TXT: EACCES\n"},
      {true, EISDIR, "zavtok: QUARVEL.TXT: EISDIR\n"},
      {true, EMFILE, "zavtok: QUARVEL.TXT: EMFILE\n"},
      {true, ENFILE, "zavtok: QUARVEL.TXT: ENFILE\n"},
      {true, ENOTDIR, "zavtok: QUARVEL.TXT: ENOTDIR\n"},
      {true, ELOOP, "zavtok: QUARVEL.TXT: ELOOP\n"},
      {true, EPERM, "zavtok: QUARVEL.TXT: EPERM\n"},
      {true, EIO, "zavtok: QUARVEL.TXT: EIO\n"},
      {true, ENXIO, "zavtok: QUARVEL.TXT: ENXIO\n"},
  };
  for (const Case& c : cases) {
    platform_ = MemoryPlatform();
    if (c.present) Database(DosLines({"V\t0001\tv"}));
    platform_.open_error = c.open_error;
    EXPECT_EQ(Run(), kStatusIoFailure);
    EXPECT_EQ(platform_.output, kExpectedBanner);
    EXPECT_EQ(platform_.errors, c.message);
    EXPECT_EQ(platform_.reads, 0);
  }
}

TEST_F(ReportTest, FailedSizeQueryLeavesTheBannerAloneAndClosesTheDatabase) {
  Database(DosLines({"V\t0001\tv"}));
  platform_.size_error = EIO;
  EXPECT_EQ(Run(), kStatusIoFailure);
  EXPECT_EQ(platform_.output, kExpectedBanner);
  EXPECT_EQ(platform_.open_handles, 0);
  EXPECT_EQ(platform_.errors, "zavtok: QUARVEL.TXT: EIO\n");
}

// A read that fails ends the input: the lines before it are reported, the line in progress is
// counted but draws nothing, and no summary follows.
TEST_F(ReportTest, FailedReadKeepsWhatCameBefore) {
  // Lines at bytes 0-9, 10-35 (its diagnostic is "VENDOR 0001 out of order"), 36-39, 40-43.
  const std::string database = DosLines({"V\t0002\tv", "V\t0001\tfirst diagnostic", "Q1", "Q2"});
  const std::string head = DosLines({"ZAVTOK Version 0.02\xE1", "", "QUARVEL.TXT   :   0.0Kb", ""});
  struct Case {
    size_t block;
    std::string expected;
  };
  const Case cases[] = {
      {16, head},                                           // fails inside the second line
      {18, head + DosLines({"VENDOR 0001 out of order"})},  // fails right after it
  };
  for (const Case& c : cases) {
    platform_ = MemoryPlatform();
    Database(database);
    platform_.fail_read = 2;
    EXPECT_EQ(Run({c.block, kOutputBufferSize}), kStatusIoFailure);
    EXPECT_EQ(platform_.output, c.expected) << "block " << c.block;
    EXPECT_EQ(platform_.errors, "zavtok: QUARVEL.TXT: EIO\n");
    EXPECT_EQ(platform_.open_handles, 0);
  }
}

// Closing comes before the summary, so a failed close cuts the report there.
TEST_F(ReportTest, FailedCloseDropsTheSummary) {
  Database("");
  platform_.close_error = EIO;
  EXPECT_EQ(Run(), kStatusIoFailure);
  EXPECT_EQ(platform_.output,
            DosLines({"ZAVTOK Version 0.02\xE1", "", "QUARVEL.TXT   :   0.0Kb", ""}));
  EXPECT_EQ(platform_.errors, "zavtok: QUARVEL.TXT: EIO\n");
}

// Whichever emission fails, the report is the faultless one cut there.
TEST_F(ReportTest, FailedWriteCutsTheReportAtEveryEmission) {
  std::string database;
  for (int i = 0; i < 30; ++i) database += DosLines({"V\t0001\tsame", "Q"});
  Database(database);
  platform_.output_is_character_device = true;
  Run();
  const std::string whole = platform_.output;
  const int emissions = platform_.writes;
  for (int failing = 0; failing < emissions; ++failing) {
    platform_ = MemoryPlatform();
    Database(database);
    platform_.output_is_character_device = true;
    platform_.fail_write = failing;
    platform_.write_taken = 3;
    EXPECT_EQ(Run(), kStatusIoFailure);
    EXPECT_EQ(platform_.writes, failing + 1);
    EXPECT_EQ(whole.compare(0, platform_.output.size(), platform_.output), 0);
    EXPECT_EQ(platform_.errors, "zavtok: standard output: ENOSPC\n");
    EXPECT_EQ(platform_.open_handles, 0);
  }
}

}  // namespace
}  // namespace zavtok
