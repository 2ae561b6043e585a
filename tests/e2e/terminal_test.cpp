// The built program on a real pseudo-terminal: the clearing, the safe form of every byte, and
// what the interrupt key and a request to terminate do. The test holds the terminal's other end;
// every wait has a deadline, so a run that hangs fails the test instead of the suite.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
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

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

constexpr milliseconds kDeadline(20000);

constexpr std::string_view kXtermClear = "\x1b[H\x1b[2J";  // also the clear of no entry at all
constexpr std::string_view kVt100Clear = "\x1b[H\x1b[J";   // its entry's "$<50>" delay dropped

// What the program's standard input is.
enum class Input {
  kTerminal,             // the terminal's one open file, also its standard output
  kTerminalOpenedAgain,  // the same terminal, opened a second time by its name
  kControllingTerminal,  // /dev/tty
  kNull,                 // /dev/null
};

struct TerminalLaunch {
  std::string directory;
  Input input = Input::kTerminal;
  std::string output_path;  // standard output: this file, or the terminal when empty
  std::string term = "xterm";
};

bool HasTerminfoEntry(const std::string& name) {
  for (const char* root : {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"}) {
    const std::string path = std::string(root) + "/" + name[0] + "/" + name;
    if (access(path.c_str(), R_OK) == 0) return true;
  }
  return false;
}

// One run of the program with the slave side of a pseudo-terminal as its controlling terminal.
// The terminal passes bytes through unchanged (no LF to CR LF), so what it shows is exactly what
// the program wrote.
class TerminalRun {
 public:
  explicit TerminalRun(const TerminalLaunch& launch) {
    int slave = -1;
    if (openpty(&master_, &slave, nullptr, nullptr, nullptr) != 0) std::abort();
    termios modes{};
    tcgetattr(slave, &modes);
    modes.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    tcsetattr(slave, TCSANOW, &modes);
    const std::string slave_name = ttyname(slave);
    int errors[2];
    if (pipe(errors) != 0) std::abort();

    const std::string term = "TERM=" + launch.term;
    std::vector<char*> environment = {const_cast<char*>(term.c_str()),
                                      const_cast<char*>("LC_ALL=C.UTF-8"), nullptr};
    char* arguments[] = {const_cast<char*>(ZAVTOK_BINARY), nullptr};

    pid_ = fork();
    if (pid_ == 0) {
      signal(SIGPIPE, SIG_DFL);
      setsid();
      if (ioctl(slave, TIOCSCTTY, 0) != 0) _exit(124);
      if (chdir(launch.directory.c_str()) != 0) _exit(125);
      int input = slave;
      if (launch.input == Input::kTerminalOpenedAgain) input = open(slave_name.c_str(), O_RDWR);
      if (launch.input == Input::kControllingTerminal) input = open("/dev/tty", O_RDWR);
      if (launch.input == Input::kNull) input = open("/dev/null", O_RDONLY);
      int output = slave;
      if (!launch.output_path.empty()) {
        output = open(launch.output_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      }
      if (input < 0 || output < 0) _exit(126);
      dup2(input, STDIN_FILENO);
      dup2(output, STDOUT_FILENO);
      dup2(errors[1], STDERR_FILENO);
      closefrom(STDERR_FILENO + 1);
      execve(ZAVTOK_BINARY, arguments, environment.data());
      _exit(127);
    }
    close(slave);
    close(errors[1]);
    errors_ = errors[0];
  }

  ~TerminalRun() {
    if (pid_ > 0 && status_ < 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close(master_);
    close(errors_);
  }

  void Signal(int signal) { kill(pid_, signal); }

  // Types `keys` on the terminal.
  void Type(std::string_view keys) {
    if (write(master_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) std::abort();
  }

  // Reads what the terminal shows until `text` has appeared; false at the deadline or when the
  // program closed the terminal first.
  bool ReadUntil(std::string_view text) {
    const auto deadline = Clock::now() + kDeadline;
    while (shown_.find(text) == std::string::npos) {
      if (Clock::now() >= deadline || !ReadSome(deadline)) return false;
    }
    return true;
  }

  // Reads until the program has closed the terminal, then answers its exit status: the status,
  // 128 plus the signal that ended it, or -1 at the deadline.
  int Finish() {
    const auto deadline = Clock::now() + kDeadline;
    while (Clock::now() < deadline && ReadSome(deadline)) {
    }
    while (Clock::now() < deadline) {
      int status = 0;
      const pid_t done = waitpid(pid_, &status, WNOHANG);
      if (done == pid_) {
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return status_;
      }
      std::this_thread::sleep_for(milliseconds(2));
    }
    return -1;
  }

  const std::string& shown() const { return shown_; }

  // Standard error, once the program has ended.
  std::string errors() {
    if (status_ < 0) return "(the program has not ended)";
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = read(errors_, buffer, sizeof buffer)) > 0) text.append(buffer, n);
    return text;
  }

 private:
  // Reads what has come; false once no end of the terminal is open on the program's side.
  bool ReadSome(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
    pollfd ready{master_, POLLIN, 0};
    const int count = poll(&ready, 1, static_cast<int>(std::max<int64_t>(left.count(), 0)));
    if (count <= 0) return count == 0 || errno == EINTR;
    char buffer[65536];
    const ssize_t n = read(master_, buffer, sizeof buffer);
    if (n > 0) shown_.append(buffer, static_cast<size_t>(n));
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return true;
    return n > 0;  // EIO: the program's side is closed
  }

  int master_ = -1;
  int errors_ = -1;
  pid_t pid_ = -1;
  int status_ = -1;
  std::string shown_;
};

// A database with one line of every byte that could drive a terminal, and its report in both
// forms: as a file gets it, and as a UTF-8 terminal shows it.
const std::string kHostileDatabase = std::string("V\t0001\tfine\r\n") +
                                     "Q\t\x1b]0;title\x07\x1b[2J\xE1" +
                                     std::string("\0\x01\x7f\xB0\x08\r\n", 7);

std::string HostileReport(std::string_view banner_end, std::string_view hostile_line) {
  return "ZAVTOK Version 0.02" + std::string(banner_end) +
         "\r\n\r\nQUARVEL.TXT   :   0.0Kb\r\n\r\nUnknown line   : " + std::string(hostile_line) +
         "\r\n" + ExpectedSummary({.vendors = 1});
}

const std::string kHostileShown =
    HostileReport("\u00DF", "Q\u25CB\u2190]0;title\a\u2190[2J\u00DF \u263A\u2302\u2591\b");
const std::string kHostileInFile =
    HostileReport("\xE1", std::string("Q\t\x1b]0;title\x07\x1b[2J\xE1\0\x01\x7f\xB0\x08", 22));

// Unknown lines, numbered so that a gap or a repeat in the report shows: a report far larger
// than the terminal holds, so the run waits while the test does not read.
constexpr int kLongLines = 20000;

std::string LongDatabase() {
  std::string database;
  char line[64];
  for (int i = 0; i < kLongLines; ++i) {
    std::snprintf(line, sizeof line, "Q%06d%s\r\n", i, std::string(45, 'x').c_str());
    database += line;
  }
  return database;
}

std::string LongDiagnostics() {
  std::string diagnostics;
  char line[96];
  for (int i = 0; i < kLongLines; ++i) {
    std::snprintf(line, sizeof line, "Unknown line   : Q%06d%s\r\n", i,
                  std::string(45, 'x').c_str());
    diagnostics += line;
  }
  return diagnostics;
}

class TerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    int master, slave;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0)
        << "no pseudo-terminal here: " << std::strerror(errno);
    close(master);
    close(slave);
  }

  TerminalLaunch At(Input input, std::string term = "xterm") {
    TerminalLaunch launch;
    launch.directory = directory_.path();
    launch.input = input;
    launch.term = std::move(term);
    return launch;
  }

  // Starts a console run of the long database and waits until the report has begun; the
  // signal hooks are in place from then on.
  void StartLongRun(TerminalRun& run) {
    ASSERT_TRUE(run.ReadUntil("Kb\r\n\r\nUnknown line")) << run.shown().substr(0, 200);
  }

  // Checks that the terminal showed, after the size line, whole lines of the report in order from
  // the first, fewer than all, and then `ending`.
  void ExpectSomeDiagnosticsThen(const std::string& shown, std::string_view ending) {
    const std::string_view header = "Kb\r\n\r\n";
    const size_t start = shown.find(header);
    ASSERT_NE(start, std::string::npos);
    EXPECT_EQ(shown.substr(0, kXtermClear.size()), kXtermClear);
    ASSERT_GE(shown.size(), start + header.size() + ending.size() + 2);
    EXPECT_EQ(shown.substr(shown.size() - ending.size()), ending);
    const std::string diagnostics =
        shown.substr(start + header.size(), shown.size() - start - header.size() - ending.size());
    EXPECT_EQ(diagnostics, long_diagnostics_.substr(0, diagnostics.size()));
    EXPECT_LT(diagnostics.size(), long_diagnostics_.size());
    EXPECT_EQ(diagnostics.substr(diagnostics.size() - 2), "\r\n") << "ends inside a line";
  }

  ScratchDirectory directory_;
  const std::string long_diagnostics_ = LongDiagnostics();
};

