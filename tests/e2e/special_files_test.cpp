// The built program on the system's special files: a database whose read fails, a database that is
// a FIFO held open by the test, and a report on a pipe or on a terminal that is not the
// program's controlling one. Every wait has a deadline, and a program still running when its
// test ends is killed.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "e2e/process.h"
#include "report_text.h"
#include "sanitizer.h"

namespace zavtok {
namespace {

// The note a database of no entry line draws once it has been read to its end.
const std::string kNoEntryNote = "zavtok: note: QUARVEL.TXT holds no entry line\n";

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

constexpr milliseconds kDeadline(20000);

// One run of the program in `directory` with `options` (under the command `run_under`, such as
// strace, when it is given), standard output `output` and standard
// input `input` (descriptors of the test, which keeps its own copies; /dev/null when -1; output
// closed when -1), standard error a pipe.
// The environment holds only a UTF-8 locale, so that what a terminal shows is known to the byte.
class ProgramRun {
 public:
  ProgramRun(const std::string& directory, int output, int input = -1,
             const std::vector<std::string>& options = {},
             const std::vector<std::string>& run_under = {}) {
    int errors[2];
    if (pipe2(errors, O_CLOEXEC) != 0) std::abort();
    std::vector<char*> arguments;
    for (const std::string& word : run_under) arguments.push_back(const_cast<char*>(word.c_str()));
    arguments.push_back(const_cast<char*>(ZAVTOK_BINARY));
    for (const std::string& option : options)
      arguments.push_back(const_cast<char*>(option.c_str()));
    arguments.push_back(nullptr);
    char* environment[] = {const_cast<char*>("LC_ALL=C.UTF-8"), nullptr};
    pid_ = fork();
    if (pid_ == 0) {
      signal(SIGPIPE, SIG_DFL);
      // A session of its own: no controlling terminal, whatever standard output is.
      setsid();
      if (chdir(directory.c_str()) != 0) _exit(125);
      if (input < 0) input = open("/dev/null", O_RDONLY);
      if (input < 0) _exit(126);
      dup2(input, STDIN_FILENO);
      if (output >= 0) {
        dup2(output, STDOUT_FILENO);
      } else {
        close(STDOUT_FILENO);
      }
      dup2(errors[1], STDERR_FILENO);
      closefrom(STDERR_FILENO + 1);
      execvpe(arguments[0], arguments.data(), environment);
      _exit(127);
    }
    close(errors[1]);
    errors_ = errors[0];
  }
  ProgramRun(const ProgramRun&) = delete;
  ProgramRun& operator=(const ProgramRun&) = delete;

  ~ProgramRun() {
    if (pid_ > 0 && status_ < 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close(errors_);
  }

  pid_t pid() const { return pid_; }
  void Signal(int signal) { kill(pid_, signal); }

  // The exit status, 128 plus the signal that ended the program, or -1 at the deadline.
  int Wait() {
    const auto deadline = Clock::now() + kDeadline;
    while (status_ < 0 && Clock::now() < deadline) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      } else {
        std::this_thread::sleep_for(milliseconds(1));
      }
    }
    return status_;
  }

  // Standard error, once the program has ended.
  std::string errors() {
    if (status_ < 0) return "(the program has not ended)";
    return ReadAll(errors_);
  }

