// Where each diagnostic stands (the line-number prefix) and the notes on standard error about
// bytes the database's author may not have meant: a byte order mark, line feeds without a
// carriage return, carriage returns without a line feed, UTF-8 text, lines cut at the limit; and
// the line and column each note carries in the forms for tools.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "checker/checker.h"
#include "checker/forms/form_table.h"
#include "checker/report_fixture.h"

namespace zavtok {
namespace {

const size_t kBlockSizes[] = {1, 2, 3, 4, 127, 128, 129, kReadBlockSize};

std::string Repeat(char byte, size_t count) {
  return std::string(count, byte);
}

// A whole report with line numbers: a lone CR and a CR LF end lines alike, a line cut at the limit
// is one line, both diagnostics of a line carry its number, and nothing after a Ctrl-Z is read.
TEST_F(ReportTest, LineNumbersInAWholeReport) {
  const std::string database = "V\t0002\tv\r\nV\t0001 x\rQ\r\n" + Repeat('x', 300) +
                               "\r\nD\t0001\td\r\nD\t0001\td\r\n\x1AQ\r\n";
  for (const size_t block : kBlockSizes) {
    OnBothPaths([&] {
      Database(database);
      EXPECT_EQ(Run({block, kOutputBufferSize}, {.line_numbers = true}), kStatusDone);
      EXPECT_EQ(platform_.output, DosLines({"ZAVTOK Version 0.02\xE1",
                                            "",
                                            "QUARVEL.TXT   :   0.3Kb",
                                            "",
                                            "QUARVEL.TXT:2: Vendor Entry Error : V\t0001 x",
                                            "QUARVEL.TXT:2: VENDOR 0001 out of order",
                                            "QUARVEL.TXT:3: Unknown line   : Q",
                                            "QUARVEL.TXT:4: Unknown line   : " + Repeat('x', 52),
                                            "QUARVEL.TXT:6: DEVICE 0001, (Vendor 0001) duplicated",
                                            "",
                                            "Found and checked 4 entries",
                                            "",
                                            "Vendors       : 2",
                                            "Devices       : 2",
                                            "OEM IDs       : 0",
                                            "Subsystem IDs : 0",
                                            "Revision IDs  : 0",
                                            "X Codes       : 0",
                                            "",
                                            "Comment Lines : 0",
                                            "Blank Lines   : 0"}))
          << "block " << block;
      // With line numbers, each note opens with the place it tells of.
      EXPECT_EQ(platform_.errors,
                "QUARVEL.TXT:2: note: 1 line ends with a CR alone, not CR LF (a file converted to "
                "DOS line ends twice has CR CR LF): line 2\n"
                "QUARVEL.TXT:4: note: 1 line longer than 255 bytes was cut: line 4\n"
                "QUARVEL.TXT:7: note: a Ctrl-Z at line 7 ends the text; the 3 bytes after it were "
                "not checked\n");
    });
  }
}

// The prefix names the file actually opened, found in another letter case, and its numbers count
// every line, blank and comment lines included.
TEST_F(ReportTest, LineNumbersNameTheFileOpened) {
  platform_.files["quarvel.txt"] =
      DosLines({";", "", "", "", "", "", "", "", "", "", "", "", "Q"}) + Repeat('q', 60) + "\r\n" +
      Repeat('q', 52) + "\r\n";
  EXPECT_EQ(Run({}, {.line_numbers = true}), kStatusDone);
  EXPECT_EQ(Diagnostics(), (std::vector<std::string>{
                               "quarvel.txt:13: Unknown line   : Q",
                               "quarvel.txt:14: Unknown line   : " + Repeat('q', 52),
                               "quarvel.txt:15: Unknown line   : " + Repeat('q', 52),
                           }));
}

// Without the option, no prefix: the plain report.
TEST_F(ReportTest, NoLineNumbersWithoutTheOption) {
  Database(DosLines({"Q", "V\t0001\tv", "V\t0001\tv"}));
  EXPECT_EQ(Run(), kStatusDone);
  EXPECT_EQ(Diagnostics(),
            (std::vector<std::string>{"Unknown line   : Q", "VENDOR 0001 duplicated"}));
}

const std::string kBomNote = "zavtok: note: QUARVEL.TXT begins with a UTF-8 byte order mark\n";

std::string LineFeedNote(int count, int line) {
  return "zavtok: note: " + std::to_string(count) + (count == 1 ? " line feed" : " line feeds") +
         " without a carriage return: this format ends lines with CR LF, so those lines ran "
         "together (unix2dos converts the file); " +
         (count == 1 ? "it is in line " : "the first is in line ") + std::to_string(line) + "\n";
}

std::string CtrlZNote(int line, int after) {
  return "zavtok: note: a Ctrl-Z at line " + std::to_string(line) + " ends the text; the " +
         (after == 1 ? "byte after it was" : std::to_string(after) + " bytes after it were") +
         " not checked\n";
}

const std::string kNoEntryNote = "zavtok: note: QUARVEL.TXT holds no entry line\n";

std::string LoneCrNote(int count, int first) {
  return "zavtok: note: " + std::to_string(count) + (count == 1 ? " line ends" : " lines end") +
         " with a CR alone, not CR LF (a file converted to DOS line ends twice has CR CR LF)" +
         (count == 1 ? ": line " : "; the first is line ") + std::to_string(first) + "\n";
}

std::string Utf8Note(int count, int first) {
  return "zavtok: note: " + std::to_string(count) + (count == 1 ? " line holds" : " lines hold") +
         " UTF-8 text, but this format is code page 437 (iconv -f UTF-8 -t CP437 converts " +
         (count == 1 ? "it): line " : "them); the first is line ") + std::to_string(first) + "\n";
}

std::string LongLineNote(int count, int first) {
  if (count == 1) {
    return "zavtok: note: 1 line longer than 255 bytes was cut: line " + std::to_string(first) +
           "\n";
  }
  return "zavtok: note: " + std::to_string(count) +
         " lines longer than 255 bytes were cut; the first is line " + std::to_string(first) + "\n";
}

TEST_F(ReportTest, NotesTellOfEachKindThatOccurredAtEveryBlockSize) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string errors;
  };
  std::string lf_in_tail = Repeat('x', 300) + "\r\nB\r\n";
  lf_in_tail[270] = '\n';
  const Case cases[] = {
      {"a clean database", DosLines({"V\t0001\tv", ";c", "", "Q"}), ""},
      // A byte order mark makes the first line one of no known kind.
      {"a byte order mark", "\xEF\xBB\xBFV\t0001\tv\r\n", kBomNote + kNoEntryNote},
      {"a byte order mark alone", "\xEF\xBB\xBF", kBomNote + kNoEntryNote},
      {"two bytes of one", "\xEF\xBB", kNoEntryNote},
      {"one not at the start", "x\xEF\xBB\xBF\r\n", Utf8Note(1, 1) + kNoEntryNote},
      {"an empty database", "", kNoEntryNote},
      {"comments and blank lines only", DosLines({";c", "", ";d"}), kNoEntryNote},
      {"one line feed", "A\nB\r\n", LineFeedNote(1, 1) + kNoEntryNote},
      {"Unix line ends: one vendor line", "V\t0001\tv\nD\t0001\td\nD\t0002\td\n",
       LineFeedNote(3, 1)},
      {"a line feed first", "\nA\r\n", LineFeedNote(1, 1) + kNoEntryNote},
      {"a line feed after a CR LF", "V\t0001\tv\r\n\nB\r\n\nC", LineFeedNote(2, 2)},
      {"CR LF, lone CR and CR CR LF", "A\r\nB\rC\r\r\nD\r", LoneCrNote(3, 2)},
      {"converted to CR LF twice", "V\t0001\tv\r\r\nD\t0001\td\r\r\n", LoneCrNote(2, 1)},
      {"one CR LF after a CR", "V\t0001\tv\r\n\r\r\n", LoneCrNote(1, 2)},
      {"names re-saved in UTF-8", "V\t0001\tM\xC3\xBCller\r\nD\t0001\t\xE2\x94\x80\r\n",
       Utf8Note(2, 1)},
      {"a byte that could not be read", "V\t0001\tv\r\nD\t0001\t\xEF\xBF\xBD\r\n", Utf8Note(1, 2)},
      {"code page 437 accents", "V\t0001\tM\x81ller \x82\x85\r\n", ""},
      {"overlong forms and surrogates", "V\t0001\t\xC0\x80\xE0\x80\x80\xED\xA0\x80\r\n", ""},
      {"a line feed in the skipped tail of a long line", lf_in_tail,
       LineFeedNote(1, 1) + LongLineNote(1, 1) + kNoEntryNote},
      {"line feeds after a Ctrl-Z", "A\r\n\x1A\n\n\r\n", CtrlZNote(2, 4) + kNoEntryNote},
      {"a line feed before a Ctrl-Z", "A\n\x1A\n",
       LineFeedNote(1, 1) + CtrlZNote(1, 1) + kNoEntryNote},
      {"a Ctrl-Z as the last byte", "V\t0001\tv\r\n\x1A", ""},
      {"a Ctrl-Z in a later line", DosLines({"V\t0001\tv", "", "D\t0001\td"}) + "D\x1A\r\n",
       CtrlZNote(4, 2)},
      {"a line of exactly the limit", Repeat('x', 255) + "\r\n" + Repeat('y', 255), kNoEntryNote},
      {"a line of the limit and a Ctrl-Z", Repeat('x', 255) + "\x1Ayyy",
       CtrlZNote(1, 3) + kNoEntryNote},
      {"one byte more at the end", Repeat('x', 256), LongLineNote(1, 1) + kNoEntryNote},
      {"two long lines", "A\r\n" + Repeat('x', 256) + "\r\nB\r\n" + Repeat('y', 600) + "\r",
       LoneCrNote(1, 4) + LongLineNote(2, 2) + kNoEntryNote},
      {"all of them, in their order",
       "\xEF\xBB\xBF"
       "A\n" +
           Repeat('x', 256) + "\r\nB\nC\r\r\n\xC3\xA9\r\n\x1A\x1A",
       kBomNote + LineFeedNote(2, 1) + LoneCrNote(1, 2) + Utf8Note(1, 4) + LongLineNote(1, 1) +
           CtrlZNote(5, 1) + kNoEntryNote},
  };
  OnBothPaths([&] {
    for (const size_t block : kBlockSizes) {
      for (const Case& c : cases) {
        platform_ = MemoryPlatform();
        Database(c.bytes);
        EXPECT_EQ(Run({block, kOutputBufferSize}), kStatusDone);
        EXPECT_EQ(platform_.errors, c.errors) << c.name << ", block " << block;
      }
    }
  });
}

