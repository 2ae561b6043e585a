#include "textio/line_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "platform/memory_platform.h"
#include "textio/console_channel.h"
#include "textio/dos_text_cases.h"

namespace zavtok {
namespace {}  // namespace

// Every field of the notes, so that a failure shows which differs.
void PrintTo(const TextNotes& n, std::ostream* out) {
  *out << "{bom " << n.byte_order_mark << ", stray LF " << n.stray_line_feeds << " first "
       << n.first_stray_line << ":" << n.first_stray_column << ", lone CR "
       << n.lone_carriage_returns << " first " << n.first_lone_cr_line << ":"
       << n.first_lone_cr_column << ", UTF-8 lines " << n.utf8_lines << " first "
       << n.first_utf8_line << ":" << n.first_utf8_column << ", long " << n.long_lines << " first "
       << n.first_long_line << ", Ctrl-Z " << n.ctrl_z << " at " << n.ctrl_z_line << ":"
       << n.ctrl_z_column << " offset " << n.ctrl_z_offset << " after " << n.bytes_after_ctrl_z
       << "}";
}

namespace {

const size_t kBlockSizes[] = {1, 2, 3, 63, 64, 65, 127, 128, 129, 255, 256, 257, kReadBlockSize};
const CodePath kPaths[] = {CodePath::Fast, CodePath::Plain};

// How the lines of a file are taken: one by one the plain way or the fast way, or as the run
// takes them, each block's lines in one walk and the line at its end by NextLine. The last walk
// stops after every third line, as the run's stops when a line halts it.
enum class Walk { ReadLine, NextLine, BlockThenNextLine, BlockStoppingThenNextLine };
const Walk kWalks[] = {Walk::ReadLine, Walk::NextLine, Walk::BlockThenNextLine,
                       Walk::BlockStoppingThenNextLine};

const char* NameOf(Walk walk) {
  switch (walk) {
    case Walk::ReadLine:
      return "ReadLine";
    case Walk::NextLine:
      return "NextLine";
    case Walk::BlockThenNextLine:
      return "EachLineInBlock, NextLine";
    case Walk::BlockStoppingThenNextLine:
      return "EachLineInBlock stopping, NextLine";
  }
  return "";
}

// A file given as bytes, read to its end the way the run reads it: AtEnd, then the walk's calls,
// with whatever fault switches the test set on platform_.
class LineReaderTest : public ::testing::Test {
 protected:
  std::vector<std::string> ReadAll(const std::string& bytes, size_t block_size,
                                   CodePath path = CodePath::Plain) {
    return ReadAll(bytes, block_size, path == CodePath::Fast ? Walk::NextLine : Walk::ReadLine);
  }

  std::vector<std::string> ReadAll(const std::string& bytes, size_t block_size, Walk walk) {
    state_ = RunState();
    platform_.files["DB"] = bytes;
    LineReader reader(platform_, state_, block_size,
                      walk == Walk::ReadLine ? CodePath::Plain : CodePath::Fast);
    reader.Open("DB");
    std::vector<std::string> lines;
    LineText line;
    const auto in_block = [&](std::string_view taken) {
      lines.emplace_back(taken);
      EXPECT_EQ(reader.line_number(), static_cast<int64_t>(lines.size()));
      // The walk hands out only lines whose CR is in the block: the run reads it as the byte
      // after the line.
      EXPECT_EQ(taken.data()[taken.size()], '\r');
      return walk != Walk::BlockStoppingThenNextLine || lines.size() % 3 != 0;
    };
    while (!reader.AtEnd()) {
      if (walk == Walk::ReadLine) {
        reader.ReadLine(line);
        lines.emplace_back(line.View());
      } else {
        if (walk != Walk::NextLine) {
          // Every line handed on, so that each comes with its number stored.
          reader.EachLineInBlock([](std::string_view) { return false; }, in_block);
          if (reader.AtEnd()) break;
        }
        lines.emplace_back(reader.NextLine());
      }
      EXPECT_EQ(reader.line_number(), static_cast<int64_t>(lines.size()));
    }
    notes_ = reader.notes();
    reader.Close();
    return lines;
  }

