// The reference checker against hand-written expectations: the case tables of the reader and of
// the entry checks that the program passes too, the whole run, the line-number prefix, the notes,
// every form with its columns, related notes and escapes, and the statuses word for word, as the
// manual page shows them. Then the comparison the fuzzer makes with it.
#include "reference_checker.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "checker/entry_cases.h"
#include "checker/kilobyte_cases.h"
#include "checker/number_text.h"
#include "json_parser.h"
#include "report_properties.h"
#include "report_text.h"
#include "textio/dos_text_cases.h"

namespace zavtok {
namespace {

using reference::Check;
using reference::Kind;

TEST(ReferenceCheckerTest, ReadsDosTextAsTheLineReaderDoes) {
  for (const DosTextCase& c : DosTextCases()) {
    std::vector<std::string> lines;
    for (const reference::Line& line : reference::ReadDosText(c.bytes)) lines.push_back(line.text);
    EXPECT_EQ(lines, c.lines) << "file of " << c.bytes.size() << " bytes";
  }
}

TEST(ReferenceCheckerTest, ClassifiesAndReadsFieldsByTheirBytes) {
  const std::pair<std::string, Kind> kinds[] = {
      {"", Kind::Blank},    {";x", Kind::Comment}, {"V", Kind::Vendor},     {"D", Kind::Device},
      {"O", Kind::Oem},     {"S", Kind::Subsys},   {"R", Kind::Rev},        {"X", Kind::XCode},
      {"v", Kind::Unknown}, {" V", Kind::Unknown}, {"\xD6", Kind::Unknown},
  };
  for (const auto& [line, kind] : kinds) EXPECT_EQ(reference::Classify(line), kind) << line;

  const std::pair<std::string, int32_t> ids[] = {
      {"1A2B", 0x1A2B},
      {"1a2b", 0x1A2B},
      {"", 0},
      {" 1A2", 0},
      {"+1", 0},
      {"1A2G", 0},
      {"000000001", 1},
      {"100000000", 0},
      {"7FFFFFFF", 0x7FFFFFFF},
      {"FFFFFFFF", -1},
      {"80000000", INT32_MIN},
  };
  for (const auto& [field, value] : ids) EXPECT_EQ(reference::ParseHexId(field), value) << field;
  EXPECT_FALSE(reference::NotUpperHex(""));
  EXPECT_FALSE(reference::NotUpperHex("0123456789ABCDEF"));
  for (const char* field : {"1a2b", "1A B", "1A2G", "1\t", "\xC1"}) {
    EXPECT_TRUE(reference::NotUpperHex(field)) << field;
  }
}

TEST(ReferenceCheckerTest, DrawsTheDiagnosticsOfEveryEntryCase) {
  for (const EntryCase& c : kEntryCases) {
    std::string database;
    for (const std::string& line : c.lines) database += line + "\r\n";
    const std::string report = Check(database).report;
    // The diagnostics stand between the size line's empty line and the summary's.
    std::string diagnostics;
    for (const std::string& line : c.diagnostics) diagnostics += line + "\r\n";
    const size_t head = report.find("Kb\r\n\r\n") + 6;
    EXPECT_EQ(report.substr(head, report.find("\r\nFound and checked") - head), diagnostics)
        << c.name;
  }
}

TEST(ReferenceCheckerTest, WholeRunOfFiftyFourBytes) {
  const std::string database =
      DosLines({";comment", "V\t1A2B\tname", "D\t0001\tname", "D\t0001\tname", "", "Q"});
  ASSERT_EQ(database.size(), 54u);
  const std::string summary =
      DosLines({"", "Found and checked 3 entries", "", "Vendors       : 1", "Devices       : 2",
                "OEM IDs       : 0", "Subsystem IDs : 0", "Revision IDs  : 0", "X Codes       : 0",
                "", "Comment Lines : 1", "Blank Lines   : 1"});
  const std::string head = DosLines({"ZAVTOK Version 0.02\xE1", "", "QUARVEL.TXT   :   0.1Kb", ""});
  EXPECT_EQ(
      Check(database).report,
      head + DosLines({"DEVICE 0001, (Vendor 1A2B) duplicated", "Unknown line   : Q"}) + summary);
  // With line numbers, each diagnostic names the line that drew it; nothing else changes.
  EXPECT_EQ(Check(database, "quarvel.txt", {.line_numbers = true}).report,
            head +
                DosLines({"quarvel.txt:4: DEVICE 0001, (Vendor 1A2B) duplicated",
                          "quarvel.txt:6: Unknown line   : Q"}) +
                summary);
  EXPECT_EQ(Check(database).notes, "");
}

// Both diagnostics of one line carry its number; lines are counted as the reader delivers them.
TEST(ReferenceCheckerTest, NumbersLinesAsTheyAreDelivered) {
  const std::string database = "Q\r\r\n" + std::string(300, 'x') + "\r\nA\nB\r\nV\t1\r\nV\t0\r\n";
  const std::string report = Check(database, "DB", {.line_numbers = true}).report;
  const std::string diagnostics =
      DosLines({"DB:1: Unknown line   : Q", "DB:3: Unknown line   : " + std::string(52, 'x'),
                "DB:4: Unknown line   : A\nB", "DB:5: Vendor Entry Error : V\t1",
                "DB:6: Vendor Entry Error : V\t0", "DB:6: VENDOR 0 out of order"});
  EXPECT_NE(report.find("Kb\r\n\r\n" + diagnostics + "\r\nFound"), std::string::npos) << report;
}

// The notes of stray LFs, long lines, a Ctrl-Z, a byte order mark and no entry line, without the
// two kinds on UTF-8 text and lone CRs (below), which several of these databases draw as well.
TEST(ReferenceCheckerTest, NotesNameEachKindOfTrapInTheirOrder) {
  const std::string lf_text =
      " without a carriage return: this format ends lines with CR LF, so those lines ran together "
      "(unix2dos converts the file); ";
  const std::string no_entry = "zavtok: note: NAME holds no entry line\n";
  struct Case {
    std::string database;
    std::string notes;
  };
  const std::string entry = "V\t0001\tv\r\n";
  const std::string long_line = std::string(256, 'x') + "\r\n";
  const Case cases[] = {
      {entry + "A\r\nB\r\n\r\n", ""},
      {"\xEF\xBB\xBFV\t0001\tv\r\n" + entry,
       "zavtok: note: NAME begins with a UTF-8 byte order mark\n"},
      {"\xEF\xBB\r\n" + entry, ""},
      {entry + "A\nB\r\n", "zavtok: note: 1 line feed" + lf_text + "it is in line 2\n"},
      // The line of an LF is 1 + the CRs before it; an LF right after a CR is the line's end.
      {entry + "\r\nA\rB\n\r\n\nC\n",
       "zavtok: note: 3 line feeds" + lf_text + "the first is in line 4\n"},
      {"\n\r\n" + entry, "zavtok: note: 1 line feed" + lf_text + "it is in line 1\n"},
      // An LF in the part of a long line that is cut counts too.
      {entry + std::string(300, 'x') + "\n\r\n",
       "zavtok: note: 1 line feed" + lf_text +
           "it is in line 2\n"
           "zavtok: note: 1 line longer than 255 bytes was cut: line 2\n"},
      {entry + std::string(255, 'x') + "\r\n" + std::string(255, 'y'), ""},
      {entry + "A\r\n" + long_line + "B\r" + long_line + std::string(400, 'z'),
       "zavtok: note: 3 lines longer than 255 bytes were cut; the first is line 3\n"},
      // Nothing after a Ctrl-Z is text: the cut line before it counts, the one after it not, and
      // the bytes after it are counted, the Ctrl-Z itself not.
      {entry + std::string(256, 'x') + "\x1A" + long_line + "\n",
       "zavtok: note: 1 line longer than 255 bytes was cut: line 2\n"
       "zavtok: note: a Ctrl-Z at line 2 ends the text; the 259 bytes after it were not checked\n"},
      {entry + "\x1A", ""},
      {entry + "\x1A\x1A",
       "zavtok: note: a Ctrl-Z at line 2 ends the text; the byte after it was "
       "not checked\n"},
      {entry + "A\r\x1A\r\n",
       "zavtok: note: a Ctrl-Z at line 3 ends the text; the 2 bytes after it were not checked\n"},
      // A database with no line of an entry kind, an empty one among them, whatever its bytes.
      {"", no_entry},
      {";comment\r\n\r\nvendor\r\n\tV\r\n", no_entry},
      {"\x1A" + entry,
       "zavtok: note: a Ctrl-Z at line 1 ends the text; the 10 bytes after it "
       "were not checked\n" +
           no_entry},
      {"\xEF\xBB\xBF\n" + long_line,
       "zavtok: note: NAME begins with a UTF-8 byte order mark\n"
       "zavtok: note: 1 line feed" +
           lf_text +
           "it is in line 1\n"
           "zavtok: note: 1 line longer than 255 bytes was cut: line 1\n" +
           no_entry},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Check(c.database, "NAME", {.new_notes = false}).notes, c.notes)
        << c.database.substr(0, 40);
  }
}

// With -n each note names its place as a diagnostic does: the byte order mark and the want of an
// entry line are in line 1. A name is shown in a note's words as printable ASCII.
TEST(ReferenceCheckerTest, NotesWithLineNumbersNameTheirPlace) {
  const std::string database = "\xEF\xBB\xBF\r\nA\r\nB\nC\n" + std::string(256, 'x') + "\r\n" +
                               std::string(300, 'y') + "\r\n\x1Atail";
  EXPECT_EQ(Check(database, "db\t\xC3\xA9.txt", {.line_numbers = true, .new_notes = false}).notes,
            "db\t\xC3\xA9.txt:1: note: db???.txt begins with a UTF-8 byte order mark\n"
            "db\t\xC3\xA9.txt:3: note: 2 line feeds without a carriage return: this format ends "
            "lines with CR LF, so those lines ran together (unix2dos converts the file); the "
            "first is in line 3\n"
            "db\t\xC3\xA9.txt:3: note: 2 lines longer than 255 bytes were cut; the first is line "
            "3\n"
            "db\t\xC3\xA9.txt:5: note: a Ctrl-Z at line 5 ends the text; the 4 bytes after it "
            "were not checked\n"
            "db\t\xC3\xA9.txt:1: note: db???.txt holds no entry line\n");
  EXPECT_EQ(Check(database, "db", {.line_numbers = false}).notes.substr(0, 45),
            "zavtok: note: db begins with a UTF-8 byte ord");
}

// A database with a finding of every sort: an order and a duplicate finding, an echo with a TAB,
// a backslash and a byte above 127, a line of no known kind, a layout fault of an X code, lines
// run together by LFs, and bytes hidden behind a Ctrl-Z.
const std::string kEverySort =
    "V\t0002\tv\r\nV\t0001\tv\r\nD\t00G1\\d\xE1\r\nQ\"q\r\nR\t01\tr\r\nR\t01\tr\r\nX\t1\r\n"
    "A\nB\n\x1A"
    "abc";

// The columns of kEverySort's notes: the first stray LF and the Ctrl-Z are its line's second and
// fifth bytes.
const std::string kLfColumn = reference::kNotesPointAtTheirByte ? "2" : "1";
const std::string kCtrlZColumn = reference::kNotesPointAtTheirByte ? "5" : "1";
const std::string kLfWords =
    "2 line feeds without a carriage return: this format ends lines with CR LF, so those lines ran "
    "together (unix2dos converts the file); the first is in line 8";
const std::string kCtrlZWords =
    "a Ctrl-Z at line 8 ends the text; the 3 bytes after it were not checked";

TEST(ReferenceCheckerTest, GccFormIsOneAsciiLinePerDiagnosticAndNote) {
  const std::string expected =
      "DB:2:3: error: VENDOR 0001 out of order\n"
      "DB:1:3: note: the VENDOR before it, 0002\n"
      "DB:3:5: error: Device Entry Error : D\\t00G1\\\\d\\xE1\n"
      "DB:4:1: error: Unknown line   : Q\\x22q\n"
      "DB:6:3: error: REV 01 (SUBSYS ---- OEM ---- Device 0000, Vendor 0001) duplicated\n"
      "DB:5:3: note: the same ID as line 6\n"
      "DB:7:4: error: X Entry Error      : X\\t1\n"
      "DB:8:1: error: Unknown line   : A\\x0AB\\x0A\n"
      "DB:8:" +
      kLfColumn + ": warning: " + kLfWords + "\nDB:8:" + kCtrlZColumn +
      ": warning: " + kCtrlZWords + "\n";
  for (const bool line_numbers : {false, true}) {
    const reference::Result result =
        Check(kEverySort, "DB", {.line_numbers = line_numbers, .form = reference::Form::Gcc});
    EXPECT_EQ(result.report, expected) << line_numbers;
    EXPECT_EQ(result.notes, "");
  }
  // A clean database gives nothing at all.
  EXPECT_EQ(Check(DosLines({"V\t0001\tv"}), "a b", {.form = reference::Form::Gcc}).report, "");
  // The edges of printable ASCII in an echo.
  EXPECT_EQ(Check(DosLines({"V\t0001\tv", std::string("Q\x00\x1F \x7E\x7F\x80\xFF", 8)}), "DB",
                  {.form = reference::Form::Gcc})
                .report,
            "DB:2:1: error: Unknown line   : Q\\x00\\x1F ~\\x7F\\x80\\xFF\n");
}

// A name in the gcc form, in its places and in a note's words: a control byte as \x and its
// digits, every other byte as it is, and no more than 1024 bytes of that, cut before the first
// byte that does not fit whole.
TEST(ReferenceCheckerTest, GccFormWritesTheNameAsGiven) {
  const std::pair<std::string, std::string> names[] = {
      {"\xE1:x", "\xE1:x"},
      {"a\tb\x7F\\c\"d \xC3\xA9", "a\\x09b\\x7F\\c\"d \xC3\xA9"},
      {std::string(1021, 'n') + "\x01z", std::string(1021, 'n')},
      {std::string(1020, 'n') + "\x01z", std::string(1020, 'n') + "\\x01"},
      {std::string(1023, 'n') + "\xC3\xA9", std::string(1023, 'n') + "\xC3"},
  };
  for (const auto& [name, shown] : names) {
    EXPECT_EQ(Check("", name, {.form = reference::Form::Gcc}).report,
              shown + ":1:1: warning: " + shown + " holds no entry line\n")
        << name.substr(0, 10);
  }
}

// The column of a layout error is the first byte that departs from the kind's layout, the bytes
// read in order, or the one just past the line's end when the line ends first.
TEST(ReferenceCheckerTest, LayoutColumnIsTheFirstByteThatDeparts) {
  const std::pair<std::string, std::string> cases[] = {
      {"V", "2: error: Vendor Entry Error : V"},
      {"V\t", "3: error: Vendor Entry Error : V\\t"},
      {"Vx0001\tv", "2: error: Vendor Entry Error : Vx0001\\tv"},
      {"V 0001\tv", "2: error: Vendor Entry Error : V 0001\\tv"},
      {"V 0g0", "2: error: Vendor Entry Error : V 0g0"},
      {"V\t\t", "3: error: Vendor Entry Error : V\\t\\t"},
      {"V\t0G00\tv", "4: error: Vendor Entry Error : V\\t0G00\\tv"},
      {"V\t001\tv", "6: error: Vendor Entry Error : V\\t001\\tv"},
      {"V\t00010\tv", "7: error: Vendor Entry Error : V\\t00010\\tv"},
      {"V\t0001 v", "7: error: Vendor Entry Error : V\\t0001 v"},
      {"V\t0001", "7: error: Vendor Entry Error : V\\t0001"},
      {"V\t0001\t", "8: error: Vendor Entry Error : V\\t0001\\t"},
      {"D\t000f\tSCSI", "6: error: Device Entry Error : D\\t000f\\tSCSI"},
      {"O\t0G00\tOEM", "4: error: OEM Entry Error    : O\\t0G00\\tOEM"},
      {"S\t 100\ts", "3: error: Subsys Entry Error : S\\t 100\\ts"},
      {"R\t1\tr", "4: error: Rev Entry Error    : R\\t1\\tr"},
      {"R\t01x", "5: error: Rev Entry Error    : R\\t01x"},
      {"R\t15", "5: error: Rev Entry Error    : R\\t15"},
      {"R\t15\t", "6: error: Rev Entry Error    : R\\t15\\t"},
      {"X\t0000cd34\tcode", "7: error: X Entry Error      : X\\t0000cd34\\tcode"},
      {"X\t0000AB12", "11: error: X Entry Error      : X\\t0000AB12"},
      {"X\t0000AB12\t", "12: error: X Entry Error      : X\\t0000AB12\\t"},
      {"X\t0000AB12 \xE1", "11: error: X Entry Error      : X\\t0000AB12 \\xE1"},
  };
  for (const auto& [line, expected] : cases) {
    const std::string gcc = Check(DosLines({line}), "DB", {.form = reference::Form::Gcc}).report;
    EXPECT_EQ(gcc.substr(0, gcc.find('\n') + 1), "DB:1:" + expected + "\n") << line;
  }
}

// Every order or duplicate diagnostic is followed by the note at the line of the entry that holds
// its level's last ID, whatever stands between, that ID shown by its value in its kind's digits.
// The json form gives the same line and ID.
TEST(ReferenceCheckerTest, RelatedNotePointsAtTheLineOfTheLevelsLastId) {
  const std::string database =
      DosLines({"V\t000a\tv", "; comment", "V\t0005\tv", "D\t0002\td", "", "D\t0002\td",
                "O\t0010\to", "X\t00000000\tx", "O\t0001\to", "S\t0003\ts", "S\tzz\ts", "R\t0A\tr",
                "Q", "R\t05\tr", "R\t05\tr"});
  EXPECT_EQ(Check(database, "DB", {.form = reference::Form::Gcc}).report,
            "DB:1:6: error: Vendor Entry Error : V\\t000a\\tv\n"
            "DB:3:3: error: VENDOR 0005 out of order\n"
            "DB:1:3: note: the VENDOR before it, 000A\n"
            "DB:6:3: error: DEVICE 0002, (Vendor 0005) duplicated\n"
            "DB:4:3: note: the same ID as line 6\n"
            "DB:9:3: error: OEM 0001 (Device 0002, Vendor 0005) out of order\n"
            "DB:7:3: note: the OEM before it, 0010\n"
            "DB:11:3: error: Subsys Entry Error : S\\tzz\\ts\n"
            "DB:11:3: error: SUBSYS zz\\ts (OEM 0001 Device 0002, Vendor 0005) out of order\n"
            "DB:10:3: note: the SUBSYS before it, 0003\n"
            "DB:13:1: error: Unknown line   : Q\n"
            "DB:14:3: error: REV 05 (SUBSYS 0000 OEM 0001 Device 0002, Vendor 0005) out of order\n"
            "DB:12:3: note: the REV before it, 0A\n"
            "DB:15:3: error: REV 05 (SUBSYS 0000 OEM 0001 Device 0002, Vendor 0005) duplicated\n"
            "DB:14:3: note: the same ID as line 15\n");
  const std::string json = Check(database, "DB", {.form = reference::Form::Json}).report;
  for (const std::string_view related :
       {R"("line":3,"column":3,"what":"order","kind":"vendor","field":"0005","levels":{},)"
        R"("related":{"line":1,"field":"000A"},)",
        R"("line":11,"column":3,"what":"order","kind":"subsystem","field":"zz\ts",)"
        R"("levels":{"vendor":"0005","device":"0002","oem":"0001"},)"
        R"("related":{"line":10,"field":"0003"},)",
        R"("line":15,"column":3,"what":"duplicate","kind":"revision","field":"05",)"
        R"("levels":{"vendor":"0005","device":"0002","oem":"0001","subsystem":"0000"},)"
        R"("related":{"line":14,"field":"05"},)",
        R"("line":11,"column":3,"what":"layout","kind":"subsystem","field":"zz\ts","levels":null,)"
        R"("related":null,)"}) {
    EXPECT_NE(json.find(related), std::string::npos) << related;
  }
}

TEST(ReferenceCheckerTest, JsonFormIsOneObjectPerDiagnosticAndNoteThenTheSummary) {
  const std::string file = "{\"file\":\"DB\",";
  const std::string expected =
      file +
      R"("line":2,"column":3,"what":"order","kind":"vendor","field":"0001","levels":{},)"
      R"("related":{"line":1,"field":"0002"},"text":null,"message":"VENDOR 0001 out of order"})"
      "\n" +
      file +
      R"("line":3,"column":5,"what":"layout","kind":"device","field":"00G1","levels":null,)"
      R"("related":null,"text":"D\t00G1\\d\u00df","message":"Device Entry Error : D\t00G1\\d\u00df"})"
      "\n" +
      file +
      R"("line":4,"column":1,"what":"unknown","kind":"unknown","field":null,"levels":null,)"
      R"("related":null,"text":"Q\"q","message":"Unknown line   : Q\"q"})"
      "\n" +
      file +
      R"("line":6,"column":3,"what":"duplicate","kind":"revision","field":"01",)"
      R"("levels":{"vendor":"0001","device":"0000","oem":null,"subsystem":null},)"
      R"("related":{"line":5,"field":"01"},"text":null,)"
      R"("message":"REV 01 (SUBSYS ---- OEM ---- Device 0000, Vendor 0001) duplicated"})"
      "\n" +
      file +
      R"("line":7,"column":4,"what":"layout","kind":"xcode","field":"1","levels":null,)"
      R"("related":null,"text":"X\t1","message":"X Entry Error      : X\t1"})"
      "\n" +
      file +
      R"("line":8,"column":1,"what":"unknown","kind":"unknown","field":null,"levels":null,)"
      R"("related":null,"text":"A\nB\n","message":"Unknown line   : A\nB\n"})"
      "\n" +
      file + R"("line":8,"column":)" + kLfColumn + R"(,"note":")" + kLfWords +
      R"(","count":2})"
      "\n" +
      file + R"("line":8,"column":)" + kCtrlZColumn + R"(,"note":")" + kCtrlZWords +
      R"(","count":3})"
      "\n" +
      file +
      R"("size":65,"entries":{"vendor":2,"device":1,"oem":0,"subsystem":0,"revision":2,)"
      R"("xcode":1},"checked":6,"comments":0,"blanks":0,"unknown":2,"diagnostics":6,)"
      R"("complete":true})"
      "\n";
  ASSERT_EQ(kEverySort.size(), 65u);
  for (const bool line_numbers : {false, true}) {
    const reference::Result result =
        Check(kEverySort, "DB", {.line_numbers = line_numbers, .form = reference::Form::Json});
    EXPECT_EQ(result.report, expected) << line_numbers;
    EXPECT_EQ(result.notes, "");
  }
}