TEST_F(TerminalTest, ConsoleIsClearedFirstAndEveryByteShowsAsItsGlyph) {
  directory_.Write("QUARVEL.TXT", kHostileDatabase);
  struct Case {
    Input input;
    std::string term;
    std::string_view cleared;
  };
  const Case cases[] = {
      {Input::kTerminal, "xterm", kXtermClear},
      {Input::kTerminalOpenedAgain, "xterm", kXtermClear},
      {Input::kControllingTerminal, "xterm", kXtermClear},
      {Input::kTerminal, "vt100", HasTerminfoEntry("vt100") ? kVt100Clear : kXtermClear},
      {Input::kTerminal, "no-such-terminal", kXtermClear},
      {Input::kTerminal, "dumb", HasTerminfoEntry("dumb") ? "" : kXtermClear},
      // Only the input redirected: nothing is cleared, and the bytes are still shown safely.
      {Input::kNull, "xterm", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term + " input " + std::to_string(static_cast<int>(c.input)));
    TerminalRun run(At(c.input, c.term));
    EXPECT_EQ(run.Finish(), 0);
    EXPECT_EQ(run.shown(), std::string(c.cleared) + kHostileShown);
    EXPECT_EQ(run.shown().find('\x1b', c.cleared.size()), std::string::npos);
    EXPECT_EQ(run.errors(), "");
  }
}