  MemoryPlatform platform_;
  RunState state_;
  TextNotes notes_;
};

std::string Repeat(char byte, size_t count) {
  return std::string(count, byte);
}

// What the database is opened from, as MemoryPlatform's switches make it look.
enum class Source { File, Pipe, Terminal };

const char* NameOf(Source source) {
  return source == Source::File ? "file" : source == Source::Pipe ? "pipe" : "terminal";
}

TEST_F(LineReaderTest, DeliversDosTextLinesAtEveryBlockSize) {
  for (size_t block_size : kBlockSizes) {
    for (const DosTextCase& c : DosTextCases()) {
      // The plain way states the rule; every other way gives the same lines with the same reads
      // and the same notes.
      platform_ = MemoryPlatform();
      EXPECT_EQ(ReadAll(c.bytes, block_size, Walk::ReadLine), c.lines)
          << "block size " << block_size << ", file of " << c.bytes.size() << " bytes";
      EXPECT_FALSE(state_.Halted());
      EXPECT_EQ(platform_.open_handles, 0);
      const int plain_reads = platform_.reads;
      const TextNotes plain_notes = notes_;
      for (const Walk walk : kWalks) {
        SCOPED_TRACE(testing::Message() << NameOf(walk) << ", block size " << block_size
                                        << ", file of " << c.bytes.size() << " bytes");
        platform_ = MemoryPlatform();
        EXPECT_EQ(ReadAll(c.bytes, block_size, walk), c.lines);
        EXPECT_FALSE(state_.Halted());
        EXPECT_EQ(platform_.open_handles, 0);
        EXPECT_EQ(platform_.reads, plain_reads);
        // A pipe or a terminal gives the same lines; a pipe is read once more past a Ctrl-Z that
        // ends its read.
        for (const Source source : {Source::Pipe, Source::Terminal}) {
          platform_ = MemoryPlatform();
          platform_.sources_are_pipes = source == Source::Pipe;
          platform_.sources_are_terminals = source == Source::Terminal;
          EXPECT_EQ(ReadAll(c.bytes, block_size, walk), c.lines) << NameOf(source);
          EXPECT_FALSE(state_.Halted());
          EXPECT_EQ(platform_.open_handles, 0);
          const bool looked_past =
              source == Source::Pipe && plain_notes.ctrl_z && !plain_notes.bytes_after_ctrl_z;
          EXPECT_EQ(platform_.reads, plain_reads + (looked_past ? 1 : 0)) << NameOf(source);
        }
        EXPECT_EQ(notes_, plain_notes);
      }
    }
  }
}

// Where the notes point: the line of a byte is one more than the CRs before it (a line cut at the
// limit is still one line), and a Ctrl-Z's offset counts every byte before it.
TEST_F(LineReaderTest, NotesNameTheLineOfTheFirstStrayLineFeedAndOfTheCtrlZ) {
  struct Case {
    std::string bytes;
    int64_t stray_line_feeds;
    int64_t first_stray_line;
    int64_t ctrl_z_line;  // 0: no Ctrl-Z ends the text
    int64_t ctrl_z_offset;
  };
  std::string hundred_lines;
  for (int i = 0; i < 100; ++i) hundred_lines += "V\t0001\tx\r\n";
  const Case cases[] = {
      {"", 0, 0, 0, 0},
      {"\n", 1, 1, 0, 0},
      {"A\nB\r\n", 1, 1, 0, 0},
      {"A\r\nB\nC\n", 2, 2, 0, 0},
      {"A\rB\r\r\nC\n", 1, 4, 0, 0},
      {"A\r\n\nB", 1, 2, 0, 0},
      {Repeat('x', 300) + "\n\r\nB\n", 2, 1, 0, 0},
      {Repeat('x', 256) + "\r\n" + Repeat('y', 300) + "\r\n\n", 1, 3, 0, 0},
      {hundred_lines + "\n", 1, 101, 0, 0},
      {hundred_lines + "D\t0001\n", 1, 101, 0, 0},
      {"\x1A", 0, 0, 1, 0},
      {"A\r\n\x1A", 0, 0, 2, 3},
      {"AB\x1A"
       "C\r\n",
       0, 0, 1, 2},
      {"A\rB\rC\r\x1A\n", 0, 0, 4, 6},
      {"A\n\x1A", 1, 1, 1, 2},
      {"A\x1A\n\n", 0, 0, 1, 1},
      {Repeat('x', 280) + "\x1A\r\nB\r\n", 0, 0, 1, 280},
      {Repeat('x', 300) + "\r\n\x1A", 0, 0, 2, 302},
      {hundred_lines + "\x1A" + hundred_lines, 0, 0, 101, 1000},
      {hundred_lines + "\n\x1A\n", 1, 101, 101, 1001},
  };
  for (const size_t block_size : kBlockSizes) {
    for (const Walk walk : kWalks) {
      for (const Case& c : cases) {
        platform_ = MemoryPlatform();
        ReadAll(c.bytes, block_size, walk);
        SCOPED_TRACE(testing::Message() << NameOf(walk) << ", block size " << block_size
                                        << ", file of " << c.bytes.size() << " bytes");
        EXPECT_EQ(notes_.stray_line_feeds, c.stray_line_feeds);
        EXPECT_EQ(notes_.first_stray_line, c.first_stray_line);
        EXPECT_EQ(notes_.ctrl_z, c.ctrl_z_line != 0);
        EXPECT_EQ(notes_.ctrl_z_line, c.ctrl_z_line);
        EXPECT_EQ(notes_.ctrl_z_offset, c.ctrl_z_offset);
        // Each read takes one block: a byte after the Ctrl-Z is seen when it is in the same one.
        const size_t after = static_cast<size_t>(c.ctrl_z_offset) + 1;
        EXPECT_EQ(notes_.bytes_after_ctrl_z,
                  c.ctrl_z_line != 0 && after < c.bytes.size() && after % block_size != 0);
      }
    }
  }
}

// Where each note points, as line and column: the column counts the bytes of the line from 1, the
// bytes passed over after the 255th included, and the LF of a CR LF belongs to no line. A CR is
// lone where no LF follows it, at the end of the text too; a line holds UTF-8 where a well-formed
// sequence of two to four bytes stands in it, the byte order mark not counted. The cases meet
// block edges at every block size, the windows' edges at 64 and the limit.
TEST_F(LineReaderTest, NotesNameTheLineAndColumnOfWhatTheyTellOf) {
  struct Place {
    int64_t count;
    int64_t line;
    int64_t column;
  };
  const Place none = {0, 0, 0};
  struct Case {
    const char* name;
    std::string bytes;
    Place stray_lf;
    Place lone_cr;
    Place utf8;
    Place ctrl_z;  // count 1 where a Ctrl-Z ends the text
  };
  std::string lf_in_tail = Repeat('x', 300) + "\r\nB\r\n";
  lf_in_tail[270] = '\n';
  const Case cases[] = {
      {"a clean text", "V\t0001\tv\r\n;c\r\n\r\n", none, none, none, none},
      // The stray LF and the Ctrl-Z.
      {"an LF in a line", "AB\nC\r\n", {1, 1, 3}, none, none, none},
      {"an LF opening a line", "A\r\n\nB", {1, 2, 1}, none, none, none},
      {"an LF in a long line's tail", lf_in_tail, {1, 1, 271}, none, none, none},
      {"a Ctrl-Z in a line", "AB\x1A", none, none, none, {1, 1, 3}},
      {"a Ctrl-Z after a CR LF", "A\r\n\x1A", none, none, none, {1, 2, 1}},
      {"a Ctrl-Z after a stray LF", "A\n\x1A", {1, 1, 2}, none, none, {1, 1, 3}},
      {"a Ctrl-Z in a long line's tail",
       Repeat('x', 280) + "\x1A\r\n",
       none,
       none,
       none,
       {1, 1, 281}},
      // CRs that no LF follows.
      {"CR CR LF", "A\r\r\nB", none, {1, 1, 2}, none, none},
      {"converted twice", "AB\r\r\nC\r\r\nD\r\r\n", none, {3, 1, 3}, none, none},
      {"a lone CR in mid-text", "A\r\nBC\rD\r\n", none, {1, 2, 3}, none, none},
      {"CR line ends", "A\rB\rC\r", none, {3, 1, 2}, none, none},
      {"a CR at the end of the text", "A\r\nB\r", none, {1, 2, 2}, none, none},
      {"a CR alone", "\r", none, {1, 1, 1}, none, none},
      {"a CR before a CR LF on an empty line", "A\r\n\r\r\n", none, {1, 2, 1}, none, none},
      {"a CR before a Ctrl-Z", "A\r\x1A", none, {1, 1, 2}, none, {1, 2, 1}},
      {"a CR after an LF", "\n\rA\r\n", {1, 1, 1}, {1, 1, 2}, none, none},
      {"a CR ending a long line", Repeat('x', 300) + "\rB\r\n", none, {1, 1, 301}, none, none},
      {"a CR at byte 128, its LF at 129", Repeat('x', 127) + "\r\nB\r\n", none, none, none, none},
      {"a CR at byte 128, no LF after it",
       Repeat('x', 127) + "\rB\r\n",
       none,
       {1, 1, 128},
       none,
       none},
      {"a CR at byte 64, no LF after it", Repeat('x', 63) + "\r\r\n", none, {1, 1, 64}, none, none},
      // Well-formed UTF-8 of each length, and what is not.
      {"two bytes", "V\t0001\tcaf\xC3\xA9\r\n", none, none, {1, 1, 11}, none},
      {"U+FFFD", "\xEF\xBF\xBD", none, none, {1, 1, 1}, none},
      {"three bytes, the least", "x\xE0\xA0\x80", none, none, {1, 1, 2}, none},
      {"below the surrogates", "x\xED\x9F\xBF", none, none, {1, 1, 2}, none},
      {"four bytes, the least", "\xF0\x90\x80\x80", none, none, {1, 1, 1}, none},
      {"four bytes, the most", "\xF4\x8F\xBF\xBF", none, none, {1, 1, 1}, none},
      {"overlong two bytes", "\xC0\x80\xC1\xBF", none, none, none, none},
      {"overlong three bytes", "\xE0\x80\x80\xE0\x9F\xBF", none, none, none, none},
      {"overlong four bytes", "\xF0\x80\x80\x80\xF0\x8F\xBF\xBF", none, none, none, none},
      {"a surrogate", "\xED\xA0\x80\xED\xBF\xBF", none, none, none, none},
      {"above U+10FFFF", "\xF4\x90\x80\x80\xF5\x80\x80\x80\xFF\x80", none, none, none, none},
      {"cut sequences", "\xE2\x94x\xF0\x9F\x98\r\n\x80\xC3", none, none, none, none},
      {"cut at the end", "\xF0\x9F\x98", none, none, none, none},
      {"cut by a line end", "\xC3\r\n\xA9\xE2\x94\r\x80\x80", none, {1, 2, 4}, none, none},
      {"cut by an LF", "\xC3\n\xA9", {1, 1, 2}, none, none, none},
      {"stray continuation bytes", "\x80\xBF x\xA9y\xBF\xBF", none, none, none, none},
      {"a sequence after a cut one", "\xE2\x94\xC3\xA9", none, none, {1, 1, 3}, none},
      {"code page 437 accents", "M\x81ller \x82t\x82 \x85 \x8A\x94\r\n", none, none, none, none},
      {"code page 437 box drawing",
       "\xC9\xCD\xCD\xBB\r\n\xBA \xBA\r\n",
       none,
       none,
       {1, 1, 3},
       none},
      {"two in one line, then one more line",
       "\xC3\xA9\xC3\xA9\r\nx\r\n-\xE2\x82\xAC",
       none,
       none,
       {2, 1, 1},
       none},
      {"lines that ran together are one line",
       "\xC3\xA9\n\xC3\xA9\r\n",
       {1, 1, 3},
       none,
       {1, 1, 1},
       none},
      {"after a Ctrl-Z", "A\x1A\xC3\xA9", none, none, none, {1, 1, 2}},
      {"a byte order mark", "\xEF\xBB\xBFV\t0001\tv\r\n", none, none, none, none},
      {"a byte order mark, then UTF-8", "\xEF\xBB\xBF\xC3\xA9", none, none, {1, 1, 4}, none},
      {"U+FEFF not at the start", "x\xEF\xBB\xBF", none, none, {1, 1, 2}, none},
      {"U+FEFF in line 2", "\r\n\xEF\xBB\xBF", none, none, {1, 2, 1}, none},
      {"across byte 64", Repeat('x', 63) + "\xC3\xA9", none, none, {1, 1, 64}, none},
      {"across byte 128", Repeat('x', 126) + "\xF0\x9F\x98\x80", none, none, {1, 1, 127}, none},
      {"across the limit", Repeat('x', 254) + "\xE2\x94\x80", none, none, {1, 1, 255}, none},
      {"in a long line's tail", Repeat('x', 300) + "\xC3\xA9\r\nB", none, none, {1, 1, 301}, none},
      // The 255th byte is a lead, the bytes after the limit go on without it.
      {"a lead at the limit, a continuation later",
       Repeat('x', 254) + "\xC3" + Repeat('y', 40) + "\xA9\r\n", none, none, none, none},
      {"a lead at the limit, its line ended",
       Repeat('x', 254) + "\xC3\r\xA9\r\n",
       none,
       {1, 1, 256},
       none,
       none},
  };
  for (const size_t block_size : kBlockSizes) {
    for (const Walk walk : kWalks) {
      for (const Case& c : cases) {
        platform_ = MemoryPlatform();
        ReadAll(c.bytes, block_size, walk);
        SCOPED_TRACE(testing::Message()
                     << c.name << ", " << NameOf(walk) << ", block size " << block_size);
        EXPECT_FALSE(state_.Halted());
        EXPECT_EQ(notes_.stray_line_feeds, c.stray_lf.count);
        EXPECT_EQ(notes_.first_stray_line, c.stray_lf.line);
        EXPECT_EQ(notes_.first_stray_column, c.stray_lf.column);
        EXPECT_EQ(notes_.lone_carriage_returns, c.lone_cr.count);
        EXPECT_EQ(notes_.first_lone_cr_line, c.lone_cr.line);
        EXPECT_EQ(notes_.first_lone_cr_column, c.lone_cr.column);
        EXPECT_EQ(notes_.utf8_lines, c.utf8.count);
        EXPECT_EQ(notes_.first_utf8_line, c.utf8.line);
        EXPECT_EQ(notes_.first_utf8_column, c.utf8.column);
        EXPECT_EQ(notes_.ctrl_z, c.ctrl_z.count == 1);
        EXPECT_EQ(notes_.ctrl_z_line, c.ctrl_z.line);
        EXPECT_EQ(notes_.ctrl_z_column, c.ctrl_z.column);
      }
    }
  }
}

// The new notes read off a text one line at a time, as a reader of the rule would: the text ends
// at its first Ctrl-Z; a line ends at each CR, an LF right after it belonging to no line; a CR
// is lone where no LF follows it; a line holds UTF-8 where a well-formed sequence begins at any of
// its bytes, the byte order mark aside.
struct Place {
  int64_t count = 0;
  int64_t line = 0;
  int64_t column = 0;

