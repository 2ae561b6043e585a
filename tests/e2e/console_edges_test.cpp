// Edges of a run on the built program that only a real terminal or a real pipe shows: keys typed
// ahead of ^C on a terminal that keeps them, a terminfo clear that is nothing but a delay, a
// terminal whose first test fails, and a standard error that takes the run's note only seconds
// after the run has ended its report.
#include <fcntl.h>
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
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "e2e/process.h"
#include "e2e/terminal_run.h"
#include "report_text.h"

namespace zavtok {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// The program on a pseudo-terminal that is both its standard input and output and its controlling
// terminal, with the environment `environment`; standard error a pipe. The terminal passes bytes
// through as the program wrote them. The test keeps its own handle on the terminal's program side.
class ConsoleRun {
 public:
  ConsoleRun(const std::string& directory, const std::vector<std::string>& environment,
             bool flush_at_interrupt, std::vector<std::string> command = {ZAVTOK_BINARY}) {
    if (openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) std::abort();
    termios modes{};
    tcgetattr(slave_, &modes);
    modes.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    if (!flush_at_interrupt) modes.c_lflag |= NOFLSH;
    tcsetattr(slave_, TCSANOW, &modes);
    int errors[2];
    if (pipe(errors) != 0) std::abort();
    std::vector<char*> env;
    for (const std::string& entry : environment) env.push_back(const_cast<char*>(entry.c_str()));
    // A kernel the suite's run forces is forced here too.
    const char* kernel = std::getenv("ZAVTOK_SCAN_KERNEL");
    const std::string forced =
        std::string("ZAVTOK_SCAN_KERNEL=") + (kernel != nullptr ? kernel : "");
    if (kernel != nullptr) env.push_back(const_cast<char*>(forced.c_str()));
    env.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
      setsid();
      if (ioctl(slave_, TIOCSCTTY, 0) != 0 || chdir(directory.c_str()) != 0) _exit(125);
      dup2(slave_, STDIN_FILENO);
      dup2(slave_, STDOUT_FILENO);
      dup2(errors[1], STDERR_FILENO);
      closefrom(STDERR_FILENO + 1);
      std::vector<char*> arguments;
      for (std::string& word : command) arguments.push_back(word.data());
      arguments.push_back(nullptr);
      execvpe(arguments[0], arguments.data(), env.data());
      _exit(127);
    }
    close(errors[1]);
    errors_ = errors[0];
  }
  ~ConsoleRun() {
    if (status_ < 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close(master_);
    close(slave_);
    close(errors_);
  }

  pid_t pid() const { return pid_; }
  int slave() const { return slave_; }
  void Type(std::string_view keys) {
    if (write(master_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) std::abort();
  }

  // Reads what the terminal shows while the program runs, then its exit status; -1 at the
  // deadline.
  int Finish() {
    const auto deadline = Clock::now() + kTerminalDeadline;
    fcntl(master_, F_SETFL, O_NONBLOCK);
    while (Clock::now() < deadline) {
      char buffer[4096];
      ssize_t n;
      while ((n = read(master_, buffer, sizeof buffer)) > 0) shown.append(buffer, n);
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        while ((n = read(master_, buffer, sizeof buffer)) > 0) shown.append(buffer, n);
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        errors = ReadAll(errors_);
        return status_;
      }
      std::this_thread::sleep_for(milliseconds(2));
    }
    return -1;
  }

  std::string shown;
  std::string errors;

 private:
  int master_ = -1;
  int slave_ = -1;
  int errors_ = -1;
  pid_t pid_ = -1;
  int status_ = -1;
};

// With NOFLSH the terminal keeps what was typed ahead when ^C comes; the run must drop it itself,
// or "abc" would reach the shell as a command once the run has ended.
TEST(ConsoleEdgesTest, KeysTypedAheadOfTheInterruptKeyAreDropped) {
  ScratchDirectory directory;
  ASSERT_EQ(mkfifo((directory / "QUARVEL.TXT").c_str(), 0644), 0);
  ConsoleRun run(directory.path(), {"TERM=xterm", "LC_ALL=C.UTF-8"}, false);
  ASSERT_TRUE(WaitsIn(run.pid(), SYS_openat, -1, kTerminalDeadline)) << "the run never waited";
  run.Type("abc\n\x03");
  ASSERT_EQ(run.Finish(), 255) << run.shown;
  int queued = -1;
  ASSERT_EQ(ioctl(run.slave(), FIONREAD, &queued), 0);
  EXPECT_EQ(queued, 0) << "typed-ahead keys are left for the shell";
}

// A terminfo entry whose clear is only a padding delay sends nothing once the delay is dropped:
// the plain ANSI clear goes instead, so that the report still begins on an empty screen.
TEST(ConsoleEdgesTest, ClearThatIsOnlyADelayFallsBackToTheAnsiClear) {
  ScratchDirectory directory;
  directory.Write("QUARVEL.TXT", "V\t0001\tv\r\n");
  directory.Write("padded.src",
                  "zavtok-padded|a terminal whose clear is a delay alone,\n"
                  "\tam, cols#80, lines#24, clear=$<50>,\n");
  const std::string terminfo = directory / "terminfo";
  const Outcome compiled = RunProgram(
      "/bin/sh",
      {.directory = directory.path(), .arguments = {"-c", "tic -o terminfo padded.src"}});
  if (compiled.status == 127) GTEST_SKIP() << "tic is not installed";
  ASSERT_EQ(compiled.status, 0) << compiled.errors;
  ConsoleRun run(directory.path(), {"TERM=zavtok-padded", "TERMINFO=" + terminfo, "LC_ALL=C"},
                 true);
  ASSERT_EQ(run.Finish(), 0) << run.errors;
  EXPECT_EQ(run.shown.substr(0, 14), "\x1b[H\x1b[2JZAVTOK ") << run.shown;
}

// The first test of whether standard output is a terminal fails (strace makes the first ioctl
// answer EIO), yet standard input and output are one open file: the run draws on the screen, so
// it shows glyphs there too, and the database's TAB cannot reach the terminal raw.
TEST(ConsoleEdgesTest, RunOnTheScreenShowsGlyphsWhenTheFirstTerminalTestFails) {
  ScratchDirectory directory;
  directory.Write("QUARVEL.TXT", "Q\tx\r\n");
  const std::vector<std::string> traced = {
      "strace",      "-f",        "-qq",
      "-o",          "/dev/null", "-e",
      "trace=ioctl", "-e",        "inject=ioctl:error=EIO:when=1",
      ZAVTOK_BINARY};
  // A sanitized build's leak check cannot run under ptrace: it is turned off for this run.
  ConsoleRun run(
      directory.path(),
      {"TERM=xterm", "LC_ALL=C.UTF-8", "PATH=/usr/bin:/bin", "ASAN_OPTIONS=detect_leaks=0"}, true,
      traced);
  const int status = run.Finish();
  if (status == 127) GTEST_SKIP() << "strace is not installed";
  ASSERT_EQ(status, 0) << run.errors;
  EXPECT_NE(run.shown.find("Unknown line   : Q\u25CBx\r\n"), std::string::npos) << run.shown;
  EXPECT_EQ(run.shown.find('\t'), std::string::npos) << "a raw TAB reached the terminal";
}

// The run's note goes to standard error after the hooks are restored; a pipe that takes it only
// two seconds later must still get it, and no alarm of the run may end the process meanwhile.
TEST(ConsoleEdgesTest, NoteOnASlowStandardErrorArrivesAfterTheHooksAreGone) {
  ScratchDirectory directory;
  directory.Write("QUARVEL.TXT", "Q\nx\r\n");
  int errors[2];
  ASSERT_EQ(pipe(errors), 0);
  // The pipe is full before the run starts: its first byte waits for the test.
  fcntl(errors[1], F_SETFL, O_NONBLOCK);
  const std::string filler(4096, '.');
  size_t filled = 0;
  for (ssize_t n; (n = write(errors[1], filler.data(), filler.size())) > 0;) filled += n;
  fcntl(errors[1], F_SETFL, 0);
  const pid_t child = fork();
  if (child == 0) {
    const int input = open("/dev/null", O_RDONLY);
    const int output = open((directory / "report.txt").c_str(), O_WRONLY | O_CREAT, 0644);
    if (chdir(directory.path().c_str()) != 0 || input < 0 || output < 0) _exit(125);
    dup2(input, STDIN_FILENO);
    dup2(output, STDOUT_FILENO);
    dup2(errors[1], STDERR_FILENO);
    closefrom(STDERR_FILENO + 1);
    char* arguments[] = {const_cast<char*>(ZAVTOK_BINARY), nullptr};
    execv(ZAVTOK_BINARY, arguments);
    _exit(127);
  }
  close(errors[1]);
  std::this_thread::sleep_for(std::chrono::seconds(2));
  const std::string drained = ReadAll(errors[0]);
  close(errors[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  ASSERT_GE(drained.size(), filled);
  EXPECT_EQ(drained.substr(filled),
            "zavtok: note: 1 line feed without a carriage return: this format ends lines with CR "
            "LF, so those lines ran together (unix2dos converts the file); it is in line 1\n"
            "zavtok: note: QUARVEL.TXT holds no entry line\n");
}

}  // namespace
}  // namespace zavtok