// The levels above a kind's own, from the vendor down, each its four digits or null; every
// control byte escaped, short where JSON has a short escape.
TEST(ReferenceCheckerTest, JsonFormShowsLevelsAndControlBytes) {
  const std::string database =
      DosLines({"V\t0A0B\tv", "D\t0001\td", "O\t1111\to", "S\t0003\ts", "S\t0002\ts", "O\t1111\to",
                "D\t0001\td", std::string("Z\x01\x08\x0C\x1F\x7F/\x0B", 8)});
  const std::string json = Check(database, "DB", {.form = reference::Form::Json}).report;
  const std::string lines[] = {
      R"({"file":"DB","line":5,"column":3,"what":"order","kind":"subsystem","field":"0002",)"
      R"("levels":{"vendor":"0A0B","device":"0001","oem":"1111"},)"
      R"("related":{"line":4,"field":"0003"},"text":null,)"
      R"("message":"SUBSYS 0002 (OEM 1111 Device 0001, Vendor 0A0B) out of order"})",
      R"({"file":"DB","line":6,"column":3,"what":"duplicate","kind":"oem","field":"1111",)"
      R"("levels":{"vendor":"0A0B","device":"0001"},"related":{"line":3,"field":"1111"},)"
      R"("text":null,"message":"OEM 1111 (Device 0001, Vendor 0A0B) duplicated"})",
      R"({"file":"DB","line":7,"column":3,"what":"duplicate","kind":"device","field":"0001",)"
      R"("levels":{"vendor":"0A0B"},"related":{"line":2,"field":"0001"},"text":null,)"
      R"("message":"DEVICE 0001, (Vendor 0A0B) duplicated"})",
      R"({"file":"DB","line":8,"column":1,"what":"unknown","kind":"unknown","field":null,)"
      R"("levels":null,"related":null,"text":"Z\u0001\b\f\u001f\u007f/\u000b",)"
      R"("message":"Unknown line   : Z\u0001\b\f\u001f\u007f/\u000b"})",
  };
  std::string expected;
  for (const std::string& line : lines) expected += line + "\n";
  EXPECT_EQ(json.substr(0, expected.size()), expected);
}