  void Add(int64_t at_line, int64_t at_column) {
    if (count++ == 0) {
      line = at_line;
      column = at_column;
    }
  }
};

// The length of the well-formed UTF-8 sequence of two to four bytes at text[at], or 0.
size_t Utf8At(const std::string& text, size_t at) {
  const auto byte = [&](size_t i) {
    return i < text.size() ? static_cast<unsigned char>(text[i]) : 0;
  };
  const unsigned char lead = byte(at);
  size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) length = 2;
  if (lead >= 0xE0 && lead <= 0xEF) length = 3;
  if (lead >= 0xF0 && lead <= 0xF4) length = 4;
  if (lead == 0xE0) low = 0xA0;
  if (lead == 0xED) high = 0x9F;
  if (lead == 0xF0) low = 0x90;
  if (lead == 0xF4) high = 0x8F;
  if (length == 0 || byte(at + 1) < low || byte(at + 1) > high) return 0;
  for (size_t i = 2; i < length; ++i) {
    if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) return 0;
  }
  return length;
}

void ReadOff(std::string text, Place& lone_cr, Place& utf8) {
  text = text.substr(0, text.find('\x1A'));
  int64_t line = 1;
  int64_t column = 0;  // of the byte before
  int64_t utf8_line = 0;
  const bool bom = text.compare(0, 3, "\xEF\xBB\xBF") == 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (i > 0 && text[i - 1] == '\r' && text[i] == '\n') continue;
    ++column;
    if (text[i] == '\r') {
      if (i + 1 == text.size() || text[i + 1] != '\n') lone_cr.Add(line, column);
      ++line;
      column = 0;
    } else if (Utf8At(text, i) != 0 && line != utf8_line && !(bom && i == 0)) {
      utf8.Add(line, column);
      utf8_line = line;
    }
  }
}

