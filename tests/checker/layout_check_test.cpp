// The layout rule as callers ask it: where a line first departs, how far what is wrong reaches, the
// reason in words and the one safe fix, for every kind of departure; and, over every line one byte
// away from a good one, that the rule's two statements agree and that every fix mends.
#include "checker/layout_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "checker/entry_layout.h"

namespace zavtok {
namespace {

// A faulty entry line, its kind by its first byte, and what the rule says of it.
struct LayoutCase {
  std::string line;
  Departure what;
  int64_t column;
  int64_t end_column;
  std::string reason;
  // The fix: its column, end column and text; no text for none.
  struct {
    int64_t column;
    int64_t end;
    std::string text;
  } fix;
};

const LayoutCase kCases[] = {
    {"V",
     Departure::EndsShort,
     2,
     3,
     "the line ends at byte 1: a Vendor entry needs a TAB after its letter",
     {}},
    {"V 0001\tv", Departure::NoTabAfterKind, 2, 3, "byte 2 is a blank, not a TAB", {2, 3, "\t"}},
    {"Vx0001\tv", Departure::NoTabAfterKind, 2, 3, "byte 2 is 'x', not a TAB", {}},
    {"V\x01"
     "0001\tv",
     Departure::NoTabAfterKind,
     2,
     3,
     "byte 2 is the byte 0x01, not a TAB",
     {}},
    {"V 0001", Departure::NoTabAfterKind, 2, 3, "byte 2 is a blank, not a TAB", {}},
    {"V\t",
     Departure::EndsShort,
     3,
     4,
     "the line ends at byte 2: a Vendor entry needs its 4-digit ID after its first TAB",
     {}},
    {"V\t00",
     Departure::EndsShort,
     5,
     6,
     "the line ends at byte 4: a Vendor ID is 4 hexadecimal digits",
     {}},
    {"V\t0001",
     Departure::EndsShort,
     7,
     8,
     "the line ends at byte 6: a Vendor entry needs a TAB after its ID",
     {}},
    {"D\t0046\t",
     Departure::EndsShort,
     8,
     9,
     "the line ends at byte 7: a Device entry needs a name after its second TAB",
     {}},
    {"D\t000f\tSCSI controller",
     Departure::IdDigit,
     6,
     7,
     "the ID holds 'f' at byte 6: IDs are upper-case hexadecimal digits",
     {6, 7, "F"}},
    {"D\t0a1f\tx",
     Departure::IdDigit,
     4,
     7,
     "the ID holds 'a' at byte 4: IDs are upper-case hexadecimal digits",
     {4, 7, "A1F"}},
    {"O\t0G00\tx",
     Departure::IdDigit,
     4,
     7,
     "the ID holds 'G' at byte 4: IDs are upper-case hexadecimal digits",
     {}},
    {"O\t0g0a\tx",
     Departure::IdDigit,
     4,
     7,
     "the ID holds 'g' at byte 4: IDs are upper-case hexadecimal digits",
     {}},
    {"S\t0 01\tx",
     Departure::IdDigit,
     4,
     7,
     "the ID holds a blank at byte 4: IDs are upper-case hexadecimal digits",
     {}},
    {"D\t00\xE9"
     "1\tx",
     Departure::IdDigit,
     5,
     7,
     "the ID holds the byte 0xE9 at byte 5: IDs are upper-case hexadecimal digits",
     {}},
    {"V\t12\tname",
     Departure::IdDigit,
     5,
     7,
     "the ID holds a TAB at byte 5: a Vendor ID is 4 hexadecimal digits",
     {}},
    {"V\t1a",
     Departure::IdDigit,
     4,
     5,
     "the ID holds 'a' at byte 4: IDs are upper-case hexadecimal digits",
     {}},
    {"V\t0001 v",
     Departure::NoTabAfterId,
     7,
     8,
     "the byte after the ID, 7, is a blank, not a TAB",
     {7, 8, "\t"}},
    {"V\t00012\tv",
     Departure::NoTabAfterId,
     7,
     8,
     "the byte after the ID, 7, is '2', not a TAB: a Vendor ID is 4 digits",
     {}},
    {"V\t0001xv", Departure::NoTabAfterId, 7, 8, "the byte after the ID, 7, is 'x', not a TAB", {}},
    {"R\t0a\tx",
     Departure::IdDigit,
     4,
     5,
     "the ID holds 'a' at byte 4: IDs are upper-case hexadecimal digits",
     {4, 5, "A"}},
    {"R\t01",
     Departure::EndsShort,
     5,
     6,
     "the line ends at byte 4: a Revision entry needs a TAB after its ID",
     {}},
    {"R\t01x", Departure::NoTabAfterId, 5, 6, "the byte after the ID, 5, is 'x', not a TAB", {}},
    {"X\t0000cd34\tcode",
     Departure::IdDigit,
     7,
     11,
     "the code holds 'c' at byte 7: codes are upper-case hexadecimal digits",
     {7, 9, "CD"}},
    {"X\t0000ABC\tx",
     Departure::IdDigit,
     10,
     11,
     "the code holds a TAB at byte 10: an X code is 8 hexadecimal digits",
     {}},
    {"X\t0000ABCD x",
     Departure::NoTabAfterId,
     11,
     12,
     "the byte after the code, 11, is a blank, not a TAB",
     {11, 12, "\t"}},
    {"X\t0000ABCD",
     Departure::EndsShort,
     11,
     12,
     "the line ends at byte 10: an X entry needs a TAB after its code",
     {}},
    // Several mends in one fix, from the first mended byte to the last.
    {"S 0a0b x",
     Departure::NoTabAfterKind,
     2,
     3,
     "byte 2 is a blank, not a TAB",
     {2, 8, "\t0A0B\t"}},
    {"V\t0a01 v",
     Departure::IdDigit,
     4,
     7,
     "the ID holds 'a' at byte 4: IDs are upper-case hexadecimal digits",
     {4, 8, "A01\t"}},
    // A mend that leaves a fault is no fix.
    {"V 0a0g\tv", Departure::NoTabAfterKind, 2, 3, "byte 2 is a blank, not a TAB", {}},
    {"V  0001\tv", Departure::NoTabAfterKind, 2, 3, "byte 2 is a blank, not a TAB", {}},
};

TEST(LayoutCheckTest, EachDepartureHasItsColumnExtentReasonAndFix) {
  for (const LayoutCase& c : kCases) {
    SCOPED_TRACE(c.line);
    const EntryKind kind = ClassifyLine(c.line);
    EXPECT_FALSE(KeepsLayout(kind, c.line));
    const LayoutDeparture departure = FirstDeparture(kind, c.line);
    EXPECT_EQ(departure.what, c.what);
    EXPECT_EQ(departure.column, c.column);
    const Diagnostic diagnostic = {1, Finding::Layout, kind, c.line, nullptr, departure.column, 0};
    EXPECT_EQ(EndColumnOf(diagnostic), c.end_column);
    EXPECT_EQ(LayoutReason(kind, c.line).View(), c.reason);
    LayoutFix fix;
    ASSERT_EQ(FindLayoutFix(kind, c.line, &fix), !c.fix.text.empty());
    if (c.fix.text.empty()) continue;
    EXPECT_EQ(fix.column, c.fix.column);
    EXPECT_EQ(fix.end_column, c.fix.end);
    EXPECT_EQ(fix.Text(), c.fix.text);
  }
}

// A hexadecimal digit of either case where the TAB after the ID belongs says that the ID is too
// long; the bytes beside each range of digits do not.
TEST(LayoutCheckTest, ADigitAfterTheIdSaysTheIdIsTooLong) {
  for (const char digit : {'0', '9', 'A', 'F', 'a', 'f'}) {
    const std::string line = std::string("V\t0001") + digit + "\tv";
    EXPECT_EQ(LayoutReason(EntryKind::Vendor, line).View(),
              std::string("the byte after the ID, 7, is '") + digit +
                  "', not a TAB: a Vendor ID is 4 digits");
  }
  for (const char other : {'/', ':', '@', 'G', '`', 'g'}) {
    const std::string line = std::string("V\t0001") + other + "\tv";
    EXPECT_EQ(LayoutReason(EntryKind::Vendor, line).View(),
              std::string("the byte after the ID, 7, is '") + other + "', not a TAB");
  }
}

// The extent of the other findings: an order or duplicate fault's ID field, the whole of a line of
// no known kind; never empty.
TEST(LayoutCheckTest, OrderAndUnknownFindingsReachOverTheirFieldAndLine) {
  const IdKey levels[kLevelCount] = {};
  struct Case {
    Finding what;
    EntryKind kind;
    std::string text;
    int64_t column;
    int64_t end_column;
  };
  const Case cases[] = {
      {Finding::OutOfOrder, EntryKind::Device, "0040", kIdColumn, 7},
      {Finding::Duplicate, EntryKind::Rev, "01", kIdColumn, 5},
      {Finding::Duplicate, EntryKind::Vendor, "", kIdColumn, 4},
      {Finding::Unknown, EntryKind::Unknown, "v\t0001\tlower-case kind", kLineColumn, 23},
      {Finding::Unknown, EntryKind::Unknown, " ", kLineColumn, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(EndColumnOf({1, c.what, c.kind, c.text, levels, c.column, 0}), c.end_column);
  }
}

// Every line one byte away from a good one of each kind, and every truncation of it: the rule's
// flag and its first departure agree, a reason is given exactly when the line departs, the extent
// lies past the column, and every fix gives a line that keeps the layout, changed only from a
// blank to a TAB or from a lower-case digit to its upper case.
TEST(LayoutCheckTest, OverLinesNearAGoodOneTheRuleAgreesWithItselfAndEveryFixMends) {
  const std::string good[] = {"V\t0E11\tv", "D\t0046\td", "O\t0E11\to",
                              "S\t4091\ts", "R\t0A\tr",   "X\t0000ABCD\tx"};
  const char bytes[] = {' ', '\t', 'a', 'f', 'g', 'G', '0', 'x', '\0', '\xE9'};
  std::vector<std::string> lines;
  for (const std::string& line : good) {
    for (size_t size = 1; size <= line.size(); ++size) lines.push_back(line.substr(0, size));
    for (size_t at = 1; at < line.size(); ++at) {
      for (const char byte : bytes) {
        std::string changed = line;
        changed[at] = byte;
        lines.push_back(changed);
      }
    }
  }
  for (const std::string& line : lines) {
    SCOPED_TRACE(line);
    const EntryKind kind = ClassifyLine(line);
    const LayoutDeparture departure = FirstDeparture(kind, line);
    const bool keeps = KeepsLayout(kind, line);
    EXPECT_EQ(keeps, departure.what == Departure::None);
    EXPECT_EQ(LayoutReason(kind, line).View().empty(), keeps);
    LayoutFix fix;
    const bool fixed = FindLayoutFix(kind, line, &fix);
    if (keeps) {
      EXPECT_FALSE(fixed);
      continue;
    }
    EXPECT_GT(EndColumnOf({1, Finding::Layout, kind, line, nullptr, departure.column, 0}),
              departure.column);
    if (!fixed) continue;
    ASSERT_EQ(static_cast<int64_t>(fix.length), fix.end_column - fix.column);
    std::string mended = line;
    mended.replace(static_cast<size_t>(fix.column - 1), fix.length, fix.Text());
    EXPECT_TRUE(KeepsLayout(kind, mended)) << mended;
    for (size_t at = 0; at < line.size(); ++at) {
      if (mended[at] == line[at]) continue;
      const bool tab = line[at] == ' ' && mended[at] == '\t';
      const bool upper = line[at] >= 'a' && line[at] <= 'f' && mended[at] == line[at] - 'a' + 'A';
      EXPECT_TRUE(tab || upper) << "byte " << at + 1;
    }
  }
}

}  // namespace
}  // namespace zavtok