// A name's first 1024 bytes: what is UTF-8 in them as its characters, a surrogate pair above
// U+FFFF, any other byte above 127 as code page 437 shows it, and the bytes below 128 as in any
// string; a note's words hold it the same way.
TEST(ReferenceCheckerTest, JsonFormNamesTheFileInUnicode) {
  const std::pair<std::string, std::string> names[] = {
      {"QUARVEL.TXT", R"(QUARVEL.TXT)"},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", R"(caf\u00e9 \u20ac \ud83d\ude00)"},
      // A stray continuation byte, a cut sequence, an overlong form, a surrogate, past U+10FFFF.
      {"\x80\xC3 \xC0\xAF \xED\xA0\x80 \xF4\x90\x80\x80",
       R"(\u00c7\u251c \u2514\u00bb \u03c6\u00e1\u00c7 \u2320\u00c9\u00c7\u00c7)"},
      {"a\"b\\c\td\x01/", R"(a\"b\\c\td\u0001/)"},
      // The cut falls after a whole character, or inside one, whose lead byte then stands alone.
      {std::string(1022, 'n') + "\xC3\xA9z", std::string(1022, 'n') + R"(\u00e9)"},
      {std::string(1023, 'n') + "\xC3\xA9", std::string(1023, 'n') + R"(\u251c)"},
  };
  for (const auto& [name, json] : names) {
    const std::string expected = "{\"file\":\"" + json + "\",\"line\":1,\"column\":1,\"note\":\"" +
                                 json + " holds no entry line\",\"count\":0}\n{\"file\":\"" + json +
                                 "\",\"size\":0,";
    EXPECT_EQ(Check("", name, {.form = reference::Form::Json}).report.substr(0, expected.size()),
              expected)
        << name.substr(0, 10);
  }
}