 private:
  pid_t pid_ = -1;
  int status_ = -1;
  int errors_ = -1;
};

// Appends to *text what `fd` gives next. False once the other end is gone (end of file, or EIO
// from a terminal's master) or at the deadline.
bool ReadMore(int fd, std::string* text, Clock::time_point deadline) {
  for (;;) {
    const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return false;
    pollfd ready{fd, POLLIN, 0};
    const int count = poll(&ready, 1, static_cast<int>(left.count()));
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return false;
    char buffer[65536];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    text->append(buffer, static_cast<size_t>(n));
    return true;
  }
}

// Reads from `fd` into *text until `wanted` is in it; false when it did not come.
bool ReadUntil(int fd, std::string* text, std::string_view wanted) {
  const auto deadline = Clock::now() + kDeadline;
  while (text->find(wanted) == std::string::npos) {
    if (!ReadMore(fd, text, deadline)) return false;
  }
  return true;
}

// All that `fd` gives until the other end is gone, or until the deadline.
std::string ReadToEnd(int fd) {
  const auto deadline = Clock::now() + kDeadline;
  std::string text;
  while (ReadMore(fd, &text, deadline)) {
  }
  return text;
}

// True when nothing waits to be read from `fd`.
bool NothingToRead(int fd) {
  pollfd ready{fd, POLLIN, 0};
  return poll(&ready, 1, 0) == 0;
}

// The whole report of a run on a database of no bytes as the system counts them: a FIFO or a
// file of /proc, whose size is 0.
std::string ReportOfEmptySize(const std::vector<std::string>& diagnostics) {
  return ExpectedReport("  0.0", diagnostics, {});
}

// The report as a UTF-8 terminal shows it: the banner's byte 225 as its letter.
std::string ShownInUtf8(std::string report) {
  return report.replace(report.find('\xE1'), 1, "\u00DF");
}

// A pseudo-terminal that passes the bytes through unchanged (no LF to CR LF), so that what its
// master reads is exactly what was written to its slave.
bool OpenPlainTerminal(int* master, int* slave) {
  termios modes{};
  if (openpty(master, slave, nullptr, nullptr, nullptr) != 0) return false;
  if (tcgetattr(*slave, &modes) != 0) return false;
  modes.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  return tcsetattr(*slave, TCSANOW, &modes) == 0;
}

// The program's own memory, read from address 0: the open succeeds, the read fails with EIO.
TEST(SpecialFileTest, DatabaseWhoseReadFailsIsNamedWithStatusOne) {
  ScratchDirectory directory;
  ASSERT_EQ(symlink("/proc/self/mem", (directory / "QUARVEL.TXT").c_str()), 0);
  int report[2];
  ASSERT_EQ(pipe2(report, O_CLOEXEC), 0);
  ProgramRun run(directory.path(), report[1]);
  close(report[1]);
  const std::string output = ReadToEnd(report[0]);
  close(report[0]);
  EXPECT_EQ(run.Wait(), 1);
  EXPECT_EQ(output, kExpectedBanner + "QUARVEL.TXT   :   0.0Kb\r\n\r\n");
  EXPECT_EQ(run.errors(), "zavtok: QUARVEL.TXT: Input/output error\n");
}

// The database is a FIFO whose one line draws a diagnostic; the test keeps its writing end open
// until it lets the database end, so the program waits in read(2) in between.
class HeldDatabaseTest : public ::testing::Test {
 protected:
  static constexpr std::string_view kLine = "Q is no kind of line\r\n";
  static inline const std::string kDiagnostic = "Unknown line   : Q is no kind of line";

  void SetUp() override {
    const std::string path = directory_ / "QUARVEL.TXT";
    ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
    // Read and write: the open does not wait for a reader, and the FIFO's bytes stay while no
    // one else has it open.
    fifo_ = open(path.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fifo_, 0) << std::strerror(errno);
    struct stat status;
    ASSERT_EQ(fstat(fifo_, &status), 0);
    fifo_inode_ = status.st_ino;
    ASSERT_EQ(write(fifo_, kLine.data(), kLine.size()), static_cast<ssize_t>(kLine.size()));
  }

  void TearDown() override { LetTheDatabaseEnd(); }

  void LetTheDatabaseEnd() {
    if (fifo_ >= 0) close(fifo_);
    fifo_ = -1;
  }