// After a failed read the notes follow the failure's message and cover what was read before it.
TEST_F(ReportTest, NotesAfterAFailedReadCoverWhatWasRead) {
  // Bytes 0-9 hold two stray LFs, 10-309 a long line (its 256th byte is byte 265), 310-311 its
  // CR LF; blocks of 4 bytes.
  const std::string database = "A\nB\r\nC\nD\r\n" + Repeat('x', 300) + "\r\n";
  struct Case {
    int failing;
    std::string notes;
  };
  const Case cases[] = {
      {0, ""},
      {1, LineFeedNote(1, 1)},
      {3, LineFeedNote(2, 1)},
      {66, LineFeedNote(2, 1)},                       // the long line's 256th byte is not read
      {67, LineFeedNote(2, 1) + LongLineNote(1, 3)},  // it is, its line end is not
      {78, LineFeedNote(2, 1) + LongLineNote(1, 3)},
  };
  OnBothPaths([&] {
    for (const Case& c : cases) {
      platform_ = MemoryPlatform();
      Database(database);
      platform_.fail_read = c.failing;
      EXPECT_EQ(Run({4, kOutputBufferSize}), kStatusIoFailure);
      EXPECT_EQ(platform_.errors, "zavtok: QUARVEL.TXT: EIO\n" + c.notes) << "read " << c.failing;
    }
  });
}