TEST_F(TerminalTest, InterruptKeyEndsTheConsoleRunWithCaretC) {
  directory_.Write("QUARVEL.TXT", LongDatabase());
  TerminalRun run(At(Input::kTerminal));
  StartLongRun(run);
  run.Signal(SIGINT);
  EXPECT_EQ(run.Finish(), 255);
  ExpectSomeDiagnosticsThen(run.shown(), "^C\r\n");
  EXPECT_EQ(run.shown().find("Found and checked"), std::string::npos);
  EXPECT_EQ(run.errors(), "");
}

// Pressed on the terminal, the key is echoed as ^C by the terminal itself (which also drops the
// output it had not shown yet): the run adds only the line end, so ^C shows once.
TEST_F(TerminalTest, InterruptKeyPressedOnTheTerminalShowsCaretCOnce) {
  directory_.Write("QUARVEL.TXT", LongDatabase());
  TerminalRun run(At(Input::kTerminal));
  StartLongRun(run);
  run.Type("\x03");
  EXPECT_EQ(run.Finish(), 255);
  const std::string& shown = run.shown();
  const size_t caret = shown.find("^C");
  ASSERT_NE(caret, std::string::npos);
  EXPECT_EQ(shown.find("^C", caret + 1), std::string::npos) << shown.substr(caret);
  EXPECT_EQ(shown.substr(shown.size() - 2), "\r\n");
  EXPECT_EQ(shown.find("Found and checked"), std::string::npos);
  EXPECT_EQ(run.errors(), "");
}

TEST_F(TerminalTest, RequestToTerminateEndsTheRunAfterTheLineBeingShown) {
  directory_.Write("QUARVEL.TXT", LongDatabase());
  for (int signal : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    TerminalRun run(At(Input::kTerminal));
    StartLongRun(run);
    run.Signal(signal);
    EXPECT_EQ(run.Finish(), 255);
    ExpectSomeDiagnosticsThen(run.shown(), "");
    EXPECT_EQ(run.shown().find("^C"), std::string::npos);
    EXPECT_EQ(run.errors(), "");
  }
}

// With only the input redirected the report is on standard output, where the key is ignored.
TEST_F(TerminalTest, InterruptKeyChangesNothingWhenTheInputIsRedirected) {
  directory_.Write("QUARVEL.TXT", LongDatabase());
  TerminalRun run(At(Input::kNull));
  StartLongRun(run);
  run.Signal(SIGINT);
  EXPECT_EQ(run.Finish(), 0);
  const size_t start = run.shown().find("Kb\r\n\r\n");
  ASSERT_NE(start, std::string::npos);
  EXPECT_EQ(run.shown().substr(start + 6), long_diagnostics_ + ExpectedSummary({}));
  EXPECT_EQ(run.errors(), "");
}

// The report redirected to a file, the terminal on standard input. The database is a named pipe
// the test writes, so the key is pressed while the run is certainly going on.
TEST_F(TerminalTest, InterruptKeyChangesNothingWhenTheReportGoesToAFile) {
  const std::string database = directory_ / "QUARVEL.TXT";
  ASSERT_EQ(mkfifo(database.c_str(), 0644), 0);
  TerminalLaunch launch = At(Input::kTerminal);
  launch.output_path = directory_ / "report.txt";
  TerminalRun run(launch);

  // The program opens the database after its hooks are in place; until then there is no reader.
  int writer = -1;
  const auto deadline = Clock::now() + kDeadline;
  while ((writer = open(database.c_str(), O_WRONLY | O_NONBLOCK)) < 0 && errno == ENXIO &&
         Clock::now() < deadline) {
    std::this_thread::sleep_for(milliseconds(1));
  }
  ASSERT_GE(writer, 0) << "the program never opened the database";
  run.Signal(SIGINT);
  // A pipe holds far more than this database, so the write neither blocks nor comes up short.
  ASSERT_EQ(write(writer, kHostileDatabase.data(), kHostileDatabase.size()),
            static_cast<ssize_t>(kHostileDatabase.size()));
  close(writer);

  EXPECT_EQ(run.Finish(), 0);
  EXPECT_EQ(ReadFile(launch.output_path), kHostileInFile) << "the bytes of a file are untouched";
  EXPECT_EQ(run.shown(), "");
  EXPECT_EQ(run.errors(), "");
}

}  // namespace
}  // namespace zavtok