// Random texts of the bytes the new notes turn on, CP437 ones that look like them, and line ends,
// at several block sizes and on every walk: the notes the reader counts are those read off the
// text, the fast ways' the plain way's.
TEST_F(LineReaderTest, NotesOfRandomTextAreThoseReadOffIt) {
  const std::string alphabet[] = {"a",
                                  "\t",
                                  "\r",
                                  "\n",
                                  "\r\n",
                                  "\r\r\n",
                                  "\xC3\xA9",
                                  "\xE2\x94\x80",
                                  "\xF0\x9F\x98\x80",
                                  "\xEF\xBB\xBF",
                                  "\xEF\xBF\xBD",
                                  "\xED\xA0\x80",
                                  "\xE0\x80",
                                  "\xC0\x80",
                                  "\xC3",
                                  "\xA9",
                                  "\x81",
                                  "\xCD\xBB",
                                  "\xF4\x90\x80\x80",
                                  std::string(70, 'x'),
                                  std::string(300, 'y')};
  std::mt19937 random(22);
  for (int round = 0; round < 300; ++round) {
    std::string text = round % 3 == 0 ? "\xEF\xBB\xBF" : "";
    const size_t pieces = random() % 120;
    for (size_t i = 0; i < pieces; ++i) text += alphabet[random() % std::size(alphabet)];
    if (round % 10 == 0) text.insert(random() % (text.size() + 1), "\x1A");
    Place lone_cr, utf8;
    ReadOff(text, lone_cr, utf8);
    for (const size_t block_size :
         {size_t{1}, size_t{7}, size_t{64}, size_t{129}, kReadBlockSize}) {
      for (const Walk walk : kWalks) {
        platform_ = MemoryPlatform();
        ReadAll(text, block_size, walk);
        SCOPED_TRACE(testing::Message()
                     << "round " << round << ", " << NameOf(walk) << ", block size " << block_size);
        EXPECT_EQ(notes_.lone_carriage_returns, lone_cr.count);
        EXPECT_EQ(notes_.first_lone_cr_line, lone_cr.line);
        EXPECT_EQ(notes_.first_lone_cr_column, lone_cr.column);
        EXPECT_EQ(notes_.utf8_lines, utf8.count);
        EXPECT_EQ(notes_.first_utf8_line, utf8.line);
        EXPECT_EQ(notes_.first_utf8_column, utf8.column);
        if (HasFailure()) return;
      }
    }
  }
}