// Each note in the gcc form ("NAME:LINE:COLUMN: warning: TEXT") and in the json form ("column"),
// at every block size on both paths: the column of the byte each tells of, past the limit too.
TEST_F(ReportTest, NotesCarryTheColumnOfTheByteTheyTellOf) {
  struct Case {
    const char* name;
    std::string bytes;
    int line;
    int column;
    std::string text;
  };
  const std::string entry = "V\t0001\tv\r\n";
  const std::string device = "D\t0001\t";
  std::string lf_in_tail = entry + device + Repeat('x', 293) + "\r\n";
  lf_in_tail[entry.size() + 270] = '\n';
  const std::string one_line_feed =
      "1 line feed without a carriage return: this format ends lines with CR LF, so those lines "
      "ran together (unix2dos converts the file); it is in line ";
  const std::string lone_crs =
      " with a CR alone, not CR LF (a file converted to DOS line ends twice has CR CR LF)";
  const std::string utf8 =
      " UTF-8 text, but this format is code page 437 (iconv -f UTF-8 -t CP437 ";
  const Case cases[] = {
      {"a stray LF", entry + "D\t0001\td\nx\r\n", 2, 9, one_line_feed + "2"},
      {"a stray LF in a long line's tail", lf_in_tail, 2, 271, one_line_feed + "2"},
      {"a CR CR LF", entry + "D\t0001\tdev\r\r\n", 2, 11, "1 line ends" + lone_crs + ": line 2"},
      {"CR line ends", "V\t0001\tv\rD\t0001\td\r", 1, 9,
       "2 lines end" + lone_crs + "; the first is line 1"},
      {"a CR ending a long line alone", entry + device + Repeat('x', 292) + "\rD\t0002\td\r\n", 2,
       300, "1 line ends" + lone_crs + ": line 2"},
      {"UTF-8 names", entry + "D\t0001\tGer\xC3\xA4t\r\nD\t0002\t\xE2\x82\xAC\r\n", 2, 11,
       "2 lines hold" + utf8 + "converts them); the first is line 2"},
      {"UTF-8 past the limit", entry + device + Repeat('x', 292) + "\xF0\x9F\x98\x80\r\n", 2, 300,
       "1 line holds" + utf8 + "converts it): line 2"},
      {"a Ctrl-Z in a line", entry + "D\t0001\td\x1A" + "D\t0002\td\r\n", 2, 9,
       "a Ctrl-Z at line 2 ends the text; the 10 bytes after it were not checked"},
  };
  for (const size_t block : kBlockSizes) {
    for (const Case& c : cases) {
      OnBothPaths([&] {
        SCOPED_TRACE(testing::Message() << c.name << ", block " << block);
        platform_.files["db.txt"] = c.bytes;
        EXPECT_EQ(RunFiles({"db.txt"}, {.form = FormNamed("gcc")}, {block, kOutputBufferSize}),
                  kStatusDone);
        // The note is the first line; a long line's own note follows it.
        const std::string place = std::to_string(c.line) + ":" + std::to_string(c.column);
        const std::string line = "db.txt:" + place + ": warning: " + c.text + "\n";
        EXPECT_EQ(platform_.output.substr(0, line.size()), line) << platform_.output;
        platform_ = MemoryPlatform();
        platform_.files["db.txt"] = c.bytes;
        EXPECT_EQ(RunFiles({"db.txt"}, {.form = FormNamed("json")}, {block, kOutputBufferSize}),
                  kStatusDone);
        const std::string note = "{\"file\":\"db.txt\",\"line\":" + std::to_string(c.line) +
                                 ",\"column\":" + std::to_string(c.column) + ",\"note\":\"" +
                                 c.text + "\",";
        EXPECT_NE(platform_.output.find(note), std::string::npos) << platform_.output;
        // Every note makes a strict run fail.
        platform_ = MemoryPlatform();
        platform_.files["db.txt"] = c.bytes;
        EXPECT_EQ(RunFiles({"db.txt"}, {.strict = true}, {block, kOutputBufferSize}),
                  kStatusFindings);
      });
    }
  }
}

// A CR that is the last byte read before a read fails is not known to be lone: no note for it.
TEST_F(ReportTest, CrBeforeAFailedReadDrawsNoNote) {
  OnBothPaths([&] {
    Database("V\t0001\tv\rD\t0001\td\r\n");
    platform_.fail_read = 3;
    EXPECT_EQ(Run({3, kOutputBufferSize}), kStatusIoFailure);
    EXPECT_EQ(platform_.errors, "zavtok: QUARVEL.TXT: EIO\n");
    platform_ = MemoryPlatform();
    Database("V\t0001\tv\rD\t0001\td\r\n");
    platform_.fail_read = 4;
    EXPECT_EQ(Run({3, kOutputBufferSize}), kStatusIoFailure);
    EXPECT_EQ(platform_.errors, "zavtok: QUARVEL.TXT: EIO\n" + LoneCrNote(1, 1));
  });
}
}  // namespace
}  // namespace zavtok