TEST(ReferenceCheckerTest, GithubFormIsOneCommandPerFinding) {
  const std::string file = "file=D%3AB%2C%25x\\x01,line=";
  const std::string expected =
      "::error " + file + "2,col=3,title=zavtok::VENDOR 0001 out of order\n" + "::notice " + file +
      "1,col=3,title=zavtok::the VENDOR before it, 0002\n" + "::error " + file +
      "3,col=5,title=zavtok::Device Entry Error : D\\t00G1\\\\d\\xE1\n" + "::error " + file +
      "4,col=1,title=zavtok::Unknown line   : Q\"q\n" + "::error " + file +
      "6,col=3,title=zavtok::REV 01 (SUBSYS ---- OEM ---- Device 0000, Vendor 0001) duplicated\n" +
      "::notice " + file + "5,col=3,title=zavtok::the same ID as line 6\n" + "::error " + file +
      "7,col=4,title=zavtok::X Entry Error      : X\\t1\n" + "::error " + file +
      "8,col=1,title=zavtok::Unknown line   : A\\x0AB\\x0A\n" + "::warning " + file +
      "8,col=" + kLfColumn + ",title=zavtok::" + kLfWords + "\n" + "::warning " + file +
      "8,col=" + kCtrlZColumn + ",title=zavtok::" + kCtrlZWords + "\n";
  for (const bool line_numbers : {false, true}) {
    const reference::Result result = Check(
        kEverySort, "D:B,%x\x01", {.line_numbers = line_numbers, .form = reference::Form::Github});
    EXPECT_EQ(result.report, expected) << line_numbers;
    EXPECT_EQ(result.notes, "");
  }
}

// GitHub's escapes: in the file's value % : and , and in a message %, the name in a note's words
// with its % escaped; each form of the name cut at 1024 bytes as it is written.
TEST(ReferenceCheckerTest, GithubFormEscapesAsGithubReadsBack) {
  EXPECT_EQ(Check(DosLines({"V\t0001\t100%", "q%:,\r"}), "DB",
                  {.form = reference::Form::Github, .new_notes = false})
                .report,
            "::error file=DB,line=2,col=1,title=zavtok::Unknown line   : q%25:,\n");
  // A name whose property fits 1024 bytes is the file whole; one whose property does not has no
  // file at all, as a cut one would name another path. The text's name is cut at 1024 bytes.
  const std::pair<std::string, std::string> names[] = {
      {"50%:x\x01", "file=50%25%3Ax\\x01,line=1,col=1,title=zavtok::50%25:x\\x01"},
      {std::string(1018, 'n') + "%:",
       "file=" + std::string(1018, 'n') +
           "%25%3A,line=1,col=1,title=zavtok::" + std::string(1018, 'n') + "%25:"},
      {std::string(1020, 'n') + "%%",
       "line=1,col=1,title=zavtok::" + std::string(1020, 'n') + "%25"},
      {std::string(1021, 'n') + ":,",
       "line=1,col=1,title=zavtok::" + std::string(1021, 'n') + ":,"},
  };
  for (const auto& [name, command] : names) {
    EXPECT_EQ(Check("", name, {.form = reference::Form::Github}).report,
              "::warning " + command + " holds no entry line\n")
        << name.substr(0, 10);
  }
}

// The rules of the log as the manual lists them, the diagnostics' four and then the notes', with
// their levels and tags.
const std::string kSarifRules[] = {
    R"({"id":"layout","shortDescription":{"text":"An entry line departs from the layout of its )"
    R"(kind: a TAB missing, the line too short, or an ID that is not upper-case hexadecimal"},)"
    R"("defaultConfiguration":{"level":"error"},"properties":{"tags":["entries","layout"]}})",
    R"(,{"id":"order","shortDescription":{"text":"An ID is below the last ID of its level"},)"
    R"("defaultConfiguration":{"level":"error"},"properties":{"tags":["entries","order"]}})",
    R"(,{"id":"duplicate","shortDescription":{"text":"An ID repeats the last ID of its level"},)"
    R"("defaultConfiguration":{"level":"error"},"properties":{"tags":["entries","order"]}})",
    R"(,{"id":"unknown","shortDescription":{"text":"A line of no known kind"},)"
    R"("defaultConfiguration":{"level":"error"},"properties":{"tags":["lines","layout"]}})",
    R"(,{"id":"byte-order-mark","shortDescription":{"text":"The file begins with a UTF-8 byte )"
    R"(order mark, which makes its first line one of no known kind"},)"
    R"("defaultConfiguration":{"level":"warning"},"properties":{"tags":["text","encoding"]}})",
    R"(,{"id":"stray-line-feed","shortDescription":{"text":"Line feeds without a carriage )"
    R"(return: the lines they end ran together"},"defaultConfiguration":{"level":"warning"},)"
    R"("properties":{"tags":["text","line-ends"]}})",
    R"(,{"id":"lone-carriage-return","shortDescription":{"text":"Lines that end with a CR )"
    R"(alone, not CR LF: a file converted to DOS line ends twice has CR CR LF, which reads as a )"
    R"(blank line after every line"},"defaultConfiguration":{"level":"warning"},)"
    R"("properties":{"tags":["text","line-ends"]}})",
    R"(,{"id":"utf-8-text","shortDescription":{"text":"Lines that hold UTF-8 text, where this )"
    R"(format is code page 437: each such character shows as two to four other glyphs"},)"
    R"("defaultConfiguration":{"level":"warning"},"properties":{"tags":["text","encoding"]}})",
    R"(,{"id":"long-line","shortDescription":{"text":"Lines longer than 255 bytes: only their )"
    R"(first 255 bytes were checked"},"defaultConfiguration":{"level":"warning"},)"
    R"("properties":{"tags":["text","length"]}})",
    R"(,{"id":"ctrl-z","shortDescription":{"text":"A Ctrl-Z ends the text before the end of the )"
    R"(file: the bytes after it were not checked"},"defaultConfiguration":{"level":"warning"},)"
    R"("properties":{"tags":["text","end-of-file"]}})",
    R"(,{"id":"no-entries","shortDescription":{"text":"The database holds no entry line"},)"
    R"("defaultConfiguration":{"level":"warning"},"properties":{"tags":["text","content"]}})",
};

