// The reference checker against hand-written expectations: the case tables of the reader and of
// the entry checks that the program passes too, the whole run, the line-number prefix, the notes,
// the gcc and json forms and the statuses word for word. Then the comparison the fuzzer makes
// with it.
#include "reference_checker.h"

#include <gtest/gtest.h>
#include <iconv.h>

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
    EXPECT_EQ(Check(c.database, "NAME").notes, c.notes) << c.database.substr(0, 40);
  }
}

// With -n each note names its place as a diagnostic does: the byte order mark and the want of an
// entry line are in line 1. A name is shown in a note's words as printable ASCII.
TEST(ReferenceCheckerTest, NotesWithLineNumbersNameTheirPlace) {
  const std::string database = "\xEF\xBB\xBF\r\nA\r\nB\nC\n" + std::string(256, 'x') + "\r\n" +
                               std::string(300, 'y') + "\r\n\x1Atail";
  EXPECT_EQ(Check(database, "db\t\xC3\xA9.txt", {.line_numbers = true}).notes,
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

TEST(ReferenceCheckerTest, GccFormIsOneAsciiLinePerDiagnosticAndNote) {
  const std::string expected =
      "DB:2: VENDOR 0001 out of order\n"
      "DB:3: Device Entry Error : D\\t00G1\\\\d\\xE1\n"
      "DB:4: Unknown line   : Q\"q\n"
      "DB:6: REV 01 (SUBSYS ---- OEM ---- Device 0000, Vendor 0001) duplicated\n"
      "DB:7: X Entry Error      : X\\t1\n"
      "DB:8: Unknown line   : A\\x0AB\\x0A\n"
      "DB:8: note: 2 line feeds without a carriage return: this format ends lines with CR LF, so "
      "those lines ran together (unix2dos converts the file); the first is in line 8\n"
      "DB:8: note: a Ctrl-Z at line 8 ends the text; the 3 bytes after it were not checked\n";
  for (const bool line_numbers : {false, true}) {
    const reference::Result result =
        Check(kEverySort, "DB", {.line_numbers = line_numbers, .form = reference::Form::Gcc});
    EXPECT_EQ(result.report, expected) << line_numbers;
    EXPECT_EQ(result.notes, "");
  }
  // A clean database gives nothing at all; the name is written as it is.
  EXPECT_EQ(Check(DosLines({"V\t0001\tv"}), "a b", {.form = reference::Form::Gcc}).report, "");
  EXPECT_EQ(Check("", "\xE1:x", {.form = reference::Form::Gcc}).report,
            "\xE1:x:1: note: ?:x holds no entry line\n");
  // The edges of printable ASCII in an echo.
  EXPECT_EQ(Check(DosLines({"V\t0001\tv", std::string("Q\x00\x1F \x7E\x7F\x80\xFF", 8)}), "DB",
                  {.form = reference::Form::Gcc})
                .report,
            "DB:2: Unknown line   : Q\\x00\\x1F ~\\x7F\\x80\\xFF\n");
}

TEST(ReferenceCheckerTest, JsonFormIsOneObjectPerDiagnosticAndNoteThenTheSummary) {
  const std::string file = "{\"file\":\"DB\",";
  const std::string expected =
      file +
      R"("line":2,"what":"order","kind":"vendor","field":"0001","levels":{},"text":null,)"
      R"("message":"VENDOR 0001 out of order"})"
      "\n" +
      file +
      R"("line":3,"what":"layout","kind":"device","field":"00G1","levels":null,)"
      R"("text":"D\t00G1\\d\u00df","message":"Device Entry Error : D\t00G1\\d\u00df"})"
      "\n" +
      file +
      R"("line":4,"what":"unknown","kind":"unknown","field":null,"levels":null,"text":"Q\"q",)"
      R"("message":"Unknown line   : Q\"q"})"
      "\n" +
      file +
      R"("line":6,"what":"duplicate","kind":"revision","field":"01",)"
      R"("levels":{"vendor":"0001","device":"0000","oem":null,"subsystem":null},"text":null,)"
      R"("message":"REV 01 (SUBSYS ---- OEM ---- Device 0000, Vendor 0001) duplicated"})"
      "\n" +
      file +
      R"("line":7,"what":"layout","kind":"xcode","field":"1","levels":null,"text":"X\t1",)"
      R"("message":"X Entry Error      : X\t1"})"
      "\n" +
      file +
      R"("line":8,"what":"unknown","kind":"unknown","field":null,"levels":null,)"
      R"("text":"A\nB\n","message":"Unknown line   : A\nB\n"})"
      "\n" +
      file +
      R"("line":8,"note":"2 line feeds without a carriage return: this format ends lines with )"
      R"(CR LF, so those lines ran together (unix2dos converts the file); the first is in line )"
      R"(8","count":2})"
      "\n" +
      file +
      R"("line":8,"note":"a Ctrl-Z at line 8 ends the text; the 3 bytes after it were not )"
      R"(checked","count":3})"
      "\n" +
      file +
      R"("size":65,"entries":{"vendor":2,"device":1,"oem":0,"subsystem":0,"revision":2,)"
      R"("xcode":1},"comments":0,"blanks":0,"unknown":2,"diagnostics":6,"complete":true})"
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
      R"({"file":"DB","line":5,"what":"order","kind":"subsystem","field":"0002",)"
      R"("levels":{"vendor":"0A0B","device":"0001","oem":"1111"},"text":null,)"
      R"("message":"SUBSYS 0002 (OEM 1111 Device 0001, Vendor 0A0B) out of order"})",
      R"({"file":"DB","line":6,"what":"duplicate","kind":"oem","field":"1111",)"
      R"("levels":{"vendor":"0A0B","device":"0001"},"text":null,)"
      R"("message":"OEM 1111 (Device 0001, Vendor 0A0B) duplicated"})",
      R"({"file":"DB","line":7,"what":"duplicate","kind":"device","field":"0001",)"
      R"("levels":{"vendor":"0A0B"},"text":null,"message":"DEVICE 0001, (Vendor 0A0B) duplicated"})",
      R"({"file":"DB","line":8,"what":"unknown","kind":"unknown","field":null,"levels":null,)"
      R"("text":"Z\u0001\b\f\u001f\u007f/\u000b",)"
      R"("message":"Unknown line   : Z\u0001\b\f\u001f\u007f/\u000b"})",
  };
  std::string expected;
  for (const std::string& line : lines) expected += line + "\n";
  EXPECT_EQ(json.substr(0, expected.size()), expected);
}

