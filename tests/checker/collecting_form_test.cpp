// A form that is not in the table, run by the checker as every form is, fast path included, on a
// database held in memory: the records it keeps of every kind of finding, the same on both paths
// and at any block size, and a run that cannot keep them failing as its output would.
#include "checker/forms/collecting_form.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "checker/checker.h"
#include "checker/forms/message.h"
#include "platform/buffer_platform.h"
#include "report_text.h"

namespace zavtok {
namespace {

// What a test compares of a record: its place and extent, what it is, its wording, its reason and
// its fix.
struct Kept {
  int64_t line;
  int64_t column;
  int64_t end_column;
  std::string message;
  std::string reason;
  std::string fix;  // "COLUMN-END:TEXT", or none
  int64_t related_line = 0;

  bool operator==(const Kept&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Kept& kept) {
  return out << kept.line << ":" << kept.column << "-" << kept.end_column << " " << kept.message
             << " [" << kept.reason << "] {" << kept.fix << "} related " << kept.related_line;
}

// The wording as the report's message, or a note's text, from the record alone.
std::string MessageOf(const KeptFinding& record) {
  struct Sink {
    std::string text;
    void Add(std::string_view words) { text += words; }
    void AddData(std::string_view data) { text += data; }
    void AddNumber(int64_t n) { text += std::to_string(n); }
    void AddName() { text += "NAME"; }
  } sink;
  if (record.is_note) {
    ComposeNoteText(record.AsNote(), sink);
  } else {
    ComposeMessage(record.AsDiagnostic(), sink);
  }
  return sink.text;
}

std::vector<Kept> Compared(const KeptFindings& findings) {
  std::vector<Kept> kept;
  for (const KeptFinding& record : findings.View()) {
    std::string fix;
    if (record.has_fix) {
      fix = std::to_string(record.fix.column) + "-" + std::to_string(record.fix.end_column) + ":" +
            std::string(record.fix.Text());
    }
    kept.push_back({record.line, record.column, record.end_column, MessageOf(record),
                    std::string(record.reason.View()), fix, record.related_line});
  }
  return kept;
}

// Checks `database` as QUARVEL.TXT in memory with a collecting form; answers the status.
int Collect(const std::string& database, KeptFindings& into, CodePath path, size_t block,
            WordSource words = NewZeroedWords) {
  BufferPlatform platform(kDatabaseName, database);
  return CheckDatabasesAs<CollectingForm>(platform, {}, {},
                                          {{block, kOutputBufferSize}, path, words}, into);
}

TEST(CollectingFormTest, KeepsEveryFindingWithItsExtentReasonAndFixOnBothPaths) {
  const std::string database = DosLines({
                                   "V\t0E11\tNorthwind",
                                   "D 0046\tblank for the TAB",
                                   "D\t004f\tlower-case ID",
                                   "D\t0040\tout of order",
                                   "D\t0040\tduplicated",
                                   "O\t0G00\tnot hexadecimal",
                                   "D\t0046\t",
                                   "v\t0001\tno known kind",
                                   "R\t0a\tx",
                                   "X\t0000ABC\tx",
                               }) +
                               "D\t0050\tstray\nline feed\r\n";
  const std::vector<Kept> expected = {
      {2, 2, 3, "Device Entry Error : D 0046\tblank for the TAB", "byte 2 is a blank, not a TAB",
       "2-3:\t"},
      {3, 6, 7, "Device Entry Error : D\t004f\tlower-case ID",
       "the ID holds 'f' at byte 6: IDs are upper-case hexadecimal digits", "6-7:F"},
      {4, 3, 7, "DEVICE 0040, (Vendor 0E11) out of order", "", "", 3},
      {5, 3, 7, "DEVICE 0040, (Vendor 0E11) duplicated", "", "", 4},
      {6, 4, 7, "OEM Entry Error    : O\t0G00\tnot hexadecimal",
       "the ID holds 'G' at byte 4: IDs are upper-case hexadecimal digits", ""},
      {7, 8, 9, "Device Entry Error : D\t0046\t",
       "the line ends at byte 7: a Device entry needs a name after its second TAB", ""},
      {8, 1, 21, "Unknown line   : v\t0001\tno known kind", "", ""},
      {9, 4, 5, "Rev Entry Error    : R\t0a\tx",
       "the ID holds 'a' at byte 4: IDs are upper-case hexadecimal digits", "4-5:A"},
      {10, 10, 11, "X Entry Error      : X\t0000ABC\tx",
       "the code holds a TAB at byte 10: an X code is 8 hexadecimal digits", ""},
      {11, 13, 14,
       "1 line feed without a carriage return: this format ends lines with CR LF, so those lines "
       "ran together (unix2dos converts the file); it is in line 11",
       "", ""},
  };
  for (const CodePath path : {CodePath::Fast, CodePath::Plain}) {
    for (const size_t block : {size_t{1}, size_t{7}, kReadBlockSize}) {
      SCOPED_TRACE(std::string(path == CodePath::Fast ? "fast" : "plain") + ", block " +
                   std::to_string(block));
      KeptFindings findings;
      EXPECT_EQ(Collect(database, findings, path, block), kStatusDone);
      EXPECT_EQ(Compared(findings), expected);
      // The levels above an order fault are kept with it.
      ASSERT_GE(findings.View().size(), 3u);
      EXPECT_EQ(findings.View()[2].levels[kVendorLevel], KeyOfValue(0x0E11, 4));
      EXPECT_EQ(findings.View()[2].levels[kDeviceLevel], KeyOfValue(0x004F, 4));
    }
  }
}

// Each record names the database of the run it is of.
TEST(CollectingFormTest, EachRecordNamesItsDatabase) {
  const std::string database = DosLines({"V\t0001\tv", "Q"});
  BufferPlatform platform("db.txt", database);
  std::string name = "db.txt";
  char* files[] = {name.data(), name.data(), name.data()};
  KeptFindings findings;
  ASSERT_EQ(CheckDatabasesAs<CollectingForm>(platform, {}, files, {}, findings), kStatusDone);
  ASSERT_EQ(findings.View().size(), 3u);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(findings.View()[i].database, i);
}

// Gives no more than the reader's buffers: the first records' memory is refused.
uint64_t* OnlyLargeBlocks(size_t count) {
  return count < 4096 ? nullptr : NewZeroedWords(count);
}

TEST(CollectingFormTest, ARunThatCannotKeepAFindingFailsAsItsOutput) {
  KeptFindings findings(OnlyLargeBlocks);
  EXPECT_EQ(Collect(DosLines({"Q"}), findings, CodePath::Fast, kReadBlockSize, OnlyLargeBlocks),
            kStatusIoFailure);
  EXPECT_TRUE(findings.View().empty());
}

// The records grow past their first room, in order, and Clear forgets them for the next run.
TEST(CollectingFormTest, RecordsGrowInOrderAndAreForgottenByClear) {
  std::vector<std::string> lines;
  for (int i = 0; i < 300; ++i) lines.push_back("Q" + std::to_string(i));
  std::string database = DosLines({"V\t0001\tv"});
  for (const std::string& line : lines) database += line + "\r\n";
  KeptFindings findings;
  EXPECT_EQ(Collect(database, findings, CodePath::Fast, kReadBlockSize), kStatusDone);
  ASSERT_EQ(findings.View().size(), lines.size());
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(findings.View()[i].line, static_cast<int64_t>(i) + 2);
    EXPECT_EQ(MessageOf(findings.View()[i]), "Unknown line   : " + lines[i]);
  }
  findings.Clear();
  EXPECT_EQ(Collect(DosLines({"V\t0001\tv"}), findings, CodePath::Fast, kReadBlockSize),
            kStatusDone);
  EXPECT_TRUE(findings.View().empty());
}

}  // namespace
}  // namespace zavtok