  // Waits until the program has taken the line and sleeps in read(2) of the FIFO again, so
  // that whatever the line made it write has been written. False at the deadline.
  bool WaitUntilTheLineIsTaken(pid_t pid) {
    const std::string syscall_path = "/proc/" + std::to_string(pid) + "/syscall";
    const auto deadline = Clock::now() + kDeadline;
    while (Clock::now() < deadline) {
      int unread = -1;
      long number = -1;
      unsigned long fd = 0;
      if (ioctl(fifo_, FIONREAD, &unread) == 0 && unread == 0) {
        if (FILE* file = std::fopen(syscall_path.c_str(), "r")) {
          const int fields = std::fscanf(file, "%ld 0x%lx", &number, &fd);
          std::fclose(file);
          struct stat status;
          const std::string fd_path = "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd);
          if (fields == 2 && number == SYS_read && stat(fd_path.c_str(), &status) == 0 &&
              status.st_ino == fifo_inode_) {
            return true;
          }
        }
      }
      std::this_thread::sleep_for(milliseconds(1));
    }
    return false;
  }

  ScratchDirectory directory_;
  int fifo_ = -1;
  ino_t fifo_inode_ = 0;
};

// A pipe gets the report in whole buffers: nothing of this short report before the end.
TEST_F(HeldDatabaseTest, PipeGetsNothingBeforeTheEnd) {
  int report[2];
  ASSERT_EQ(pipe2(report, O_CLOEXEC), 0);
  ProgramRun run(directory_.path(), report[1]);
  close(report[1]);
  ASSERT_TRUE(WaitUntilTheLineIsTaken(run.pid())) << "the program never waited for more";
  EXPECT_TRUE(NothingToRead(report[0])) << "a line came through the pipe before the end";

  LetTheDatabaseEnd();
  const std::string output = ReadToEnd(report[0]);
  close(report[0]);
  EXPECT_EQ(run.Wait(), 0);
  EXPECT_EQ(output, ReportOfEmptySize({kDiagnostic}));
  EXPECT_EQ(run.errors(), kNoEntryNote);
}

// A terminal is a character device: it gets each line as it ends, here while the program still
// waits for the rest of the database. The terminal is standard output only, and standard input
// is /dev/null, so the report goes as plain lines, its glyphs in the terminal's UTF-8.
TEST_F(HeldDatabaseTest, TerminalGetsEachLineAsItEnds) {
  int master = -1, slave = -1;
  ASSERT_TRUE(OpenPlainTerminal(&master, &slave)) << std::strerror(errno);
  ProgramRun run(directory_.path(), slave);
  close(slave);
  const std::string report = ShownInUtf8(ReportOfEmptySize({kDiagnostic}));
  const std::string up_to_diagnostic =
      report.substr(0, report.find(kDiagnostic) + kDiagnostic.size() + 2);

  std::string shown;
  EXPECT_TRUE(ReadUntil(master, &shown, up_to_diagnostic))
      << "shown while the database was held open: " << shown;
  EXPECT_EQ(shown, up_to_diagnostic);

  LetTheDatabaseEnd();
  EXPECT_TRUE(ReadUntil(master, &shown, report)) << shown;
  EXPECT_EQ(run.Wait(), 0);
  EXPECT_EQ(shown, report);
  EXPECT_EQ(run.errors(), kNoEntryNote);
  close(master);
}

// Which run the program makes depends on whether standard input and output are one open file:
// only then does it own the screen, clearing it and ending at the interrupt key with ^C.

// Two terminals, one on each handle, are two files: the report goes as plain lines, uncleared.
TEST(StandardHandlesTest, TwoTerminalsAreTwoFiles) {
  ScratchDirectory directory;
  directory.Write("QUARVEL.TXT", "Q is no kind of line\r\n");
  int input_master = -1, input = -1, master = -1, output = -1;
  ASSERT_TRUE(OpenPlainTerminal(&input_master, &input)) << std::strerror(errno);
  ASSERT_TRUE(OpenPlainTerminal(&master, &output)) << std::strerror(errno);
  ProgramRun run(directory.path(), output, input);
  close(input);
  close(output);
  const std::string report =
      ShownInUtf8(ReportOfEmptySize({"Unknown line   : Q is no kind of line"}));
  std::string shown;
  EXPECT_TRUE(ReadUntil(master, &shown, report)) << shown;
  EXPECT_EQ(run.Wait(), 0);
  EXPECT_EQ(shown, report) << "no clearing before the banner";
  close(master);
  close(input_master);
}

// One file opened twice, once for each handle, is two open files: the run is not the screen's,
// so the file gets whole buffers and nothing while the run waits for the database (a run that
// owned the screen would show each line at once).
TEST_F(HeldDatabaseTest, OneFileOpenedTwiceIsTwoOpenFiles) {
  const std::string path = directory_ / "report.txt";
  const int output = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const int input = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(output, 0);
  ASSERT_GE(input, 0);
  ProgramRun run(directory_.path(), output, input);
  close(output);
  close(input);
  ASSERT_TRUE(WaitUntilTheLineIsTaken(run.pid())) << "the program never waited for more";
  EXPECT_EQ(ReadFile(path), "") << "a line reached the file before the end";

  LetTheDatabaseEnd();
  EXPECT_EQ(run.Wait(), 0);
  EXPECT_EQ(ReadFile(path), ReportOfEmptySize({kDiagnostic}));
  EXPECT_EQ(run.errors(), kNoEntryNote);
}

// Which read(2) of a run, counting from 1, is the first after the open of `name`, in a trace of
// `strace -e trace=read,openat`; 0 when there is none.
int FirstReadOf(const std::string& name, const std::string& lines) {
  int reads = 0;
  bool opened = false;
  for (size_t at = 0; at < lines.size(); at = lines.find('\n', at) + 1) {
    const std::string line = lines.substr(at, lines.find('\n', at) - at);
    if (line.find("openat(AT_FDCWD, \"" + name + "\"") != std::string::npos) opened = true;
    if (line.find(" read(") != std::string::npos || line.rfind("read(", 0) == 0) {
      ++reads;
      if (opened) return reads;
    }
    if (lines.find('\n', at) == std::string::npos) break;
  }
  return 0;
}

// The database's descriptor is never one of the standard handles, even with standard output
// closed, where open(2) would hand out 1: the ending run's writer, which opens /proc/self/fd/1 anew
// so as not to wait, would then write the report into the database. Here the database is a FIFO
// holding one block of unknown lines, and SIGTERM comes as that block is read (strace sends it as
// the read begins), so that the report's first emission belongs to an ending run. The FIFO's next
// reader must find none of the report; the closed output itself fails as always.
TEST(ClosedOutputTest, DatabaseNeverTakesTheNumberOfAClosedStandardOutput) {
#ifdef ZAVTOK_ADDRESS_SANITIZER
  GTEST_SKIP() << "the sanitizer's leak check does not work under strace";
#endif
  ScratchDirectory directory;
  const std::string path = directory / "db.txt";
  std::string block;
  while (block.size() < 65536) block += "Q1\r\n";
  // Where the database's first read falls among the reads of the run: the dynamic loader reads
  // before it. Counted on a regular file of the same name, standard output closed as below.
  directory.Write("db.txt", block);
  const std::string trace = directory / "trace.txt";
  {
    ProgramRun counted(directory.path(), -1, -1, {"db.txt"},
                       {"strace", "-f", "-qq", "-o", trace, "-e", "trace=read,openat"});
    const int status = counted.Wait();
    if (status == 127) GTEST_SKIP() << "strace is not installed";
    ASSERT_EQ(status, 1) << counted.errors();
  }
  const int first_read = FirstReadOf("db.txt", ReadFile(trace));
  ASSERT_GT(first_read, 0) << "the database was never read:\n" << ReadFile(trace);
  ASSERT_EQ(unlink(path.c_str()), 0);

  ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
  // Read and write, without waiting: the open does not wait for a reader, and the FIFO keeps its
  // bytes while the program has it open and after.
  const int fifo = open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(fifo, 0) << std::strerror(errno);
  ASSERT_EQ(write(fifo, block.data(), block.size()), static_cast<ssize_t>(block.size()))
      << "the FIFO does not hold one block";
  ProgramRun run(directory.path(), -1, -1, {"db.txt"},
                 {"strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=read", "-e",
                  "inject=read:signal=SIGTERM:when=" + std::to_string(first_read)});
  EXPECT_EQ(run.Wait(), 255);
  // No line but the failure of the closed output.
  const std::string errors = run.errors();
  EXPECT_TRUE(errors.empty() || errors == "zavtok: standard output: Bad file descriptor\n")
      << errors;
  std::string left;
  char buffer[65536];
  for (ssize_t n; (n = read(fifo, buffer, sizeof buffer)) > 0;) left.append(buffer, n);
  close(fifo);
  EXPECT_EQ(left.find("ZAVTOK"), std::string::npos) << "the report went into the database";
  EXPECT_EQ(left.find("Unknown line"), std::string::npos) << "the report went into the database";
  EXPECT_EQ(left.find_first_not_of("Q1\r\n"), std::string::npos) << left.substr(0, 200);
}

// With standard input closed, open(2) hands the database the number 0; the program moves it above
// the standard handles, so that it is never read as standard input would be. strace shows every
// read after the database's open on a descriptor above 2.
TEST(ClosedInputTest, DatabaseNeverTakesTheNumberOfAClosedStandardInput) {
#ifdef ZAVTOK_ADDRESS_SANITIZER
  GTEST_SKIP() << "the sanitizer's leak check does not work under strace";
#endif
  ScratchDirectory directory;
  directory.Write("db.txt", "V\t0001\tv\r\n");
  const std::string trace = directory / "trace.txt";
  const std::string report = directory / "report.txt";
  const int output = open(report.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(output, 0);
  ProgramRun run(directory.path(), output, -1, {"db.txt"},
                 {"strace", "-f", "-qq", "-o", trace, "-e", "trace=read,openat", "/bin/sh", "-c",
                  "exec \"$0\" \"$@\" 0<&-"});
  close(output);
  const int status = run.Wait();
  if (status == 127) GTEST_SKIP() << "strace is not installed";
  ASSERT_EQ(status, 0) << run.errors();
  EXPECT_NE(ReadFile(report).find("Found and checked"), std::string::npos);
  const std::string lines = ReadFile(trace);
  const size_t opened = lines.find("openat(AT_FDCWD, \"db.txt\"");
  ASSERT_NE(opened, std::string::npos) << lines;
  EXPECT_NE(lines.find("= 0\n", opened), std::string::npos) << "the open got no standard number";
  const std::string after = lines.substr(lines.find('\n', opened) + 1);
  EXPECT_NE(after.find("read(3,"), std::string::npos) << after;
  for (const char* standard : {"read(0,", "read(1,", "read(2,"}) {
    EXPECT_EQ(after.find(standard), std::string::npos) << after;
  }
}

// A SIGTERM that lands between two calls, not in one, still makes the next call one that does not
// wait: the report's write to a full pipe fails at once rather than waiting for the backstop
// alarm that ends any wait. strace sends the signal as the database's first read returns and
// shows whether a write was cut short.
TEST(SignalBetweenCallsTest, NoLaterCallWaitsForTheBackstop) {
#ifdef ZAVTOK_ADDRESS_SANITIZER
  GTEST_SKIP() << "the sanitizer's leak check does not work under strace";
#endif
  ScratchDirectory directory;
  directory.Write("db.txt", "V\t0001\tv\r\nQ\r\n");
  const std::string trace = directory / "trace.txt";
  {
    ProgramRun counted(directory.path(), -1, -1, {"db.txt"},
                       {"strace", "-f", "-qq", "-o", trace, "-e", "trace=read,openat"});
    const int status = counted.Wait();
    if (status == 127) GTEST_SKIP() << "strace is not installed";
  }
  const int first_read = FirstReadOf("db.txt", ReadFile(trace));
  ASSERT_GT(first_read, 0) << "the database was never read:\n" << ReadFile(trace);
  int full[2];
  ASSERT_EQ(pipe2(full, O_CLOEXEC), 0);
  ASSERT_EQ(fcntl(full[1], F_SETFL, O_NONBLOCK), 0);
  const std::string chunk(4096, 'x');
  while (write(full[1], chunk.data(), chunk.size()) > 0) {
  }
  ASSERT_EQ(fcntl(full[1], F_SETFL, 0), 0);
  ProgramRun run(directory.path(), full[1], -1, {"db.txt"},
                 {"strace", "-f", "-qq", "-o", trace, "-e", "trace=read,write", "-e",
                  "inject=read:signal=SIGTERM:when=" + std::to_string(first_read)});
  close(full[1]);
  EXPECT_EQ(run.Wait(), 255) << run.errors();
  close(full[0]);
  const std::string lines = ReadFile(trace);
  EXPECT_NE(lines.find("SIGTERM"), std::string::npos) << lines;
  // A write that waited for the full pipe shows as cut short by the backstop's SIGALRM (which may
  // also come, late, on a loaded machine, to a run that never waited).
  for (size_t at = lines.find("write("); at != std::string::npos;
       at = lines.find("write(", at + 1)) {
    const std::string line = lines.substr(at, lines.find('\n', at) - at);
    EXPECT_EQ(line.find("ERESTART"), std::string::npos) << "a write waited:\n" << lines;
    EXPECT_EQ(line.find("EINTR"), std::string::npos) << "a write waited:\n" << lines;
  }
}

// The database comes through a pipe or a FIFO whose writer the test holds: it writes `first`;
// when `rest` is not empty, waits until the program has taken it and waits for more, then
// writes `rest` (or, with `signal`, sends it the signal instead and waits for its end); then
// closes.
class SlowWriterTest : public ::testing::Test {
 protected:
  struct Outcome {
    int status;
    std::string output;
    std::string errors;
  };

  Outcome Run(bool fifo, std::string_view first, std::string_view rest, int signal = 0) {
    int database[2] = {-1, -1};
    std::vector<std::string> options = {"--strict", "--format=gcc"};
    const std::string path = directory_ / "db.txt";
    if (fifo) {
      EXPECT_EQ(mkfifo(path.c_str(), 0644), 0);
      options.push_back("db.txt");
    } else {
      EXPECT_EQ(pipe2(database, O_CLOEXEC), 0);
      options.push_back("-");
    }
    int report[2];
    EXPECT_EQ(pipe2(report, O_CLOEXEC), 0);
    ProgramRun run(directory_.path(), report[1], fifo ? -1 : database[0], options);
    close(report[1]);
    int writer = database[1];
    if (fifo) {
      const auto deadline = Clock::now() + kDeadline;
      while ((writer = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) < 0 &&
             errno == ENXIO && Clock::now() < deadline) {
        std::this_thread::sleep_for(milliseconds(1));
      }
      fcntl(writer, F_SETFL, 0);
    } else {
      close(database[0]);
    }
    EXPECT_GE(writer, 0) << "the program never opened the database";
    EXPECT_EQ(write(writer, first.data(), first.size()), static_cast<ssize_t>(first.size()));
    Outcome outcome;
    if (!rest.empty() || signal != 0) {
      if (!WaitsForMore(run.pid(), writer)) {
        ADD_FAILURE() << "the program did not wait for more after taking the first bytes";
      } else if (signal != 0) {
        run.Signal(signal);
        // Ended by the signal while the writer still holds its end.
        EXPECT_NE(run.Wait(), -1);
      } else {
        EXPECT_EQ(write(writer, rest.data(), rest.size()), static_cast<ssize_t>(rest.size()));
      }
    }
    close(writer);
    outcome.output = ReadToEnd(report[0]);
    close(report[0]);
    outcome.status = run.Wait();
    outcome.errors = run.errors();
    if (fifo) unlink(path.c_str());
    return outcome;
  }

  // True once the program has taken every byte written to `writer` and waits in read(2) again.
  static bool WaitsForMore(pid_t pid, int writer) {
    const auto deadline = Clock::now() + milliseconds(5000);
    int unread = -1;
    while ((ioctl(writer, FIONREAD, &unread) != 0 || unread != 0) && Clock::now() < deadline) {
      std::this_thread::sleep_for(milliseconds(1));
    }
    return unread == 0 && WaitsInRead(pid, deadline);
  }

  // True once the process `pid` waits inside read(2), seen twice 10 ms apart, before `until`.
  static bool WaitsInRead(pid_t pid, Clock::time_point until) {
    const std::string path = "/proc/" + std::to_string(pid) + "/syscall";
    int seen = 0;
    while (Clock::now() < until) {
      long number = -1;
      bool waiting = false;
      if (FILE* file = std::fopen(path.c_str(), "r")) {
        waiting = std::fscanf(file, "%ld", &number) == 1 && number == SYS_read;
        std::fclose(file);
      }
      seen = waiting ? seen + 1 : 0;
      if (seen == 2) return true;
      std::this_thread::sleep_for(milliseconds(10));
    }
    return false;
  }

  ScratchDirectory directory_;
};

// A Ctrl-Z that is the last byte of one read, with a byte in a later one: the note says that bytes
// followed it, and --strict fails the run, as when all the bytes come in one write. A Ctrl-Z that
// is the last byte of all draws no note.
TEST_F(SlowWriterTest, CtrlZAtTheEndOfAReadDrawsTheNoteWhenBytesComeLater) {
  const std::string entry = "V\t0001\tn\r\n";
  for (const bool fifo : {false, true}) {
    SCOPED_TRACE(fifo ? "FIFO" : "pipe");
    const std::string name = fifo ? "db.txt" : "(standard input)";
    const Outcome later = Run(fifo, entry + "\x1A", "Q");
    EXPECT_EQ(later.output,
              name +
                  ":2:1: warning: a Ctrl-Z at line 2 ends the text; the bytes after it were not "
                  "checked\n");
    EXPECT_EQ(later.status, 3);
    EXPECT_EQ(later.errors, "");
    const Outcome last = Run(fifo, entry + "\x1A", "");
    EXPECT_EQ(last.output, "");
    EXPECT_EQ(last.status, 0);
    EXPECT_EQ(last.errors, "");
    // The read past the Ctrl-Z gives way to a signal as every read does.
    const Outcome ended = Run(fifo, entry + "\x1A", "", SIGTERM);
    EXPECT_EQ(ended.output, "");
    EXPECT_EQ(ended.status, 255);
    EXPECT_EQ(ended.errors, "");
  }
}

// At a terminal the Ctrl-Z ends the text as the user typed it: what is typed after it is never
// asked for, and the run ends at once, without a note. Typed here as ^V ^Z, which the terminal
// takes as the byte itself, then ^D, which hands it over alone.
TEST(TypedCtrlZTest, CtrlZTypedAtATerminalEndsTheTextThere) {
  ScratchDirectory directory;
  int master = -1;
  int slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  termios modes{};
  ASSERT_EQ(tcgetattr(slave, &modes), 0);
  // The CR typed stays a CR, so that the line ends as DOS text ends it.
  modes.c_iflag &= ~static_cast<tcflag_t>(ICRNL);
  modes.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  ASSERT_EQ(tcsetattr(slave, TCSANOW, &modes), 0);
  const std::string typed = "V\t0001\tv\r\n\x16\x1a\x04Q\n";
  ASSERT_EQ(write(master, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
  int report[2];
  ASSERT_EQ(pipe2(report, O_CLOEXEC), 0);
  ProgramRun run(directory.path(), report[1], slave, {"--strict", "--format=gcc", "-"});
  close(report[1]);
  close(slave);
  EXPECT_EQ(ReadToEnd(report[0]), "");
  close(report[0]);
  EXPECT_EQ(run.Wait(), 0) << "the run did not end at the Ctrl-Z";
  EXPECT_EQ(run.errors(), "");
  close(master);
}

// A regular file that grows while it is read: the size taken as the run began says where the
// text ended, and a Ctrl-Z that was the file's last byte then draws no note, though bytes are
// added after it before the program reads it. The report, far larger than its pipe, holds the
// program in write(2) until the bytes are added.
TEST(GrowingFileTest, CtrlZThatWasTheLastByteDrawsNoNote) {
  ScratchDirectory directory;
  // An entry line first, so that no note but the Ctrl-Z's could come.
  std::string database = "V\t0001\tvendor\r\n";
  int lines = 1;
  for (; database.size() < 1024 * 1024; ++lines) database += "Q1\r\n";
  database += "\x1A";
  directory.Write("db.txt", database);
  int report[2];
  ASSERT_EQ(pipe2(report, O_CLOEXEC), 0);
  ProgramRun run(directory.path(), report[1], -1, {"--strict", "--format=gcc", "db.txt"});
  close(report[1]);
  std::string output;
  // The first bytes of the report, then the program waits for the pipe to take more.
  ASSERT_TRUE(ReadUntil(report[0], &output, "db.txt:2:1: error: Unknown line   : Q1\n"));
  {
    const std::string syscall = "/proc/" + std::to_string(run.pid()) + "/syscall";
    const auto deadline = Clock::now() + kDeadline;
    long number = -1;
    while (number != SYS_write && Clock::now() < deadline) {
      std::this_thread::sleep_for(milliseconds(5));
      if (FILE* file = std::fopen(syscall.c_str(), "r")) {
        if (std::fscanf(file, "%ld", &number) != 1) number = -1;
        std::fclose(file);
      }
    }
    ASSERT_EQ(number, SYS_write) << "the program never waited for its pipe";
  }
  {
    const int file = open((directory / "db.txt").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(file, 0);
    ASSERT_EQ(write(file, "QQQ", 3), 3);
    close(file);
  }
  output += ReadToEnd(report[0]);
  close(report[0]);
  EXPECT_EQ(run.Wait(), 3) << "the unknown lines fail --strict";
  EXPECT_EQ(output.find("note"), std::string::npos) << output.substr(output.size() - 200);
  EXPECT_TRUE(
      output.ends_with("db.txt:" + std::to_string(lines) + ":1: error: Unknown line   : Q1\n"))
      << output.substr(output.size() - 200);
  EXPECT_EQ(run.errors(), "");
}

// Standard input that stands partway into a file, as after `{ read -r x; zavtok -; } < file`: the
// size counts from where it stands, as the Ctrl-Z's place does, so the Ctrl-Z that is the file's
// last byte draws no note, and the size is that of the text checked.
TEST(PartlyReadInputTest, SizeAndCtrlZCountFromWhereStandardInputStands) {
  ScratchDirectory directory;
  directory.Write("h.txt", "#header\r\nV\t0001\tn\r\n\x1A");
  struct Case {
    const char* form;
    std::string output;
  };
  const Case cases[] = {
      {"--format=gcc", ""},
      {"--format=json",
       "{\"file\":\"(standard input)\",\"size\":11,\"entries\":{\"vendor\":1,\"device\":0,"
       "\"oem\":0,\"subsystem\":0,\"revision\":0,\"xcode\":0},\"checked\":1,\"comments\":0,"
       "\"blanks\":0,\"unknown\":0,\"diagnostics\":0,\"complete\":true}\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.form);
    const int input = open((directory / "h.txt").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(input, 0);
    // Where a shell's `read -r x` leaves it: after the first LF.
    ASSERT_EQ(lseek(input, 9, SEEK_SET), 9);
    int report[2];
    ASSERT_EQ(pipe2(report, O_CLOEXEC), 0);
    ProgramRun run(directory.path(), report[1], input, {"--strict", c.form, "-"});
    close(report[1]);
    close(input);
    EXPECT_EQ(ReadToEnd(report[0]), c.output);
    close(report[0]);
    EXPECT_EQ(run.Wait(), 0);
    EXPECT_EQ(run.errors(), "");
  }
}

}  // namespace
}  // namespace zavtok