// One log for the run: the tool and its rules, a result per diagnostic and per note at its region,
// an order fault linked to its related line, a layout fault with its reason and its fix, each with
// its fingerprint, the artifact with its length, and a run that succeeded; each part a line, as
// the manual lays it out.
TEST(ReferenceCheckerTest, SarifFormIsOneLogOfTheRun) {
  const std::string database = "V\t0002\tv\r\nV\t0001\tv\r\nQ\xE1\r\nA\nB\r\nD 000a\td";
  const std::string log = Check(database, "a b/c.txt", {.form = reference::Form::Sarif}).report;
  const std::string head =
      R"({"version":"2.1.0","$schema":"https://docs.oasis-open.org/sarif/sarif/v2.1.0/errata01/)"
      R"(os/schemas/sarif-schema-2.1.0.json","runs":[{"tool":{"driver":{"name":"zavtok",)"
      R"("version":"0.02","rules":[)"
      "\n";
  std::string rules;
  for (const std::string& rule : kSarifRules) rules += rule + "\n";
  const std::string artifact = R"("artifactLocation":{"uri":"a%20b/c.txt","index":0})";
  const std::string location = R"({"physicalLocation":{)" + artifact + R"(,"region":{)";
  const std::string tail =
      R"(]}},"columnKind":"unicodeCodePoints","results":[)"
      "\n"
      R"({"ruleId":"order","ruleIndex":1,"level":"error","message":{"text":"VENDOR 0001 out of )"
      R"(order. The VENDOR before it, 0002, is at [line 1](1)."},"locations":[)" +
      location + R"("startLine":2,"startColumn":3,"endLine":2,"endColumn":7}}}],)" +
      R"("relatedLocations":[{"id":1,"physicalLocation":{)" + artifact +
      R"(,"region":{"startLine":1,"startColumn":3,"endLine":1,"endColumn":7}},)"
      R"("message":{"text":"the VENDOR before it, 0002"}}],)"
      R"("partialFingerprints":{"zavtok/v1":"order/vendor/0001:1"}})"
      "\n"
      R"(,{"ruleId":"unknown","ruleIndex":3,"level":"error",)"
      R"("message":{"text":"Unknown line   : Q\u00df."},"locations":[)" +
      location + R"("startLine":3,"startColumn":1,"endLine":3,"endColumn":3}}}],)" +
      R"("partialFingerprints":{"zavtok/v1":"unknown/0001/----/----/----/--:1"}})"
      "\n"
      R"(,{"ruleId":"unknown","ruleIndex":3,"level":"error",)"
      R"("message":{"text":"Unknown line   : A\nB."},"locations":[)" +
      location + R"("startLine":4,"startColumn":1,"endLine":4,"endColumn":4}}}],)" +
      R"("partialFingerprints":{"zavtok/v1":"unknown/0001/----/----/----/--:2"}})"
      "\n"
      R"(,{"ruleId":"layout","ruleIndex":0,"level":"error","message":{"text":"Device Entry )"
      R"(Error : D 000a\td. Byte 2 is a blank, not a TAB."},"locations":[)" +
      location + R"("startLine":5,"startColumn":2,"endLine":5,"endColumn":3}}}],)" +
      R"("partialFingerprints":{"zavtok/v1":"layout/device/0001/000a:1"},)"
      R"("fixes":[{"description":{"text":"Write a TAB for the blank and the ID in upper case."},)"
      R"("artifactChanges":[{)" +
      artifact +
      R"(,"replacements":[{"deletedRegion":{"startLine":5,"startColumn":2,"endLine":5,)"
      R"("endColumn":7},"insertedContent":{"text":"\t000A"}}]}]}]})"
      "\n"
      R"(,{"ruleId":"stray-line-feed","ruleIndex":5,"level":"warning",)"
      R"("message":{"text":"1 line feed without a carriage return: this format ends lines with )"
      R"(CR LF, so those lines ran together (unix2dos converts the file); it is in line 4."},)"
      R"("locations":[)" +
      location + "\"startLine\":4,\"startColumn\":" + kLfColumn +
      ",\"endLine\":4,\"endColumn\":" + (reference::kNotesPointAtTheirByte ? "3" : "2") +
      R"(}}}],"partialFingerprints":{"zavtok/v1":"stray-line-feed:1"}})"
      "\n"
      R"(],"artifacts":[)"
      "\n"
      R"({"location":{"uri":"a%20b/c.txt"},"length":37})"
      "\n"
      R"(],"invocations":[{"executionSuccessful":true,"toolExecutionNotifications":[)"
      "\n"
      R"(]}]}]})";
  ASSERT_EQ(database.size(), 37u);
  EXPECT_EQ(log.substr(0, head.size() + rules.size()), head + rules);
  ASSERT_GE(log.size(), tail.size());
  EXPECT_EQ(log.substr(log.size() - tail.size()), tail);
  // The rules are every kind of diagnostic and of note, and the whole is JSON.
  json::Value parsed;
  ASSERT_EQ(json::Parse(log, &parsed), "");
  const json::Value& listed =
      *parsed.Member("runs")->items[0].Member("tool")->Member("driver")->Member("rules");
  std::vector<std::string> ids;
  for (const json::Value& rule : listed.items) ids.push_back(rule.Member("id")->text);
  EXPECT_EQ(ids, reference::SarifRuleIds());
  EXPECT_EQ(ids.size(), std::size(kSarifRules));
  // A clean database has no result, and an empty file still its length.
  EXPECT_NE(Check(DosLines({"V\t0001\tv"}), "DB", {.form = reference::Form::Sarif})
                .report.find("\"results\":[\n],\"artifacts\":[\n{\"location\":{\"uri\":\"DB\"},"
                             "\"length\":10}\n]"),
            std::string::npos);
  EXPECT_NE(Check("", "DB", {.form = reference::Form::Sarif}).report.find("\"length\":0}"),
            std::string::npos);
}

// The message of each layout fault gives its reason as its second sentence; the fix is there
// only where the mended head keeps the whole layout.
TEST(ReferenceCheckerTest, SarifLayoutFaultsGiveTheirReasonAndTheirOneFix) {
  struct Case {
    std::string line;
    std::string reason;
    std::string fix;  // the fix's region and text, or none
  };
  const Case cases[] = {
      {"V 0001\tv", "Byte 2 is a blank, not a TAB",
       R"(2,"endLine":2,"endColumn":3},)"
       R"("insertedContent":{"text":"\t"})"},
      {"D\t00a1\td", "The ID holds 'a' at byte 5: IDs are upper-case hexadecimal digits",
       R"(5,"endLine":2,"endColumn":6},"insertedContent":{"text":"A"})"},
      {"X\t0000abc\tx", "The code holds 'a' at byte 7: codes are upper-case hexadecimal digits",
       ""},
      {"O\t00\t1\tx", "The ID holds a TAB at byte 5: an OEM ID is 4 hexadecimal digits", ""},
      {"S\t00010\tx", "The byte after the ID, 7, is '0', not a TAB: a Subsystem ID is 4 digits",
       ""},
      {"R\tA1 x", "The byte after the ID, 5, is a blank, not a TAB",
       R"(5,"endLine":2,"endColumn":6},"insertedContent":{"text":"\t"})"},
      {"V\t0001\x01x", "The byte after the ID, 7, is the byte 0x01, not a TAB", ""},
      {"V", "The line ends at byte 1: a Vendor entry needs a TAB after its letter", ""},
      {"R\t", "The line ends at byte 2: a Revision entry needs its 2-digit ID after its first TAB",
       ""},
      {"X\t0000", "The line ends at byte 6: an X code is 8 hexadecimal digits", ""},
      {"D\t0001", "The line ends at byte 6: a Device entry needs a TAB after its ID", ""},
      {"D\t0001\t", "The line ends at byte 7: a Device entry needs a name after its second TAB",
       ""},
      {"D\t000g\tx", "The ID holds 'g' at byte 6: IDs are upper-case hexadecimal digits", ""},
  };
  for (const Case& c : cases) {
    const std::string log =
        Check("V\t0000\tv\r\n" + c.line + "\r\n", "DB", {.form = reference::Form::Sarif}).report;
    EXPECT_NE(log.find(". " + c.reason + ".\"}"), std::string::npos) << c.line << "\n" << log;
    const size_t fix = log.find(R"("deletedRegion":{"startLine":2,"startColumn":)");
    if (c.fix.empty()) {
      EXPECT_EQ(fix, std::string::npos) << c.line;
    } else {
      ASSERT_NE(fix, std::string::npos) << c.line;
      EXPECT_EQ(log.substr(fix + 45, c.fix.size()), c.fix) << c.line;
    }
  }
}

// The artifact's URI is the name's first 1024 bytes as a URI reference: the unreserved characters
// and "/" as themselves, every other byte as % and two upper-case digits, an absolute name after
// "file://". A note's words hold the name as the json form writes it.
TEST(ReferenceCheckerTest, SarifFormNamesTheArtifactByItsUri) {
  const std::pair<std::string, std::string> names[] = {
      {"(standard input)", "%28standard%20input%29"},
      {"d\x01\xC3\xA9~_-./x:%", "d%01%C3%A9~_-./x%3A%25"},
      {std::string(1023, 'n') + "\xC3\xA9", std::string(1023, 'n') + "%C3"},
      {"/srv/pci/QUARVEL.TXT", "file:///srv/pci/QUARVEL.TXT"},
      {"//evil.example/x", "file:///%2Fevil.example/x"},
  };
  for (const auto& [name, uri] : names) {
    const std::string log = Check("", name, {.form = reference::Form::Sarif}).report;
    EXPECT_NE(log.find("{\"location\":{\"uri\":\"" + uri + "\"},\"length\":0}\n"),
              std::string::npos)
        << name.substr(0, 10);
    EXPECT_NE(log.find("\"artifactLocation\":{\"uri\":\"" + uri + "\",\"index\":0}"),
              std::string::npos)
        << name.substr(0, 10);
  }
  EXPECT_NE(Check("", "d\x01\xC3\xA9", {.form = reference::Form::Sarif})
                .report.find(R"("message":{"text":"d\u0001\u00e9 holds no entry line."})"),
            std::string::npos);
}

