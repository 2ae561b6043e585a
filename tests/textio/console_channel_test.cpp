#include "textio/console_channel.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/memory_platform.h"
#include "sanitizer.h"

namespace zavtok {
namespace {

const size_t kBufferSizes[] = {1, 2, 3, 5, 127, 128, 129, kOutputBufferSize};

class ConsoleChannelTest : public ::testing::Test {
 protected:
  // Writes `pieces` as one report, each piece a Write and "\n" an EndLine, and ends the run.
  int Report(const std::vector<std::string>& pieces, size_t buffer_size) {
    ConsoleChannel channel(platform_, state_, buffer_size);
    channel.Start();
    for (const std::string& piece : pieces) {
      if (piece == "\n") {
        channel.EndLine();
      } else {
        channel.Write(piece);
      }
    }
    return channel.EndRun(kStatusDone);
  }

  MemoryPlatform platform_;
  RunState state_;
};

TEST_F(ConsoleChannelTest, ReportBytesDoNotDependOnTheBufferSize) {
  const std::string long_text(300, 'x');
  const std::vector<std::string> pieces = {"ZAVTOK\xE1", "\n", "\n", long_text, "ab",
                                           "\n",         "",   "\n", "c"};
  const std::string expected = "ZAVTOK\xE1\r\n\r\n" + long_text + "ab\r\n\r\nc";
  for (bool device : {false, true}) {
    for (size_t size : kBufferSizes) {
      platform_ = MemoryPlatform();
      platform_.output_is_character_device = device;
      EXPECT_EQ(Report(pieces, size), kStatusDone);
      EXPECT_EQ(platform_.output, expected) << "buffer " << size << ", device " << device;
      EXPECT_EQ(platform_.errors, "");
    }
  }
}

TEST_F(ConsoleChannelTest, FileGetsWholeBuffersUntilTheEnd) {
  platform_.output_is_character_device = false;
  ConsoleChannel channel(platform_, state_, 4);
  channel.Start();
  channel.Write("abc");
  channel.EndLine();  // "abc\r" fills the buffer; the LF waits in the next one
  EXPECT_EQ(platform_.output, "abc\r");
  channel.Write("d");
  EXPECT_EQ(platform_.output, "abc\r");
  channel.EndRun(kStatusDone);
  EXPECT_EQ(platform_.output, "abc\r\nd");
}

TEST_F(ConsoleChannelTest, CharacterDeviceGetsEachLineAtItsEnd) {
  platform_.output_is_character_device = true;
  ConsoleChannel channel(platform_, state_);
  channel.Start();
  channel.Write("abc");
  EXPECT_EQ(platform_.output, "");
  channel.EndLine();
  EXPECT_EQ(platform_.output, "abc\r\n");
  EXPECT_EQ(platform_.writes, 1);
  channel.EndRun(kStatusDone);
  EXPECT_EQ(platform_.writes, 1) << "an empty buffer makes no write";
}

// A failed write keeps what was taken and drops everything after it, the last flush included.
TEST_F(ConsoleChannelTest, FailedWriteCutsTheReportAndIsNamedOnce) {
  struct Case {
    int error;
    const char* message;
  };
  const Case cases[] = {{ENOSPC, "zavtok: standard output: ENOSPC\n"},
                        {EBADF, "zavtok: standard output: EBADF\n"},
                        {EIO, "zavtok: standard output: EIO\n"}};
  // On the terminal too: a terminal that went away must not count as shown.
  for (const Case& c : cases) {
    for (size_t taken : {0, 1, 3}) {
      for (bool console : {false, true}) {
        platform_ = MemoryPlatform();
        state_ = RunState();
        platform_.handles_differ = !console;
        platform_.fail_write = 1;
        platform_.write_error = c.error;
        platform_.write_taken = taken;
        const int status = Report({"1234", "5678", "9abc", "defg", "\n", "more"}, 4);
        EXPECT_EQ(status, kStatusIoFailure);
        EXPECT_EQ(platform_.output, "1234" + std::string("5678").substr(0, taken));
        EXPECT_EQ(platform_.writes, 2);
        EXPECT_EQ(platform_.errors, c.message);
      }
    }
  }
}

TEST_F(ConsoleChannelTest, EndRunEmitsTheBufferWhenTheInputFailed) {
  ConsoleChannel channel(platform_, state_);
  channel.Start();
  channel.Write("kept");
  channel.EndLine();
  state_.RecordFailure(Side::Input, "QUARVEL.TXT", EIO);
  channel.Write("dropped");
  channel.EndLine();
  EXPECT_EQ(channel.EndRun(kStatusDone), kStatusIoFailure);
  EXPECT_EQ(platform_.output, "kept\r\n");
  EXPECT_EQ(platform_.errors, "zavtok: QUARVEL.TXT: EIO\n");
}

TEST_F(ConsoleChannelTest, RequestToTerminateStopsAfterTheEmissionWithoutMessage) {
  platform_.output_is_character_device = true;
  platform_.terminate_after_write = 1;
  EXPECT_EQ(Report({"one", "\n", "two", "\n", "three", "\n"}, 64), kStatusInterrupted);
  EXPECT_EQ(platform_.output, "one\r\n");
  EXPECT_EQ(platform_.errors, "");
}

// On standard output the channel neither takes the key nor shows ^C: the platform answers it as a
// request to terminate, which ends the run after an emission.
TEST_F(ConsoleChannelTest, StandardOutputLeavesTheKeyToThePlatform) {
  platform_.output_is_character_device = true;
  platform_.break_after_write = 0;
  EXPECT_EQ(Report({"one", "\n", "two", "\n"}, 64), kStatusInterrupted);
  EXPECT_EQ(platform_.output, "one\r\n");
  EXPECT_EQ(platform_.clears, 0);
  EXPECT_EQ(platform_.discards, 0);
}

// One open file on both handles, even a disk file: the run owns the terminal and shows each line
// at its end. The bytes reach the platform unchanged; showing them as glyphs is its affair.
TEST_F(ConsoleChannelTest, ConsoleIsClearedOnceAndGetsEachLineAtItsEnd) {
  platform_.handles_differ = false;
  platform_.output_is_character_device = false;
  ConsoleChannel channel(platform_, state_);
  channel.Start();
  EXPECT_EQ(channel.mode(), ChannelMode::Console);
  EXPECT_EQ(platform_.clears, 1);
  channel.Write("ZAVTOK\xE1\t\x1b");
  EXPECT_EQ(platform_.output, "");
  channel.EndLine();
  EXPECT_EQ(platform_.output, "ZAVTOK\xE1\t\x1b\r\n");
  EXPECT_EQ(channel.EndRun(kStatusDone), kStatusDone);
  EXPECT_EQ(platform_.writes, 1);
  EXPECT_EQ(platform_.clears, 1);
  EXPECT_EQ(platform_.discards, 0);
}

// The key pressed before the Nth emission: that emission is shown whole, then ^C and a line end,
// and nothing after it.
TEST_F(ConsoleChannelTest, InterruptKeyEndsTheConsoleRunAfterTheNextEmission) {
  struct Case {
    int pressed_after_write;
    size_t buffer_size;
    std::string shown;
    int status;
  };
  const Case cases[] = {
      {0, 64, "one\r\n^C\r\n", kStatusInterrupted},
      {1, 64, "one\r\n^C\r\n", kStatusInterrupted},
      {2, 64, "one\r\ntwo\r\n^C\r\n", kStatusInterrupted},
      {3, 64, "one\r\ntwo\r\nthree\r\n^C\r\n", kStatusInterrupted},
      {4, 64, "one\r\ntwo\r\nthree\r\n", kStatusDone},
      // A full buffer is an emission too, also in the middle of a line.
      {0, 2, "on^C\r\n", kStatusInterrupted},
      {2, 2, "one\r^C\r\n", kStatusInterrupted},
  };
  for (const Case& c : cases) {
    platform_ = MemoryPlatform();
    state_ = RunState();
    platform_.handles_differ = false;
    platform_.break_after_write = c.pressed_after_write;
    EXPECT_EQ(Report({"one", "\n", "two", "\n", "three", "\n"}, c.buffer_size), c.status);
    EXPECT_EQ(platform_.output, c.shown) << c.pressed_after_write << ", buffer " << c.buffer_size;
    EXPECT_EQ(platform_.discards, c.status == kStatusDone ? 0 : 1);
    EXPECT_EQ(platform_.errors, "");
  }
}

// A terminal that echoes control keys showed ^C when the key was pressed on it.
TEST_F(ConsoleChannelTest, InterruptKeyTheTerminalEchoedGetsOnlyTheLineEnd) {
  platform_.handles_differ = false;
  platform_.break_after_write = 1;
  platform_.break_shown_by_terminal = true;
  EXPECT_EQ(Report({"one", "\n", "two", "\n"}, 64), kStatusInterrupted);
  EXPECT_EQ(platform_.output, "one\r\n\r\n");
}

// The interrupt outranks the failure in the status, but a ^C the terminal refused still names
// the failure, as the last line of the run.
TEST_F(ConsoleChannelTest, InterruptWhoseCaretCWriteFailsStillNamesTheFailure) {
  platform_.handles_differ = false;
  platform_.break_after_write = 1;
  platform_.fail_write = 1;  // the write of ^C
  platform_.write_error = EIO;
  EXPECT_EQ(Report({"one", "\n", "two", "\n"}, 64), kStatusInterrupted);
  EXPECT_EQ(platform_.output, "one\r\n");
  EXPECT_EQ(platform_.writes, 2);
  EXPECT_EQ(platform_.errors, "zavtok: standard output: EIO\n");
}

// The close makes one last check, with nothing to show, whatever else has ended the run.
TEST_F(ConsoleChannelTest, InterruptKeyPendingAtTheCloseShowsCaretC) {
  for (bool input_failed : {false, true}) {
    platform_ = MemoryPlatform();
    state_ = RunState();
    platform_.handles_differ = false;
    ConsoleChannel channel(platform_, state_);
    channel.Start();
    channel.Write("last");
    channel.EndLine();
    if (input_failed) state_.RecordFailure(Side::Input, "QUARVEL.TXT", EIO);
    platform_.break_after_write = platform_.writes;  // pressed once the last line was shown
    EXPECT_EQ(channel.EndRun(kStatusDone), kStatusInterrupted);
    EXPECT_EQ(platform_.output, "last\r\n^C\r\n");
    EXPECT_EQ(platform_.discards, 1);
    EXPECT_EQ(platform_.errors, input_failed ? "zavtok: QUARVEL.TXT: EIO\n" : "");
  }
}

// A buffer that cannot be had under a limit on address space ends the run as a failed write of
// the report does, with nothing written: no abort. The limit is set in a child, a little above
// what it holds already, and the buffer asked for is far larger than that margin.
TEST_F(ConsoleChannelTest, BufferThatCannotBeHadFailsTheRunWithoutAbort) {
#ifdef ZAVTOK_ADDRESS_SANITIZER
  GTEST_SKIP() << "AddressSanitizer's own mappings need more address space than the limit leaves";
#else
  const pid_t child = fork();
  if (child == 0) {
    unsigned long pages = 0;
    FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm == nullptr || std::fscanf(statm, "%lu", &pages) != 1) _exit(3);
    std::fclose(statm);
    const rlim_t limit = pages * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (4 << 20);
    const rlimit address_space{limit, limit};
    if (setrlimit(RLIMIT_AS, &address_space) != 0) _exit(3);
    ConsoleChannel channel(platform_, state_, 64 << 20);
    channel.Start();
    channel.Write("dropped");
    channel.EndLine();
    unsigned char* line = channel.BeginLine();
    std::memcpy(line, "also dropped\r\n", 14);
    channel.EndLineAt(line + 14);
    const bool failed =
        channel.EndRun(kStatusDone) == kStatusIoFailure && platform_.output.empty() &&
        platform_.writes == 0 &&
        platform_.errors ==
            "zavtok: standard output: " + std::string(platform_.ErrorText(ENOMEM)) + "\n";
    _exit(failed ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
#endif
}

// The key is taken once: pressed again before the run's last emission, it shows no second ^C.
TEST_F(ConsoleChannelTest, SecondInterruptKeyShowsNothingMore) {
  platform_.handles_differ = false;
  platform_.break_after_write = 0;
  platform_.break_again_after_write = 1;
  EXPECT_EQ(Report({"one", "\n", "two", "\n"}, 64), kStatusInterrupted);
  EXPECT_EQ(platform_.output, "one\r\n^C\r\n");
  EXPECT_EQ(platform_.discards, 1);
}

// A line begun with exactly the line room left in the buffer is stored in the buffer itself; one
// begun with a byte less goes through the room beside it. Either way the bytes come out whole.
TEST_F(ConsoleChannelTest, LineBegunAtTheEdgeOfTheRoomComesOutWhole) {
  const size_t buffer = 3 * kLineRoom;
  for (const size_t before : {buffer - kLineRoom - 1, buffer - kLineRoom, buffer - kLineRoom + 1}) {
    platform_ = MemoryPlatform();
    state_ = RunState();
    ConsoleChannel channel(platform_, state_, buffer);
    channel.Start();
    const std::string head(before, 'h');
    channel.Write(head);
    std::string line(kLineRoom - 2, 'x');
    line += "\r\n";
    unsigned char* out = channel.BeginLine();
    std::memcpy(out, line.data(), line.size());
    channel.EndLineAt(out + line.size());
    channel.Write("tail");
    EXPECT_EQ(channel.EndRun(kStatusDone), kStatusDone);
    EXPECT_EQ(platform_.output, head + line + "tail") << before << " bytes before the line";
  }
}

// After the output failed, the json form's closing line is not written after the hole; after a
// failed read it is, and a signal that cuts its write short ends the run as an interrupt.
TEST_F(ConsoleChannelTest, ClosingLineFollowsOnlyAWorkingOutput) {
  struct Case {
    Side failed;
    int write_error;
    std::string output;
    int status;
  };
  const Case cases[] = {
      {Side::Output, ENOSPC, "kept\n", kStatusIoFailure},
      {Side::Input, 0, "kept\nclosing\n", kStatusIoFailure},
      {Side::Input, EINTR, "kept\n", kStatusInterrupted},
  };
  for (const Case& c : cases) {
    platform_ = MemoryPlatform();
    state_ = RunState();
    ConsoleChannel channel(platform_, state_);
    channel.Start();
    channel.Write("kept\n");
    if (c.failed == Side::Output) {
      platform_.fail_write = 0;
      platform_.write_taken = 5;
      channel.EndDatabase();
    } else {
      state_.RecordFailure(Side::Input, "QUARVEL.TXT", EIO);
      if (c.write_error != 0) {
        platform_.fail_write = 1;
        platform_.write_error = c.write_error;
      }
    }
    channel.WriteClosingLine("closing\n");
    EXPECT_EQ(channel.EndRun(kStatusDone), c.status) << c.write_error;
    EXPECT_EQ(platform_.output, c.output) << c.write_error;
  }
}

}  // namespace
}  // namespace zavtok
