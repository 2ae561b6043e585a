// The reference checker against hand-written expectations: the case tables of the reader and of
// the entry checks that the program passes too, the whole run, the line-number prefix and the
// notes word for word. Then the comparison the fuzzer makes with it.
#include "reference_checker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "checker/entry_cases.h"
#include "checker/kilobyte_cases.h"
#include "checker/number_text.h"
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
  const std::string lf_tail =
      ": this format ends lines with CR LF, so those lines ran together (unix2dos converts the "
      "file)\n";
  struct Case {
    std::string database;
    std::string notes;
  };
  const std::string long_line = std::string(256, 'x') + "\r\n";
  const Case cases[] = {
      {"A\r\nB\r\n\r\n", ""},
      {"\xEF\xBB\xBFV\t0001\tv\r\n", "zavtok: note: NAME begins with a UTF-8 byte order mark\n"},
      {"\xEF\xBB", ""},
      {"A\nB\r\n", "zavtok: note: 1 line feed without a carriage return" + lf_tail},
      {"\nA\r\n\nB\n\x1A\n", "zavtok: note: 3 line feeds without a carriage return" + lf_tail},
      // An LF in the part of a long line that is cut counts too; one after a CR never does.
      {std::string(300, 'x') + "\n\r\n",
       "zavtok: note: 1 line feed without a carriage return" + lf_tail +
           "zavtok: note: 1 line longer than 255 bytes was cut: line 1\n"},
      {std::string(255, 'x') + "\r\n" + std::string(255, 'y'), ""},
      {"A\r\n" + long_line + "B\r" + long_line + std::string(400, 'z'),
       "zavtok: note: 3 lines longer than 255 bytes were cut; the first is line 2\n"},
      // Nothing after a Ctrl-Z is text: the cut line before it counts, the one after it not.
      {std::string(256, 'x') + "\x1A" + long_line + "\n",
       "zavtok: note: 1 line longer than 255 bytes was cut: line 1\n"},
      {"\xEF\xBB\xBF\n" + long_line,
       "zavtok: note: NAME begins with a UTF-8 byte order mark\n"
       "zavtok: note: 1 line feed without a carriage return" +
           lf_tail + "zavtok: note: 1 line longer than 255 bytes was cut: line 1\n"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Check(c.database, "NAME").notes, c.notes) << c.database.substr(0, 40);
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
  EXPECT_EQ(DifferenceFromReference(expected, expected.report, expected.notes), "");

  std::string dropped = expected.report;
  dropped.erase(dropped.find("x\r\n"), 1);  // the echo one byte short
  const std::string echo = "QUARVEL.TXT:2: Vendor Entry Error : V\\x090001 ";
  EXPECT_EQ(DifferenceFromReference(expected, dropped, expected.notes),
            "the report differs from the reference's: line 5 is \"" + echo + std::string(44, 'x') +
                "\\x0D\\x0A\", the reference has \"" + echo + std::string(45, 'x') +
                "\\x0D\\x0A\"");
  EXPECT_NE(DifferenceFromReference(expected, expected.report + "\r\n", expected.notes), "");
  EXPECT_NE(DifferenceFromReference(expected, expected.report.substr(1), expected.notes), "");
  EXPECT_EQ(DifferenceFromReference(expected, expected.report, ""),
            "standard error differs from the reference's notes: line 1 is \"\", the reference "
            "has \"zavtok: note: 1 line feed without a carriage return: this format ends lines "
            "with CR LF, so those lines ran together (unix2dos converts the file)\\x0A\"");
}

}  // namespace
}  // namespace zavtok