// The sample database of the source tree in the tool forms, as the manual shows its first lines.
TEST(ReferenceCheckerTest, ToolFormsOfTheSampleAreTheManuals) {
  std::ifstream file(ZAVTOK_SAMPLE, std::ios::binary);
  const std::string sample{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  ASSERT_EQ(sample.size(), 1365u);
  const std::string gcc = Check(sample, "QUARVEL.TXT", {.form = reference::Form::Gcc}).report;
  const std::string gcc_head =
      "QUARVEL.TXT:16:3: error: SUBSYS 4091 (OEM 0E11 Device 0046, Vendor 0E11) duplicated\n"
      "QUARVEL.TXT:15:3: note: the same ID as line 16\n"
      "QUARVEL.TXT:17:3: error: DEVICE 0040, (Vendor 0E11) out of order\n"
      "QUARVEL.TXT:13:3: note: the DEVICE before it, 0046\n"
      "QUARVEL.TXT:24:3: error: DEVICE 0003, (Vendor 1000) duplicated\n"
      "QUARVEL.TXT:23:3: note: the same ID as line 24\n"
      "QUARVEL.TXT:25:6: error: Device Entry Error : D\\t000f\\tSCSI controller, lower-case ID\n";
  EXPECT_EQ(gcc.substr(0, gcc_head.size()), gcc_head);

  const std::string json = Check(sample, "QUARVEL.TXT", {.form = reference::Form::Json}).report;
  for (const std::string_view line : {
           R"({"file":"QUARVEL.TXT","line":17,"column":3,"what":"order","kind":"device",)"
           R"("field":"0040","levels":{"vendor":"0E11"},"related":{"line":13,"field":"0046"},)"
           R"("text":null,"message":"DEVICE 0040, (Vendor 0E11) out of order"})",
           R"({"file":"QUARVEL.TXT","line":25,"column":6,"what":"layout","kind":"device",)"
           R"("field":"000f","levels":null,"related":null,)"
           R"("text":"D\t000f\tSCSI controller, lower-case ID",)"
           R"("message":"Device Entry Error : D\t000f\tSCSI controller, lower-case ID"})",
           R"({"file":"QUARVEL.TXT","size":1365,"entries":{"vendor":4,"device":12,"oem":5,)"
           R"("subsystem":7,"revision":6,"xcode":3},"checked":37,"comments":4,"blanks":3,)"
           R"("unknown":2,"diagnostics":14,"complete":true})",
       }) {
    EXPECT_NE(json.find(std::string(line) + "\n"), std::string::npos) << line;
  }

  const std::string github = Check(sample, "QUARVEL.TXT", {.form = reference::Form::Github}).report;
  const std::string github_head =
      "::error file=QUARVEL.TXT,line=16,col=3,title=zavtok::SUBSYS 4091 (OEM 0E11 Device 0046, "
      "Vendor 0E11) duplicated\n"
      "::notice file=QUARVEL.TXT,line=15,col=3,title=zavtok::the same ID as line 16\n";
  EXPECT_EQ(github.substr(0, github_head.size()), github_head);
}

// The manual's file with Unix line ends and a byte order mark, in the gcc form. The manual puts
// the line feeds' note at column 1; here it points at the first LF, the 15th byte, unless
// kNotesPointAtTheirByte says otherwise.
TEST(ReferenceCheckerTest, GccFormOfAFileWithUnixLineEnds) {
  const std::string database = "\xEF\xBB\xBFV\t1000\tAcme\nD\t0001\tWidget\nD\t0002\tGadget\n";
  EXPECT_EQ(
      Check(database, "unix.txt", {.form = reference::Form::Gcc, .new_notes = false}).report,
      "unix.txt:1:1: error: Unknown line   : "
      "\\xEF\\xBB\\xBFV\\t1000\\tAcme\\x0AD\\t0001\\tWidget\\x0AD\\t0002\\tGadget\\x0A\n"
      "unix.txt:1:1: warning: unix.txt begins with a UTF-8 byte order mark\n"
      "unix.txt:1:" +
          std::string(reference::kNotesPointAtTheirByte ? "15" : "1") +
          ": warning: 3 line feeds without a carriage return: this format ends lines with CR LF, "
          "so those lines ran together (unix2dos converts the file); the first is in line 1\n"
          "unix.txt:1:1: warning: unix.txt holds no entry line\n");
}

// A line holds UTF-8 text when a well-formed sequence of two to four bytes stands in it: a lead
// byte C2 to F4 and its continuation bytes 80 to BF, no overlong form, no surrogate, nothing past
// U+10FFFF. The note points at the first such lead byte.
TEST(ReferenceCheckerTest, Utf8TextNoteFindsWellFormedSequences) {
  const std::pair<std::string, int> cases[] = {
      {"caf\xC3\xA9", 3},
      {"\xC2\x80", 0},
      {"\xDF\xBF", 0},
      {"\xE0\xA0\x80", 0},
      {"\xED\x9F\xBF", 0},
      {"\xEE\x80\x80", 0},
      {"\xEF\xBF\xBD", 0},  // U+FFFD, where an editor could not read a byte
      {"\xF0\x90\x80\x80", 0},
      {"\xF4\x8F\xBF\xBF", 0},
      {"\xC3\xC3\xA9", 1},
      {"\xF0\x9F\x98\xC3\xA9", 3},
      {"\xC9\xCD\xBB", 1},  // box drawing in code page 437 that is also a character
      {"\xC0\x80", -1},
      {"\xC1\xBF", -1},
      {"\xE0\x9F\xBF", -1},
      {"\xED\xA0\x80", -1},
      {"\xF0\x8F\xBF\xBF", -1},
      {"\xF4\x90\x80\x80", -1},
      {"\xF5\x80\x80\x80", -1},
      {"\x80\xBF", -1},
      {"\xFF\xFE", -1},
      {"\xE9t\xE9 \x82\x8A", -1},
      {"\xC3", -1},
      {"\xE2\x82", -1},
      {"\xF0\x9F\x98", -1},
  };
  for (const auto& [bytes, at] : cases) {
    const std::string gcc = Check(DosLines({"V\t0001\tv", "; " + bytes}), "DB",
                                  {.form = reference::Form::Gcc, .new_notes = true})
                                .report;
    const std::string expected =
        at < 0 ? ""
               : "DB:2:" + std::to_string(3 + at) +
                     ": warning: 1 line holds UTF-8 text, but this format is code page 437 "
                     "(iconv -f UTF-8 -t CP437 converts it): line 2\n";
    EXPECT_EQ(gcc, expected) << bytes;
  }
  // Lines are counted, not sequences; the part of a long line past the 255th byte counts, what
  // follows a Ctrl-Z not; the json form gives the count.
  const std::string database =
      DosLines({"V\t0001\tv", "; a", "; \xC3\xA9 \xC3\xA9", ";\xE2\x82\xAC",
                ";" + std::string(300, 'x') + "\xC3\xA9"}) +
      "\x1A; \xC3\xA9\r\n";
  EXPECT_EQ(Check(database, "DB", {.form = reference::Form::Gcc, .new_notes = true}).report,
            "DB:3:3: warning: 3 lines hold UTF-8 text, but this format is code page 437 (iconv "
            "-f UTF-8 -t CP437 converts them); the first is line 3\n"
            "DB:5:256: warning: 1 line longer than 255 bytes was cut: line 5\n"
            "DB:6:1: warning: a Ctrl-Z at line 6 ends the text; the 6 bytes after it were not "
            "checked\n");
  EXPECT_NE(Check(database, "DB", {.form = reference::Form::Json, .new_notes = true})
                .report.find(R"({"file":"DB","line":3,"column":3,"note":"3 lines hold UTF-8 )"
                             R"(text, but this format is code page 437 (iconv -f UTF-8 -t CP437 )"
                             R"(converts them); the first is line 3","count":3})"),
            std::string::npos);
  EXPECT_EQ(
      Check(database, "DB", {.form = reference::Form::Gcc, .new_notes = false}).report.substr(0, 8),
      "DB:5:256");
}

