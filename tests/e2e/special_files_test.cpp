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

namespace zavtok {
namespace {

// The note a database of no entry line draws once it has been read to its end.
const std::string kNoEntryNote = "zavtok: note: QUARVEL.TXT holds no entry line\n";

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

constexpr milliseconds kDeadline(20000);

// One run of the program in `directory`, standard output `output` and standard input `input`
// (descriptors of the test, which keeps its own copies; /dev/null when -1), standard error a pipe.
// The environment holds only a UTF-8 locale, so that what a terminal shows is known to the byte.
class ProgramRun {
 public:
  ProgramRun(const std::string& directory, int output, int input = -1) {
    int errors[2];
    if (pipe2(errors, O_CLOEXEC) != 0) std::abort();
    char* arguments[] = {const_cast<char*>(ZAVTOK_BINARY), nullptr};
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
      dup2(output, STDOUT_FILENO);
      dup2(errors[1], STDERR_FILENO);
      closefrom(STDERR_FILENO + 1);
      execve(ZAVTOK_BINARY, arguments, environment);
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

}  // namespace
}  // namespace zavtok