// A CR that is the last byte read is known to be lone only when the text ends after it: not when
// a read fails or the run is halted before the byte after it comes.
TEST_F(LineReaderTest, CrBeforeAFailedReadIsNotCounted) {
  for (const Walk walk : kWalks) {
    for (const size_t block_size : {1, 2, 4}) {
      SCOPED_TRACE(testing::Message() << NameOf(walk) << ", block size " << block_size);
      platform_ = MemoryPlatform();
      platform_.fail_read = static_cast<int>(4 / block_size);
      ReadAll("ABC\rD\r\n", block_size, walk);
      EXPECT_EQ(state_.input_failure().error, EIO);
      EXPECT_EQ(notes_.lone_carriage_returns, 0);
      platform_ = MemoryPlatform();
      ReadAll("ABC\r", block_size, walk);
      EXPECT_EQ(notes_.lone_carriage_returns, 1);
    }
  }
}

// Whether bytes follow a Ctrl-Z that is the last byte of its read: a file's size tells it, and
// the read that brought it when bytes follow it there. A pipe, whose size is not known, is read
// once more when the text has ended there; a terminal never is, since the user who typed the
// Ctrl-Z ended the text with it. The further read comes after the last line, whichever way the
// lines are taken, and it gives way to a request to terminate, or fails, as any read does.
TEST_F(LineReaderTest, PipeIsReadOnceMorePastACtrlZThatEndsItsRead) {
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
  };
  const std::string entry = "V\t0001\tn\r\n";
  const Case cases[] = {
      {entry + "\x1A" + "Q", {"V\t0001\tn"}},
      {entry + "\x1A", {"V\t0001\tn"}},
      {"\x1A" + Repeat('Q', 3), {}},
      {"\x1A", {}},
      {Repeat('x', 280) + "\x1A" + "\r\nB\r\n", {Repeat('x', 255)}},
      {Repeat('x', 300) + "\x1A", {Repeat('x', 255)}},
  };
  for (const size_t block_size : kBlockSizes) {
    for (const Walk walk : kWalks) {
      for (const Case& c : cases) {
        const size_t after = c.bytes.find('\x1A') + 1;
        const bool follows = after < c.bytes.size();
        // The read that brought the Ctrl-Z ends with it.
        const bool ends_read = !follows || after % block_size == 0;
        platform_ = MemoryPlatform();
        EXPECT_EQ(ReadAll(c.bytes, block_size, walk), c.lines);
        const int file_reads = platform_.reads;
        for (const Source source : {Source::File, Source::Pipe, Source::Terminal}) {
          SCOPED_TRACE(testing::Message()
                       << NameOf(walk) << ", block size " << block_size << ", " << NameOf(source)
                       << " of " << c.bytes.size() << " bytes");
          platform_ = MemoryPlatform();
          platform_.sources_are_pipes = source == Source::Pipe;
          platform_.sources_are_terminals = source == Source::Terminal;
          EXPECT_EQ(ReadAll(c.bytes, block_size, walk), c.lines);
          EXPECT_FALSE(state_.Halted());
          EXPECT_TRUE(notes_.ctrl_z);
          const bool looks = source == Source::Pipe && ends_read;
          EXPECT_EQ(notes_.bytes_after_ctrl_z, follows && (!ends_read || looks));
          EXPECT_EQ(platform_.reads, file_reads + (looks ? 1 : 0));
          if (!looks) continue;

          // The further read refused, or a request to terminate before it: the lines stay.
          platform_ = MemoryPlatform();
          platform_.sources_are_pipes = true;
          platform_.fail_read = file_reads;
          EXPECT_EQ(ReadAll(c.bytes, block_size, walk), c.lines);
          EXPECT_EQ(state_.input_failure().error, EIO);
          EXPECT_FALSE(notes_.bytes_after_ctrl_z);
          platform_ = MemoryPlatform();
          platform_.sources_are_pipes = true;
          platform_.terminate_after_read = file_reads;
          EXPECT_EQ(ReadAll(c.bytes, block_size, walk), c.lines);
          EXPECT_TRUE(state_.interrupted());
          EXPECT_EQ(platform_.reads, file_reads);
        }
      }
    }
  }
}