// A line ends with a CR alone when no LF follows its CR: the CR CR LF of a file converted twice,
// a CR at the end of the text, a CR before a Ctrl-Z. The note points at the first such CR.
TEST(ReferenceCheckerTest, LoneCrNoteCountsEveryCrThatNoLfFollows) {
  const std::string entry = "V\t0001\tv\r\n";
  const std::string one =
      ": warning: 1 line ends with a CR alone, not CR LF (a file converted to "
      "DOS line ends twice has CR CR LF): line ";
  const std::pair<std::string, std::string> cases[] = {
      {entry + "; a\r\r\n", "DB:2:4" + one + "2\n"},
      {entry + "; a\r\n", ""},
      {entry + "; a\r", "DB:2:4" + one + "2\n"},
      {entry + "\r", "DB:2:1" + one + "2\n"},
      {entry + "; a\r\x1A\n", "DB:2:4" + one +
                                  "2\nDB:3:1: warning: a Ctrl-Z at line 3 ends the text; the byte "
                                  "after it was not checked\n"},
      {entry + ";" + std::string(300, 'x') + "\r;b\r\n",
       "DB:2:302" + one + "2\nDB:2:256: warning: 1 line longer than 255 bytes was cut: line 2\n"},
      {"V\t0001\tv\r\r\nD\t0001\td\r\r\n",
       "DB:1:9: warning: 2 lines end with a CR alone, not CR LF (a file converted to DOS line "
       "ends twice has CR CR LF); the first is line 1\n"},
  };
  for (const auto& [database, gcc] : cases) {
    EXPECT_EQ(Check(database, "DB", {.form = reference::Form::Gcc, .new_notes = true}).report, gcc)
        << database;
  }
  EXPECT_NE(Check("V\t0001\tv\r\r\nD\t0001\td\r\r\n", "DB",
                  {.form = reference::Form::Json, .new_notes = true})
                .report.find(R"("line":1,"column":9,"note":"2 lines end with a CR alone, not CR )"
                             R"(LF (a file converted to DOS line ends twice has CR CR LF); the )"
                             R"(first is line 1","count":2})"),
            std::string::npos);
}

// Every kind of note at once, in the order they are written; without the option, the notes on
// UTF-8 text and lone CRs are not drawn.
TEST(ReferenceCheckerTest, NotesOfEveryKindStandInTheirOrder) {
  const std::string database =
      "\xEF\xBB\xBF; BOM\r\r\nA\nB\xC3\xA9\r\n;" + std::string(300, 'x') + "\r\n\x1Arest";
  const std::string lf =
      "zavtok: note: 1 line feed without a carriage return: this format ends "
      "lines with CR LF, so those lines ran together (unix2dos converts the "
      "file); it is in line 3\n";
  const std::string rest =
      "zavtok: note: 1 line longer than 255 bytes was cut: line 4\n"
      "zavtok: note: a Ctrl-Z at line 5 ends the text; the 4 bytes after it were not checked\n"
      "zavtok: note: NAME holds no entry line\n";
  EXPECT_EQ(Check(database, "NAME", {.new_notes = true}).notes,
            "zavtok: note: NAME begins with a UTF-8 byte order mark\n" + lf +
                "zavtok: note: 1 line ends with a CR alone, not CR LF (a file converted to DOS "
                "line ends twice has CR CR LF): line 1\n"
                "zavtok: note: 1 line holds UTF-8 text, but this format is code page 437 (iconv -f "
                "UTF-8 -t CP437 converts it): line 3\n" +
                rest);
  EXPECT_EQ(Check(database, "NAME", {.new_notes = false}).notes,
            "zavtok: note: NAME begins with a UTF-8 byte order mark\n" + lf + rest);
  const std::string sarif =
      Check(database, "NAME", {.form = reference::Form::Sarif, .new_notes = true}).report;
  EXPECT_NE(sarif.find(R"({"ruleId":"lone-carriage-return","ruleIndex":6,"level":"warning",)"),
            std::string::npos);
  EXPECT_NE(sarif.find(R"("region":{"startLine":1,"startColumn":9,"endLine":1,"endColumn":10}}}],)"
                       R"("partialFingerprints":{"zavtok/v1":"lone-carriage-return:1"}})"),
            std::string::npos);
  // The byte order mark is no UTF-8 text of its own, with a line end after it or none.
  for (const std::string& marked :
       {std::string("\xEF\xBB\xBF; BOM\r\n"), std::string("\xEF\xBB\xBF")}) {
    EXPECT_EQ(Check(marked, "NAME", {.new_notes = true}).notes,
              "zavtok: note: NAME begins with a UTF-8 byte order mark\n"
              "zavtok: note: NAME holds no entry line\n");
  }
}

// Each byte above 127 is the character code page 437 shows, as the C library's own table of that
// code page has it.
TEST(ReferenceCheckerTest, CodePage437AgreesWithTheCLibrary) {
  const iconv_t converter = iconv_open("UTF-32LE", "IBM437");
  if (converter == reinterpret_cast<iconv_t>(-1)) GTEST_SKIP() << "iconv has no IBM437 here";
  for (int byte = 0; byte < 256; ++byte) {
    char in[1] = {static_cast<char>(byte)};
    unsigned char out[4] = {};
    char* in_at = in;
    char* out_at = reinterpret_cast<char*>(out);
    size_t in_left = 1;
    size_t out_left = 4;
    ASSERT_NE(iconv(converter, &in_at, &in_left, &out_at, &out_left), static_cast<size_t>(-1));
    const uint32_t code = out[0] | out[1] << 8 | out[2] << 16 | static_cast<uint32_t>(out[3]) << 24;
    // Below 32 the C library gives the control characters, which is what a JSON string escapes.
    EXPECT_EQ(reference::CodePage437(static_cast<unsigned char>(byte)), code) << byte;
  }
  iconv_close(converter);
}

// With --strict the status tells whether the run drew anything: any diagnostic or any note, in
// every form; without it the status is 0 whatever the database holds.
TEST(ReferenceCheckerTest, StrictStatusIsThreeOnAnyDiagnosticOrNote) {
  const std::pair<std::string, int> cases[] = {
      {DosLines({"V\t0001\tv", "; c", ""}), 0},
      {DosLines({"V\t0001\tv", "V\t0001\tv"}), 3},
      {DosLines({"V\t0001\tv", "Q"}), 3},
      {"V\t0001\tv\n", 3},
      {"", 3},
      {DosLines({";only a comment"}), 3},
      {DosLines({"V\t0001\tv"}) + "\x1A", 0},
      {DosLines({"V\t0001\tv"}) + "\x1A\r\n", 3},
      {"\xEF\xBB\xBF\r\n" + DosLines({"V\t0001\tv"}), 3},
      {DosLines({"V\t0001\tv", std::string(256, 'x')}), 3},
  };
  for (const auto& [database, strict_status] : cases) {
    for (const reference::Form form :
         {reference::Form::Report, reference::Form::Gcc, reference::Form::Json,
          reference::Form::Github, reference::Form::Sarif}) {
      const int form_number = static_cast<int>(form);
      EXPECT_EQ(Check(database, "DB", {.form = form, .strict = true}).status, strict_status)
          << database.substr(0, 20) << " form " << form_number;
      EXPECT_EQ(Check(database, "DB", {.form = form}).status, 0) << form_number;
    }
  }
}

// Every line of the json form is one object to a strict parser, whatever the database holds:
// here every entry case and every byte in a line of its own.
TEST(ReferenceCheckerTest, JsonFormParsesLineByLine) {
  std::vector<std::string> databases;
  for (const EntryCase& c : kEntryCases) {
    std::string database;
    for (const std::string& line : c.lines) database += line + "\r\n";
    databases.push_back(database);
  }
  std::string every_byte;
  for (int byte = 0; byte < 256; ++byte) {
    every_byte += "Q" + std::string(1, static_cast<char>(byte)) + "\r\nV\t" +
                  std::string(1, static_cast<char>(byte)) + "\r\n";
  }
  databases.push_back(every_byte);
  for (const std::string& database : databases) {
    const std::string json =
        Check(database, "n\xE9\xC3\xA9", {.form = reference::Form::Json}).report;
    ASSERT_EQ(json.back(), '\n');
    size_t start = 0;
    while (start < json.size()) {
      const size_t end = json.find('\n', start);
      const std::string_view line(json.data() + start, end - start);
      json::Type type;
      EXPECT_EQ(json::Parse(line, &type), "") << line;
      EXPECT_EQ(type, json::Type::Object) << line;
      for (const char c : line) EXPECT_TRUE(c >= 32 && c <= 126) << line;
      start = end + 1;
    }
  }
}

TEST(ReferenceCheckerTest, KilobyteTextFollowsTheTable) {
  for (const KilobyteCase& c : kKilobyteCases) {
    EXPECT_EQ(reference::KilobyteText(c.bytes), c.expected) << c.bytes;
  }
  EXPECT_EQ(reference::DecimalText(0), "0");
  EXPECT_EQ(reference::DecimalText(-2147483648LL), "-2147483648");
  EXPECT_EQ(reference::DecimalText(INT64_MIN), "-9223372036854775808");
}

