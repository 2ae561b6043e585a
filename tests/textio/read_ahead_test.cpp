// A FILE read ahead by a thread of its own against the same FILE read on one thread: the same
// lines, notes and failures at every block size, on both paths, whether the thread's reads come
// when the check waits for them (the reads, too, are then the same) or as fast as the ring lets
// them; no read past the ring's blocks ahead of the one checked; and one thread, silently, where
// the thread or its ring cannot be had.
#include "textio/read_ahead.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/memory_platform.h"
#include "textio/dos_text_cases.h"
#include "textio/line_reader.h"

namespace zavtok {

void PrintTo(const TextNotes& notes, std::ostream* out);

namespace {

// How a FILE is read.
enum class Reading {
  OneThread,  // read by the run's own thread
  InStep,     // read ahead, each read made when the check waits for it
  RunAhead,   // read ahead as fast as the ring lets the thread
};

const char* NameOf(Reading reading) {
  return reading == Reading::OneThread ? "one thread"
         : reading == Reading::InStep  ? "read ahead in step"
                                       : "read ahead, running ahead";
}

// What a reading gave.
struct Read {
  std::vector<std::string> lines;
  TextNotes notes;
  int input_error = 0;
  bool interrupted = false;
  int reads = 0;
  int threads = 0;
};

// The faults and the limits of a reading.
struct Faults {
  size_t block_size = kReadBlockSize;
  CodePath path = CodePath::Fast;
  int fail_read = -1;
  int empty_read = -1;
  size_t read_limit = SIZE_MAX;
  int thread_error = 0;
  WordSource words = NewZeroedWords;
  // The check halts after this many lines, as a failed output halts it; -1: never.
  int halt_after = -1;
};

// Reads `bytes` as a FILE to its end, as the run does (each block's lines in one walk and the line
// at its end by NextLine, or one line after another the plain way), then closes it.
Read ReadFile(const std::string& bytes, Reading reading, const Faults& setup) {
  MemoryPlatform platform;
  platform.files["DB"] = bytes;
  platform.fail_read = setup.fail_read;
  platform.empty_read = setup.empty_read;
  platform.read_limit = setup.read_limit;
  platform.thread_error = setup.thread_error;
  platform.reads_run_ahead = reading == Reading::RunAhead;
  RunState state;
  LineReader reader(platform, state, setup.block_size, setup.path, setup.words);
  reader.set_read_ahead_from(reading == Reading::OneThread ? INT64_MAX : 0);
  reader.Open("DB");
  Read read;
  const auto take = [&](std::string_view line) {
    read.lines.emplace_back(line);
    if (static_cast<int>(read.lines.size()) == setup.halt_after) state.SetInterrupted();
    return !state.Halted();
  };
  while (!reader.AtEnd()) {
    if (setup.path == CodePath::Plain) {
      LineText line;
      reader.ReadLine(line);
      take(line.View());
      continue;
    }
    reader.EachLineInBlock([](std::string_view) { return false; }, take);
    if (reader.AtEnd()) break;
    take(reader.NextLine());
  }
  read.notes = reader.notes();
  reader.Close();
  read.input_error = state.input_failure().error;
  read.interrupted = state.interrupted();
  read.reads = platform.reads;
  read.threads = platform.threads_started;
  return read;
}

// The texts read: the reader's table, and texts of many blocks with every kind of line end, long
// lines, UTF-8 and a Ctrl-Z before their end.
std::vector<std::string> Texts() {
  std::vector<std::string> texts;
  for (const DosTextCase& c : DosTextCases()) texts.push_back(c.bytes);
  std::string mixed;
  for (int i = 0; i < 400; ++i) {
    mixed += "V\t" + std::to_string(1000 + i) + "\tname \xC3\xA9";
    mixed += i % 7 == 0 ? "\r" : i % 11 == 0 ? "\n\r\n" : "\r\n";
    if (i % 50 == 0) mixed += std::string(300, 'L') + "\r\n";
  }
  texts.push_back(mixed);
  texts.push_back(mixed + "\x1A" + mixed);
  texts.push_back(mixed.substr(0, 5000) + "\x1A" + mixed);
  return texts;
}

void ExpectSameReading(const Read& got, const Read& one, const std::string& label) {
  EXPECT_EQ(got.lines, one.lines) << label;
  EXPECT_EQ(got.notes, one.notes) << label;
  EXPECT_EQ(got.input_error, one.input_error) << label;
  EXPECT_EQ(got.interrupted, one.interrupted) << label;
}

TEST(ReadAheadTest, GivesTheLinesNotesAndFailuresOfOneThread) {
  const std::vector<std::string> texts = Texts();
  for (const size_t block_size : {size_t{1}, size_t{3}, size_t{64}, size_t{257}, kReadBlockSize}) {
    for (const CodePath path : {CodePath::Fast, CodePath::Plain}) {
      for (const std::string& text : texts) {
        // Blocks of a few bytes, a hand-over each, for the short texts; the plain path, whose
        // reads are the fast path's, at fewer sizes.
        if ((block_size < 257) != (text.size() < 1000)) continue;
        if (path == CodePath::Plain && (block_size == 1 || block_size == 64)) continue;
        Faults setup;
        setup.block_size = block_size;
        setup.path = path;
        const Read one = ReadFile(text, Reading::OneThread, setup);
        // A read failing, or handing over nothing in mid-file, at the first reads of the file, in
        // its middle and at its end; and every read handing over a few bytes.
        std::vector<Faults> setups = {setup};
        for (const int n : {0, 1, 2, one.reads / 2, one.reads - 2, one.reads - 1}) {
          if (n < 0 || n >= one.reads) continue;
          setups.push_back(setup);
          setups.back().fail_read = n;
          setups.push_back(setup);
          setups.back().empty_read = n;
        }
        setups.push_back(setup);
        setups.back().read_limit = 5;
        for (const Faults& each : setups) {
          const std::string label = "block size " + std::to_string(block_size) +
                                    (path == CodePath::Fast ? ", fast" : ", plain") + ", text of " +
                                    std::to_string(text.size()) + " bytes, read " +
                                    std::to_string(each.fail_read) + " failing, read " +
                                    std::to_string(each.empty_read) + " empty, reads of at most " +
                                    std::to_string(each.read_limit);
          const Read alone = ReadFile(text, Reading::OneThread, each);
          EXPECT_EQ(alone.threads, 0) << label;
          for (const Reading reading : {Reading::InStep, Reading::RunAhead}) {
            const Read ahead = ReadFile(text, reading, each);
            ExpectSameReading(ahead, alone, label + ", " + NameOf(reading));
            EXPECT_EQ(ahead.threads, 1) << label;
            if (reading == Reading::InStep) {
              EXPECT_EQ(ahead.reads, alone.reads) << label;
            } else {
              // Past a Ctrl-Z the thread may have read the ring's blocks ahead.
              EXPECT_LE(ahead.reads, alone.reads + 2) << label;
              EXPECT_GE(ahead.reads, alone.reads) << label;
            }
          }
          if (testing::Test::HasFailure()) return;
        }
      }
    }
  }
}

// A check halted in mid-file (a failed output, an interrupt) has had at most the two blocks after
// the one it holds read ahead of it, never more, however long the thread is given; and the thread
// does read them, as the ring has room for them.
TEST(ReadAheadTest, HaltedCheckHasNothingReadBeyondTheRing) {
  std::string text;
  for (int i = 0; i < 2000; ++i) text += "D\t" + std::to_string(1000 + i) + "\tdevice\r\n";
  for (const size_t block_size : {size_t{64}, size_t{1000}}) {
    for (const int halt_after : {1, 17, 500, 1999}) {
      const std::string label = "block size " + std::to_string(block_size) + ", halted after " +
                                std::to_string(halt_after) + " lines";
      Faults setup;
      setup.block_size = block_size;
      setup.halt_after = halt_after;
      const Read one = ReadFile(text, Reading::OneThread, setup);
      const Read in_step = ReadFile(text, Reading::InStep, setup);
      ExpectSameReading(in_step, one, label);
      EXPECT_EQ(in_step.reads, one.reads) << label;

      // The thread running ahead, given the time it needs to fill the ring before the reader is
      // closed: at the halt it may be anywhere up to the ring's end, and it stops there.
      MemoryPlatform platform;
      platform.files["DB"] = text;
      platform.reads_run_ahead = true;
      RunState state;
      LineReader reader(platform, state, block_size);
      reader.set_read_ahead_from(0);
      reader.Open("DB");
      int lines = 0;
      while (!reader.AtEnd() && lines < halt_after) {
        reader.NextLine();
        ++lines;
      }
      state.SetInterrupted();
      // The reads of the whole file: its blocks and the one that finds its end.
      const auto whole = static_cast<int>((text.size() + block_size - 1) / block_size + 1);
      const int most = std::min(one.reads + 2, whole);
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (platform.ReadsSoFar() < most && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      EXPECT_EQ(platform.ReadsSoFar(), most) << label << ": the ring was never filled";
      reader.Close();
      EXPECT_EQ(platform.reads, most) << label;
    }
  }
}

// Where no thread can be made (a limit on processes, no memory for its stack) or its ring cannot
// be had, the FILE is read on one thread, as if it were small: the same lines and reads.
TEST(ReadAheadTest, WithoutItsThreadOrItsRingAFileIsReadOnOneThread) {
  const std::string text = Texts().back();
  // The reader's own buffers take at most 33,000 words; the ring's larger ones are refused.
  const WordSource no_ring = [](size_t count) {
    return count > 40000 ? nullptr : NewZeroedWords(count);
  };
  for (const CodePath path : {CodePath::Fast, CodePath::Plain}) {
    Faults setup;
    setup.path = path;
    const Read one = ReadFile(text, Reading::OneThread, setup);
    Faults no_thread = setup;
    no_thread.thread_error = EAGAIN;
    Faults no_stack = setup;
    no_stack.thread_error = ENOMEM;
    Faults no_memory = setup;
    no_memory.words = no_ring;
    for (const Faults& without : {no_thread, no_stack, no_memory}) {
      for (const Reading reading : {Reading::InStep, Reading::RunAhead}) {
        const Read read = ReadFile(text, reading, without);
        ExpectSameReading(read, one, NameOf(reading));
        EXPECT_EQ(read.reads, one.reads);
        EXPECT_EQ(read.threads, 0);
      }
    }
  }
}

// Standard input, even a file, and a FILE smaller than the size given, or of no size (a pipe, a
// terminal), are read on one thread; FILEs one after another are each read ahead.
TEST(ReadAheadTest, OnlyFilesOfTheSizeGivenAreReadAhead) {
  const std::string text = "V\t0001\tvendor\r\nD\t0002\tdevice\r\n";
  struct Case {
    const char* name;
    bool standard_input;
    bool pipes;
    bool terminals;
    int64_t from;
    int threads;
  };
  const Case cases[] = {
      {"a FILE of the size", false, false, false, static_cast<int64_t>(text.size()), 1},
      {"a FILE one byte smaller", false, false, false, static_cast<int64_t>(text.size()) + 1, 0},
      {"standard input", true, false, false, 0, 0},
      {"a pipe", false, true, false, 0, 0},
      {"a terminal", false, false, true, 0, 0},
  };
  for (const Case& c : cases) {
    MemoryPlatform platform;
    platform.files["DB"] = text;
    platform.standard_input = text;
    platform.sources_are_pipes = c.pipes;
    platform.sources_are_terminals = c.terminals;
    RunState state;
    LineReader reader(platform, state);
    reader.set_read_ahead_from(c.from);
    for (int file = 0; file < 3; ++file) {
      reader.Open("DB",
                  c.standard_input ? LineReader::Source::StandardInput : LineReader::Source::Named);
      std::vector<std::string> lines;
      while (!reader.AtEnd()) lines.emplace_back(reader.NextLine());
      reader.Close();
      EXPECT_EQ(lines, (std::vector<std::string>{"V\t0001\tvendor", "D\t0002\tdevice"})) << c.name;
    }
    EXPECT_EQ(platform.threads_started, 3 * c.threads) << c.name;
    EXPECT_FALSE(state.Halted()) << c.name;
  }
}

// The size from the environment: decimal digits alone; anything else leaves the program's own.
TEST(ReadAheadTest, SizeFromTheEnvironmentIsDecimalDigitsAlone) {
  struct Row {
    const char* text;
    int64_t size;
  };
  const Row rows[] = {
      {nullptr, kReadAheadFrom},
      {"", kReadAheadFrom},
      {"0", 0},
      {"1048576", 1048576},
      {"007", 7},
      {"999999999999999999", 999999999999999999},
      {"1000000000000000000", kReadAheadFrom},
      {"-1", kReadAheadFrom},
      {" 5", kReadAheadFrom},
      {"5 ", kReadAheadFrom},
      {"5k", kReadAheadFrom},
      {"0x10", kReadAheadFrom},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(ReadAheadFromText(row.text), row.size) << (row.text ? row.text : "(unset)");
  }
  std::printf("FILEs of %lld bytes and more are read ahead in this process\n",
              static_cast<long long>(RunReadAheadFrom()));
  EXPECT_EQ(RunReadAheadFrom(), ReadAheadFromText(std::getenv("ZAVTOK_READ_AHEAD_FROM")));
}

}  // namespace
}  // namespace zavtok
