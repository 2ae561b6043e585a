#include "textio/line_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "platform/memory_platform.h"
#include "textio/console_channel.h"
#include "textio/dos_text_cases.h"

namespace zavtok {
namespace {

const size_t kBlockSizes[] = {1, 2, 3, 63, 64, 65, 127, 128, 129, 255, 256, 257, kReadBlockSize};
const ReaderPath kPaths[] = {ReaderPath::kFast, ReaderPath::kPlain};

// How the lines of a file are taken: one by one the plain way or the fast way, or as the run
// takes them, each block's lines in one walk and the line at its end by NextLine. The last walk
// stops after every third line, as the run's stops when a line halts it.
enum class Walk { kReadLine, kNextLine, kBlockThenNextLine, kBlockStoppingThenNextLine };
const Walk kWalks[] = {Walk::kReadLine, Walk::kNextLine, Walk::kBlockThenNextLine,
                       Walk::kBlockStoppingThenNextLine};

const char* NameOf(Walk walk) {
  switch (walk) {
    case Walk::kReadLine:
      return "ReadLine";
    case Walk::kNextLine:
      return "NextLine";
    case Walk::kBlockThenNextLine:
      return "EachLineInBlock, NextLine";
    case Walk::kBlockStoppingThenNextLine:
      return "EachLineInBlock stopping, NextLine";
  }
  return "";
}

// A file given as bytes, read to its end the way the run reads it: AtEnd, then the walk's calls,
// with whatever fault switches the test set on platform_.
class LineReaderTest : public ::testing::Test {
 protected:
  std::vector<std::string> ReadAll(const std::string& bytes, size_t block_size,
                                   ReaderPath path = ReaderPath::kPlain) {
    return ReadAll(bytes, block_size,
                   path == ReaderPath::kFast ? Walk::kNextLine : Walk::kReadLine);
  }

  std::vector<std::string> ReadAll(const std::string& bytes, size_t block_size, Walk walk) {
    state_ = RunState();
    platform_.files["DB"] = bytes;
    LineReader reader(platform_, state_, block_size,
                      walk == Walk::kReadLine ? ReaderPath::kPlain : ReaderPath::kFast);
    reader.Open("DB");
    std::vector<std::string> lines;
    LineText line;
    const auto in_block = [&](std::string_view taken) {
      lines.emplace_back(taken);
      EXPECT_EQ(reader.line_number(), static_cast<int64_t>(lines.size()));
      // The walk hands out only lines whose CR is in the block: the run reads it as the byte
      // after the line.
      EXPECT_EQ(taken.data()[taken.size()], '\r');
      return walk != Walk::kBlockStoppingThenNextLine || lines.size() % 3 != 0;
    };
    while (!reader.AtEnd()) {
      if (walk == Walk::kReadLine) {
        reader.ReadLine(line);
        lines.emplace_back(line.View());
      } else {
        if (walk != Walk::kNextLine) {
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
enum class Source { kFile, kPipe, kTerminal };

const char* NameOf(Source source) {
  return source == Source::kFile ? "file" : source == Source::kPipe ? "pipe" : "terminal";
}

TEST_F(LineReaderTest, DeliversDosTextLinesAtEveryBlockSize) {
  for (size_t block_size : kBlockSizes) {
    for (const DosTextCase& c : DosTextCases()) {
      // The plain way states the rule; every other way gives the same lines with the same reads
      // and the same notes.
      platform_ = MemoryPlatform();
      EXPECT_EQ(ReadAll(c.bytes, block_size, Walk::kReadLine), c.lines)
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
        for (const Source source : {Source::kPipe, Source::kTerminal}) {
          platform_ = MemoryPlatform();
          platform_.sources_are_pipes = source == Source::kPipe;
          platform_.sources_are_terminals = source == Source::kTerminal;
          EXPECT_EQ(ReadAll(c.bytes, block_size, walk), c.lines) << NameOf(source);
          EXPECT_FALSE(state_.Halted());
          EXPECT_EQ(platform_.open_handles, 0);
          const bool looked_past =
              source == Source::kPipe && plain_notes.ctrl_z && !plain_notes.bytes_after_ctrl_z;
          EXPECT_EQ(platform_.reads, plain_reads + (looked_past ? 1 : 0)) << NameOf(source);
        }
        EXPECT_EQ(notes_.stray_line_feeds, plain_notes.stray_line_feeds);
        EXPECT_EQ(notes_.first_stray_line, plain_notes.first_stray_line);
        EXPECT_EQ(notes_.long_lines, plain_notes.long_lines);
        EXPECT_EQ(notes_.first_long_line, plain_notes.first_long_line);
        EXPECT_EQ(notes_.byte_order_mark, plain_notes.byte_order_mark);
        EXPECT_EQ(notes_.ctrl_z_line, plain_notes.ctrl_z_line);
        EXPECT_EQ(notes_.ctrl_z_offset, plain_notes.ctrl_z_offset);
        EXPECT_EQ(notes_.bytes_after_ctrl_z, plain_notes.bytes_after_ctrl_z);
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
        for (const Source source : {Source::kFile, Source::kPipe, Source::kTerminal}) {
          SCOPED_TRACE(testing::Message()
                       << NameOf(walk) << ", block size " << block_size << ", " << NameOf(source)
                       << " of " << c.bytes.size() << " bytes");
          platform_ = MemoryPlatform();
          platform_.sources_are_pipes = source == Source::kPipe;
          platform_.sources_are_terminals = source == Source::kTerminal;
          EXPECT_EQ(ReadAll(c.bytes, block_size, walk), c.lines);
          EXPECT_FALSE(state_.Halted());
          EXPECT_TRUE(notes_.ctrl_z);
          const bool looks = source == Source::kPipe && ends_read;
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
  for (const ReaderPath path : kPaths) {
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
  for (const ReaderPath path : kPaths) {
    platform_ = MemoryPlatform();
    platform_.standard_input = "#header\r\nV\t0001\tn\r\n\x1A";
    platform_.standard_input_offset = 9;
    LineReader reader(platform_, state_, kReadBlockSize, path);
    reader.Open("(standard input)", LineReader::Source::kStandardInput);
    EXPECT_EQ(reader.QueryFileSize(), 11);
    ASSERT_FALSE(reader.AtEnd());
    LineText line;
    if (path == ReaderPath::kPlain) {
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
  for (const ReaderPath path : kPaths) {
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
  for (const ReaderPath path : kPaths) {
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
  for (const ReaderPath path : kPaths) {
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
  // The block takes some 8,000 words and its CR bits some 1,000: each refused alone, then both.
  const WordSource refusals[] = {
      [](size_t count) { return count > 4096 ? nullptr : NewZeroedWords(count); },
      [](size_t count) { return count < 4096 ? nullptr : NewZeroedWords(count); },
      [](size_t) -> uint64_t* { return nullptr; },
  };
  for (const ReaderPath path : kPaths) {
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