// A run halted before the end of the text asks nothing more of a pipe.
TEST_F(LineReaderTest, HaltedRunDoesNotLookPastTheCtrlZ) {
  for (const CodePath path : kPaths) {
    platform_ = MemoryPlatform();
    platform_.sources_are_pipes = true;
    platform_.files["DB"] = "A\r\n\x1A";
    LineReader reader(platform_, state_, kReadBlockSize, path);
    reader.Open("DB");
    ASSERT_FALSE(reader.AtEnd());
    state_.SetInterrupted();
    EXPECT_TRUE(reader.AtEnd());
    EXPECT_EQ(platform_.reads, 1);
    reader.Close();
    state_ = RunState();
  }
}

// Standard input that the parent has read partway (`{ read -r x; zavtok -; } < file`): the text
// and its size both begin where it stands, so the Ctrl-Z that is the file's last byte is the last
// byte of the size too.
TEST_F(LineReaderTest, StandardInputOpenedPartwayCountsFromWhereItStands) {
  for (const CodePath path : kPaths) {
    platform_ = MemoryPlatform();
    platform_.standard_input = "#header\r\nV\t0001\tn\r\n\x1A";
    platform_.standard_input_offset = 9;
    LineReader reader(platform_, state_, kReadBlockSize, path);
    reader.Open("(standard input)", LineReader::Source::StandardInput);
    EXPECT_EQ(reader.QueryFileSize(), 11);
    ASSERT_FALSE(reader.AtEnd());
    LineText line;
    if (path == CodePath::Plain) {
      reader.ReadLine(line);
      EXPECT_EQ(line.View(), "V\t0001\tn");
    } else {
      EXPECT_EQ(reader.NextLine(), "V\t0001\tn");
    }
    EXPECT_TRUE(reader.AtEnd());
    EXPECT_EQ(reader.notes().ctrl_z_offset, 10);
    reader.Close();
    EXPECT_FALSE(state_.Halted());
  }
}