// A name's bytes: what is UTF-8 in it as its characters, a surrogate pair above U+FFFF, any other
// byte above 127 as code page 437 shows it, and the bytes below 128 as in any string.
TEST(ReferenceCheckerTest, JsonFormNamesTheFileInUnicode) {
  const std::pair<std::string, std::string> names[] = {
      {"QUARVEL.TXT", R"("QUARVEL.TXT")"},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", R"("caf\u00e9 \u20ac \ud83d\ude00")"},
      // A stray continuation byte, a cut sequence, an overlong form, a surrogate, past U+10FFFF.
      {"\x80\xC3 \xC0\xAF \xED\xA0\x80 \xF4\x90\x80\x80",
       R"("\u00c7\u251c \u2514\u00bb \u03c6\u00e1\u00c7 \u2320\u00c9\u00c7\u00c7")"},
      {"a\"b\\c\td\x01/", R"("a\"b\\c\td\u0001/")"},
  };
  for (const auto& [name, json] : names) {
    const std::string summary = Check("", name, {.form = reference::Form::Json}).report;
    EXPECT_EQ(summary.substr(0, 8 + json.size()), "{\"file\":" + json) << name;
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
         {reference::Form::Report, reference::Form::Gcc, reference::Form::Json}) {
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

}  // namespace
}  // namespace zavtok