// Two statements of one rounding: every size up to 3,000,000 bytes, then a sweep to 2^62.
TEST(ReferenceCheckerTest, KilobyteTextAgreesWithTheProgramsAtEverySize) {
  for (int64_t size = 0; size < 3'000'000; ++size) {
    ASSERT_EQ(reference::KilobyteText(size), KilobyteText(size).View()) << size;
  }
  for (int64_t size = 3'000'000; size < (int64_t{1} << 62); size = size / 16 * 17 + 1) {
    for (int64_t near : {size - 256, size, size + 256}) {
      ASSERT_EQ(reference::KilobyteText(near), KilobyteText(near).View()) << near;
    }
  }
}

// The comparison the fuzzer makes names the first line that differs, in the report or in the
// notes, and finds nothing where both agree.
TEST(ReferenceCheckerTest, DifferenceFromReferenceNamesTheFirstLineThatDiffers) {
  const reference::Result expected =
      Check(DosLines({"V\t0002\tv", "V\t0001 " + std::string(60, 'x'), "A\nB"}), "QUARVEL.TXT",
            {.line_numbers = true});
  ASSERT_NE(expected.notes, "");
  EXPECT_EQ(DifferenceFromReference(expected, expected.report, expected.notes, 0), "");

  std::string dropped = expected.report;
  dropped.erase(dropped.find("x\r\n"), 1);  // the echo one byte short
  const std::string echo = "QUARVEL.TXT:2: Vendor Entry Error : V\\x090001 ";
  EXPECT_EQ(DifferenceFromReference(expected, dropped, expected.notes, 0),
            "the report differs from the reference's: line 5 is \"" + echo + std::string(44, 'x') +
                "\\x0D\\x0A\", the reference has \"" + echo + std::string(45, 'x') +
                "\\x0D\\x0A\"");
  EXPECT_NE(DifferenceFromReference(expected, expected.report + "\r\n", expected.notes, 0), "");
  EXPECT_NE(DifferenceFromReference(expected, expected.report.substr(1), expected.notes, 0), "");
  EXPECT_EQ(DifferenceFromReference(expected, expected.report, "", 0),
            "standard error differs from the reference's notes: line 1 is \"\", the reference "
            "has \"QUARVEL.TXT:3: note: 1 line feed without a carriage return: this format ends "
            "lines with CR LF, so those lines ran together (unix2dos converts the file); it is in "
            "line 3\\x0A\"");
  reference::Result strict = expected;
  strict.status = 3;
  EXPECT_EQ(DifferenceFromReference(strict, expected.report, expected.notes, 0),
            "status 0, the reference's is 3");
}

// The shape the fuzzer asks of every json output, and the first line that breaks it.
TEST(ReferenceCheckerTest, CheckJsonLinesNamesTheFirstLineThatDoesNotParse) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"{}\n{\"a\":[1,\"\\u00e9\"]}\n", ""},
      {"{}\n{\"a\":1}", "the json form's output does not end with a line end"},
      {"{}\n\n", "the json form's line 2 \"\" does not parse: a digit expected at byte 0"},
      {"{}\r\n{}\n",
       "the json form's line 1 \"{}\\x0D\" does not parse: a byte outside printable ASCII"},
      {"[]\n", "the json form's line 1 \"[]\" does not parse: not an object"},
      {"{\"a\":\"\xC3\xA9\"}\n",
       "the json form's line 1 \"{\\x22a\\x22:\\x22\\xC3\\xA9\\x22}\" does not parse: a byte "
       "outside printable ASCII"},
      {"{} {}\n",
       "the json form's line 1 \"{} {}\" does not parse: data after the value at byte 3"},
  };
  for (const auto& [output, fault] : cases) EXPECT_EQ(CheckJsonLines(output), fault) << output;
}

// The rules GitHub reads a workflow command by, and the first line that breaks them.
TEST(ReferenceCheckerTest, CheckGithubLinesNamesTheFirstCommandGithubMisreads) {
  const std::string good = "::error file=a%3Ab%2C%25,line=2,col=3,title=zavtok::x%25 \"y\" :,\n";
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {good + "::notice file=a,line=1,col=3,title=zavtok::the same ID as line 2\n"
              "::warning file=a,line=1,col=256,title=zavtok::\n",
       ""},
      {good.substr(0, good.size() - 1), "the github form's output has no last LF"},
      {"::debug file=a,line=1,col=1,title=zavtok::x\n",
       "the github form's line 1 \"::debug file=a,line=1,col=1,title=zavtok::x\" is no command"},
      {good + "::error file=a:b,line=1,col=1,title=zavtok::x\n",
       "the github form's line 2 \"::error file=a:b,line=1,col=1,title=zavtok::x\" has a file "
       "value GitHub does not read back"},
      {"::error file=a%0A,line=1,col=1,title=zavtok::x\n",
       "the github form's line 1 \"::error file=a%0A,line=1,col=1,title=zavtok::x\" has a file "
       "value GitHub does not read back"},
      {"::error file=a,line=,col=1,title=zavtok::x\n",
       "the github form's line 1 \"::error file=a,line=,col=1,title=zavtok::x\" has no column"},
      {"::error file=a,line=1,col=1,title=other::x\n",
       "the github form's line 1 \"::error file=a,line=1,col=1,title=other::x\" has no title"},
      {"::error file=a,line=1,col=1,title=zavtok::100%\n",
       "the github form's line 1 \"::error file=a,line=1,col=1,title=zavtok::100%\" has a message "
       "GitHub does not read back"},
      {"::error file=a,line=1,col=1,title=zavtok::x\ry\n",
       "the github form's line 1 \"::error file=a,line=1,col=1,title=zavtok::x\\x0Dy\" has a "
       "message GitHub does not read back"},
  };
  for (const auto& [output, fault] : cases) EXPECT_EQ(CheckGithubLines(output), fault) << output;
}

// The sarif comparison: the reference's own log passes; a result that names no rule of the log,
// or names it at the wrong place, fails whatever the reference says; the rules' words may differ,
// the rest not, and the order of members does not matter.
TEST(ReferenceCheckerTest, CompareSarifHoldsTheLogToTheReferenceAfterParsing) {
  const std::string log =
      Check(DosLines({"V\t0002\tv", "V\t0001\tv"}), "DB", {.form = reference::Form::Sarif}).report;
  const auto replaced = [&log](std::string_view from, std::string_view to) {
    std::string changed = log;
    const size_t at = changed.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return changed.replace(at, from.size(), to);
  };
  EXPECT_EQ(CompareSarif(log, log), "");
  EXPECT_EQ(
      CompareSarif(replaced("An ID is below the last ID of its level", "Lower than before"), log),
      "");
  EXPECT_EQ(CompareSarif(replaced(R"({"ruleId":"order","ruleIndex":1,)",
                                  R"({"ruleIndex":1,"ruleId":"order",)"),
                         log),
            "");
  EXPECT_EQ(CompareSarif(replaced(R"("ruleIndex":1,)", R"("ruleIndex":2,)"), log).substr(0, 19),
            "the sarif result 0 ");
  EXPECT_NE(CompareSarif(replaced(R"("ruleIndex":1,)", R"("ruleIndex":2,)"), log)
                .find(" gives its rule's place wrong"),
            std::string::npos);
  EXPECT_NE(CompareSarif(replaced(R"({"id":"order",)", R"({"id":"ordering",)"), log)
                .find(" names no rule of the log"),
            std::string::npos);
  EXPECT_EQ(CompareSarif(replaced(R"("startLine":1,)", R"("startLine":2,)"), log),
            "the sarif log differs from the reference's: another value at "
            "runs[0].results[0].relatedLocations[0].physicalLocation.region.startLine: 2, not 1");
  EXPECT_EQ(CompareSarif(
                replaced(R"("executionSuccessful":true)", R"("executionSuccessful":false)"), log),
            "the sarif log differs from the reference's: a literal at "
            "runs[0].invocations[0].executionSuccessful: false, not true");
  EXPECT_EQ(CompareSarif(log.substr(0, log.size() - 1), log),
            "the sarif log does not end at its brace");
  EXPECT_EQ(CompareSarif(replaced("DB", "D\xC3\xA9"), log),
            "the sarif log holds a byte outside printable ASCII");
  EXPECT_EQ(
      CompareSarif(replaced(R"("version":"2.1.0",)", R"("version":"2.1.0")"), log).substr(0, 28),
      "the sarif log does not parse");
}

}  // namespace
}  // namespace zavtok