TEST_F(LineReaderTest, ReadsOneBlockPerCall) {
  for (const CodePath path : kPaths) {
    platform_ = MemoryPlatform();
    ReadAll(Repeat('x', 1000), 128, path);
    // Eight blocks of 128 bytes hold the 1000 bytes; the end of the data is then seen twice, by
    // the skip to the line end and by the end test.
    EXPECT_EQ(platform_.reads, 10);
  }
}

TEST_F(LineReaderTest, SizeCountsEveryByteCtrlZAndWhatFollowsIt) {
  platform_.files["DB"] =
      "A\r\n\x1A"
      "B";
  LineReader reader(platform_, state_);
  reader.Open("DB");
  EXPECT_EQ(reader.QueryFileSize(), 5);
  EXPECT_EQ(platform_.reads, 0) << "the size is taken without reading";
  reader.Close();
}

TEST_F(LineReaderTest, MissingFileDeliversNoLineAndStaysFailed) {
  LineReader reader(platform_, state_);
  reader.Open("DB");
  EXPECT_EQ(state_.input_failure().error, ENOENT);
  EXPECT_STREQ(state_.input_failure().subject, "DB");
  EXPECT_EQ(reader.QueryFileSize(), 0);
  EXPECT_TRUE(reader.AtEnd());
  reader.Close();
  EXPECT_EQ(state_.input_failure().error, ENOENT) << "the first failure is the one kept";
}

TEST_F(LineReaderTest, FailedSizeQueryEndsTheInput) {
  platform_.files["DB"] = "A\r\n";
  platform_.size_error = EIO;
  LineReader reader(platform_, state_);
  reader.Open("DB");
  EXPECT_EQ(reader.QueryFileSize(), 0);
  EXPECT_TRUE(reader.AtEnd());
  reader.Close();
  EXPECT_EQ(platform_.open_handles, 0);
  EXPECT_EQ(state_.input_failure().error, EIO);
}

// A read that fails delivers the line in progress cut where the failure struck, then the end.
TEST_F(LineReaderTest, FailedReadCutsTheLineAndEndsTheInput) {
  const std::string bytes = "AAAA\r\nBBBB\r\nCCCC\r\n";
  for (const CodePath path : kPaths) {
    for (size_t block_size : {1, 2, 3, 4, 5, 7}) {
      for (int failing = 0; static_cast<size_t>(failing) * block_size < bytes.size(); ++failing) {
        platform_ = MemoryPlatform();
        platform_.fail_read = failing;
        const std::vector<std::string> delivered = ReadAll(bytes, block_size, path);
        // Everything before the failed block, lines broken at their ends.
        std::vector<std::string> expected;
        const std::string before = bytes.substr(0, failing * block_size);
        for (size_t start = 0; start < before.size();) {
          const size_t end = std::min(before.find('\r', start), before.size());
          expected.push_back(before.substr(start, end - start));
          start = end + 2;
        }
        EXPECT_EQ(delivered, expected) << "block size " << block_size << ", read " << failing;
        EXPECT_EQ(state_.input_failure().error, EIO);
        EXPECT_EQ(platform_.open_handles, 0);
        EXPECT_EQ(platform_.reads, failing + 1) << "nothing is read after the failure";
      }
    }
  }
}

// A read that hands over nothing though more is to come, as a terminal answers ^D: it ends the
// line in progress there, and the next read goes on with the lines after it. Where no line is in
// progress, it ends the text.
TEST_F(LineReaderTest, EmptyReadInMidFileEndsTheLineInProgress) {
  struct Case {
    std::string bytes;
    size_t block_size;
    int empty_read;
    std::vector<std::string> lines;
  };
  const std::string abc = "AAAA\r\nBBBB\r\nCCCC\r\n";
  const Case cases[] = {
      {abc, 3, 1, {"AAA", "A", "BBBB", "CCCC"}},
      {abc, 8, 1, {"AAAA", "BB", "BB", "CCCC"}},
      {abc, 5, 3, {"AAAA", "BBBB", "CCC", "C"}},
      // The line ended before its CR came: the CR then ends an empty line.
      {abc, 4, 1, {"AAAA", "", "BBBB", "CCCC"}},
      {abc, 8, 2, {"AAAA", "BBBB", "CCCC", ""}},
      // Between lines: right after a CR that ends the block, where the byte that followed the
      // line in the last block is an LF; and at the start of a line.
      {"AB\rCD\nE\rFFFF\r\n", 8, 1, {"AB", "CD\nE", "FFFF"}},
      {abc, 6, 1, {"AAAA"}},
      {abc, 6, 2, {"AAAA", "BBBB"}},
  };
  for (const Walk walk : kWalks) {
    for (const Case& c : cases) {
      platform_ = MemoryPlatform();
      platform_.empty_read = c.empty_read;
      EXPECT_EQ(ReadAll(c.bytes, c.block_size, walk), c.lines)
          << NameOf(walk) << ", block size " << c.block_size << ", read " << c.empty_read;
      EXPECT_FALSE(state_.Halted());
    }
  }
}

TEST_F(LineReaderTest, ReadLineWhileHaltedIsEmptyAndConsumesNothing) {
  platform_.files["DB"] = "AAAA\r\nBBBB\r\n";
  LineReader reader(platform_, state_);
  reader.Open("DB");
  state_.SetInterrupted();
  LineText line;
  line.length = 3;
  reader.ReadLine(line);
  EXPECT_EQ(line.length, 0u);
  EXPECT_TRUE(reader.AtEnd());
  EXPECT_EQ(platform_.reads, 0);
  reader.Close();
  EXPECT_EQ(platform_.open_handles, 0);
}

TEST_F(LineReaderTest, RequestToTerminateEndsTheInputAtTheNextRead) {
  for (const CodePath path : kPaths) {
    platform_ = MemoryPlatform();
    platform_.terminate_after_read = 1;
    const std::vector<std::string> lines = ReadAll("AAAA\r\nBBBB\r\nCCCC\r\n", 6, path);
    EXPECT_EQ(lines, std::vector<std::string>{"AAAA"});
    EXPECT_TRUE(state_.interrupted());
    EXPECT_FALSE(state_.input_failure().happened());
  }
}

// Memory that cannot be had is a failure like any other: named at the end of the run with status
// 1, nothing read, nothing left open.
TEST_F(LineReaderTest, BuffersThatCannotBeHadFailTheOpen) {
  // The block takes some 8,000 words, its CR bits some 1,000 and its list of line ends some
  // 33,000: the list refused alone, the CR bits alone, the block with the list, then all.
  const WordSource refusals[] = {
      [](size_t count) { return count > 16384 ? nullptr : NewZeroedWords(count); },
      [](size_t count) { return count > 4096 ? nullptr : NewZeroedWords(count); },
      [](size_t count) { return count < 4096 ? nullptr : NewZeroedWords(count); },
      [](size_t) -> uint64_t* { return nullptr; },
  };
  for (const CodePath path : kPaths) {
    for (const WordSource refusal : refusals) {
      MemoryPlatform platform;
      platform.files["QUARVEL.TXT"] = "V\t0001\tv\r\n";
      RunState state;
      ConsoleChannel channel(platform, state);
      LineReader reader(platform, state, kReadBlockSize, path, refusal);
      channel.Start();
      reader.Open("QUARVEL.TXT");
      EXPECT_EQ(reader.QueryFileSize(), 0);
      EXPECT_TRUE(reader.AtEnd());
      reader.Close();
      EXPECT_EQ(channel.EndRun(kStatusDone), kStatusIoFailure);
      EXPECT_EQ(platform.errors, "zavtok: QUARVEL.TXT: ENOMEM\n");
      EXPECT_EQ(platform.reads, 0);
      EXPECT_EQ(platform.open_handles, 0);
    }
  }
}

TEST_F(LineReaderTest, UseWithoutOpenIsAFailure) {
  {
    LineReader reader(platform_, state_);
    EXPECT_TRUE(reader.AtEnd());
    EXPECT_EQ(state_.input_failure().error, EBADF);
  }
  state_ = RunState();
  {
    LineReader reader(platform_, state_);
    EXPECT_EQ(reader.QueryFileSize(), 0);
    EXPECT_EQ(state_.input_failure().error, EBADF);
  }
  state_ = RunState();
  LineReader reader(platform_, state_);
  reader.Close();
  EXPECT_EQ(state_.input_failure().error, EBADF);
}

}  // namespace
}  // namespace zavtok
