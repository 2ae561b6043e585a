// What signals do to a run of the built program that waits: in the open of a FIFO that no writer
// opens, in a read of a FIFO whose writer wrote half a line and waits, and in a write that nobody
// takes. A request to terminate (SIGTERM, SIGHUP) and the interrupt key end such a run within a
// second, with status 255 and no message; at the terminal the key shows ^C where the terminal
// takes it. What the run had collected is still written where the output takes it at once. The
// key also ends a redirected run that never waits, and a signal the parent ignores stays ignored.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "e2e/process.h"
#include "e2e/terminal_run.h"
#include "report_text.h"

namespace zavtok {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// How soon a signal must end a run that waits.
constexpr milliseconds kAtOnce(1000);

constexpr std::string_view kXtermClear = "\x1b[H\x1b[2J";
const std::string kBannerShown = "ZAVTOK Version 0.02\u00DF\r\n\r\n";
const std::string kSizeLine = "QUARVEL.TXT   :   0.0Kb\r\n\r\n";
// What the writer of the FIFO writes before it waits: a whole unknown line and half of one.
constexpr std::string_view kLineAndAHalf = "Q1\r\nQ\t00";
const std::string kFirstLine = "Unknown line   : Q1\r\n";

// Where the run waits when the signal comes.
enum class Wait {
  Open,   // QUARVEL.TXT is a FIFO that no writer opens
  Read,   // QUARVEL.TXT is a FIFO whose writer wrote kLineAndAHalf and waits
  Write,  // the report is far larger than its pipe or terminal holds, and nobody reads it
};

// Where the report goes.
enum class Where {
  Pipe,            // a pipe, standard input /dev/null
  Console,         // the terminal, which is also standard input
  TerminalOutput,  // the terminal, standard input /dev/null
};

// What ends the run.
enum class Stop { Terminate, HangUp, InterruptSignal, KeyTyped, KeyTypedWithoutEcho };

const char* Name(Wait wait) {
  return wait == Wait::Open ? "open" : wait == Wait::Read ? "read" : "write";
}
const char* Name(Where where) {
  return where == Where::Pipe ? "pipe" : where == Where::Console ? "console" : "terminal output";
}
const char* Name(Stop stop) {
  static const char* const kNames[] = {"SIGTERM", "SIGHUP", "SIGINT", "^C typed",
                                       "^C typed without echo"};
  return kNames[static_cast<int>(stop)];
}

// How the parent starts the run.
struct Parent {
  int ignored = 0;     // a signal the parent sets to SIG_IGN before it starts the run, or 0
  bool nohup = false;  // the run is started through nohup(1)
};

// One run with its report on a pipe that the test reads only once the run has ended.
class PipeRun {
 public:
  explicit PipeRun(const std::string& directory, Parent parent = {}) {
    int output[2];
    int errors[2];
    if (pipe(output) != 0 || pipe(errors) != 0) std::abort();
    pid_ = fork();
    if (pid_ == 0) {
      signal(SIGPIPE, SIG_DFL);
      if (parent.ignored != 0) signal(parent.ignored, SIG_IGN);
      const int input = open("/dev/null", O_RDONLY);
      if (chdir(directory.c_str()) != 0 || input < 0) _exit(125);
      dup2(input, STDIN_FILENO);
      dup2(output[1], STDOUT_FILENO);
      dup2(errors[1], STDERR_FILENO);
      closefrom(STDERR_FILENO + 1);
      if (parent.nohup) {
        char* arguments[] = {const_cast<char*>("nohup"), const_cast<char*>(ZAVTOK_BINARY), nullptr};
        execvp("nohup", arguments);
      } else {
        char* arguments[] = {const_cast<char*>(ZAVTOK_BINARY), nullptr};
        execv(ZAVTOK_BINARY, arguments);
      }
      _exit(127);
    }
    close(output[1]);
    close(errors[1]);
    output_ = output[0];
    errors_ = errors[0];
  }

  ~PipeRun() {
    if (status_ < 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close(output_);
    close(errors_);
  }

  pid_t pid() const { return pid_; }

  // The exit status once the run has ended within `deadline` (128 plus the signal that ended
  // it), or -1; then what came through both pipes.
  int WaitForExit(milliseconds deadline) {
    const auto until = Clock::now() + deadline;
    int status = 0;
    while (waitpid(pid_, &status, WNOHANG) != pid_) {
      if (Clock::now() >= until) return -1;
      std::this_thread::sleep_for(milliseconds(2));
    }
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    output = ReadAll(output_);
    errors = ReadAll(errors_);
    return status_;
  }

  std::string output;
  std::string errors;

 private:
  pid_t pid_ = -1;
  int output_ = -1;
  int errors_ = -1;
  int status_ = -1;
};

class SignalTest : public ::testing::Test {
 protected:
  ~SignalTest() override {
    if (writer_ >= 0) close(writer_);
  }

  // Makes QUARVEL.TXT what `wait` needs: a FIFO, or the long database.
  void PrepareDatabase(Wait wait) {
    if (wait == Wait::Write) {
      directory_.Write("QUARVEL.TXT", LongDatabase());
    } else {
      ASSERT_EQ(mkfifo((directory_ / "QUARVEL.TXT").c_str(), 0644), 0);
    }
  }

  // For Wait::Read: opens the FIFO for writing once the program waits to read it, and writes
  // kLineAndAHalf; the writing end stays open.
  void WriteLineAndAHalf() {
    const auto deadline = Clock::now() + kTerminalDeadline;
    while ((writer_ = open((directory_ / "QUARVEL.TXT").c_str(), O_WRONLY | O_NONBLOCK)) < 0 &&
           errno == ENXIO && Clock::now() < deadline) {
      std::this_thread::sleep_for(milliseconds(1));
    }
    ASSERT_GE(writer_, 0) << "the program never opened the database";
    ASSERT_EQ(write(writer_, kLineAndAHalf.data(), kLineAndAHalf.size()),
              static_cast<ssize_t>(kLineAndAHalf.size()));
  }

  static void WaitUntilBlocked(pid_t pid, Wait wait) {
    const long call = wait == Wait::Open ? SYS_openat : wait == Wait::Read ? SYS_read : SYS_write;
    ASSERT_TRUE(WaitsIn(pid, call, wait == Wait::Write ? STDOUT_FILENO : -1, kTerminalDeadline))
        << "the run never waited in " << Name(wait);
  }

  // Checks what the run wrote: `head`, the size line, then a part of the long database's
  // diagnostics, fewer than all, and nothing after them.
  static void ExpectHeadAndSomeDiagnostics(const std::string& shown, const std::string& head) {
    const std::string size_line = head + "QUARVEL.TXT   : ";
    EXPECT_EQ(shown.substr(0, size_line.size()), size_line);
    const size_t end = shown.find("Kb\r\n\r\n");
    ASSERT_NE(end, std::string::npos);
    const std::string diagnostics = shown.substr(end + 6);
    EXPECT_LT(diagnostics.size(), long_diagnostics_.size());
    EXPECT_TRUE(diagnostics == long_diagnostics_.substr(0, diagnostics.size()))
        << "not the diagnostics in order; they end in: "
        << diagnostics.substr(diagnostics.size() - std::min<size_t>(diagnostics.size(), 80));
  }

  // Ends a case: the database goes, and the FIFO's writer with it.
  void TearDownDatabase() {
    if (writer_ >= 0) close(writer_);
    writer_ = -1;
    unlink((directory_ / "QUARVEL.TXT").c_str());
  }

  void RunToPipe(Wait wait, Stop stop) {
    PrepareDatabase(wait);
    PipeRun run(directory_.path());
    if (wait == Wait::Read) WriteLineAndAHalf();
    WaitUntilBlocked(run.pid(), wait);
    kill(run.pid(), Signal(stop));
    ASSERT_EQ(run.WaitForExit(kAtOnce), 255);
    EXPECT_EQ(run.errors, "");
    // The buffer was emitted, unless it was the write that waited.
    if (wait == Wait::Write) {
      ExpectHeadAndSomeDiagnostics(run.output, kExpectedBanner);
    } else {
      EXPECT_EQ(run.output, kExpectedBanner + (wait == Wait::Read ? kSizeLine + kFirstLine : ""));
    }
  }

  void RunAtTerminal(Wait wait, Where where, Stop stop) {
    PrepareDatabase(wait);
    TerminalLaunch launch;
    launch.directory = directory_.path();
    launch.input = where == Where::Console ? Input::Terminal : Input::Null;
    launch.echo = stop != Stop::KeyTypedWithoutEcho;
    TerminalRun run(launch);
    const std::string cleared(where == Where::Console ? kXtermClear : "");
    // A key typed on the terminal drops what the terminal had not shown yet: all of it is read
    // first, up to where the run waits.
    std::string before = cleared + kBannerShown;
    if (wait == Wait::Read) {
      WriteLineAndAHalf();
      before += kSizeLine + kFirstLine;
    }
    if (wait != Wait::Write) {
      ASSERT_TRUE(run.ReadUntil(before)) << run.shown();
    }
    WaitUntilBlocked(run.pid(), wait);

    if (stop == Stop::KeyTyped || stop == Stop::KeyTypedWithoutEcho) {
      run.Type("\x03");
    } else {
      run.Signal(Signal(stop));
    }
    ASSERT_EQ(run.FinishUnread(kAtOnce), 255);
    EXPECT_EQ(run.errors(), "");
    if (wait == Wait::Write) {
      // What the terminal still takes of the line and of ^C (it may be nothing): the run does
      // not wait for the rest.
      std::string shown = run.shown();
      if (stop == Stop::InterruptSignal && where == Where::Console) {
        for (std::string_view caret : {"^C\r\n", "^C\r", "^C", "^"}) {
          if (shown.ends_with(caret)) {
            shown.resize(shown.size() - caret.size());
            break;
          }
        }
      }
      ExpectHeadAndSomeDiagnostics(shown, cleared + kBannerShown);
      return;
    }
    // The key shows as ^C and a line end: the terminal echoes the ^C itself when it echoes.
    const bool key = stop != Stop::Terminate && stop != Stop::HangUp;
    EXPECT_EQ(run.shown(), before + (key && where == Where::Console ? "^C\r\n" : ""));
  }

  static int Signal(Stop stop) {
    return stop == Stop::Terminate ? SIGTERM : stop == Stop::HangUp ? SIGHUP : SIGINT;
  }

  ScratchDirectory directory_;
  int writer_ = -1;
  static inline const std::string long_diagnostics_ = LongDiagnostics();
};

TEST_F(SignalTest, RunWaitingForItsPipeEndsAtOnce) {
  for (Wait wait : {Wait::Open, Wait::Read, Wait::Write}) {
    for (Stop stop : {Stop::Terminate, Stop::HangUp, Stop::InterruptSignal}) {
      SCOPED_TRACE(std::string(Name(wait)) + ", " + Name(stop));
      RunToPipe(wait, stop);
      TearDownDatabase();
    }
  }
}

TEST_F(SignalTest, RunWaitingAtTheTerminalEndsAtOnce) {
  struct Case {
    Wait wait;
    Where where;
    Stop stop;
  };
  std::vector<Case> cases;
  for (Wait wait : {Wait::Open, Wait::Read, Wait::Write}) {
    for (Stop stop : {Stop::Terminate, Stop::HangUp, Stop::InterruptSignal}) {
      cases.push_back({wait, Where::Console, stop});
    }
  }
  for (Wait wait : {Wait::Open, Wait::Read}) {
    cases.push_back({wait, Where::Console, Stop::KeyTyped});
    cases.push_back({wait, Where::Console, Stop::KeyTypedWithoutEcho});
  }
  for (Stop stop : {Stop::Terminate, Stop::InterruptSignal}) {
    cases.push_back({Wait::Read, Where::TerminalOutput, stop});
    cases.push_back({Wait::Write, Where::TerminalOutput, stop});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(Name(c.wait)) + ", " + Name(c.where) + ", " + Name(c.stop));
    RunAtTerminal(c.wait, c.where, c.stop);
    TearDownDatabase();
  }
}

// True once `pid` catches `signal` (its hook is in place), seen in /proc/<pid>/status; false at
// the deadline.
bool Catches(pid_t pid, int signal) {
  const std::string path = "/proc/" + std::to_string(pid) + "/status";
  const auto deadline = Clock::now() + kTerminalDeadline;
  while (Clock::now() < deadline) {
    const std::string status = ReadFile(path);
    const size_t at = status.find("SigCgt:\t");
    if (at != std::string::npos &&
        (std::stoull(status.substr(at + 8, 16), nullptr, 16) >> (signal - 1) & 1) != 0) {
      return true;
    }
    std::this_thread::sleep_for(milliseconds(1));
  }
  return false;
}

// The database is endless and never makes the run wait (QUARVEL.TXT is /dev/zero: one line without
// end, of which nothing is reported), and the report goes to a file or a pipe: the key ends the run
// as SIGTERM does, with status 255 and what the buffer held written. The run never ends by itself,
// so the key cannot come too late.
TEST_F(SignalTest, InterruptKeyEndsARedirectedRunThatNeverWaits) {
  ASSERT_EQ(symlink("/dev/zero", (directory_ / "QUARVEL.TXT").c_str()), 0);
  for (bool to_file : {true, false}) {
    SCOPED_TRACE(to_file ? "report on a file" : "report on a pipe");
    TerminalLaunch launch;
    launch.directory = directory_.path();
    launch.input = Input::Null;
    std::unique_ptr<PipeRun> piped;
    std::unique_ptr<TerminalRun> filed;
    pid_t pid;
    if (to_file) {
      launch.output_path = directory_ / "report.txt";
      filed = std::make_unique<TerminalRun>(launch);
      pid = filed->pid();
    } else {
      piped = std::make_unique<PipeRun>(directory_.path());
      pid = piped->pid();
    }
    ASSERT_TRUE(Catches(pid, SIGINT)) << "the hooks never came";
    kill(pid, SIGINT);
    const int status = to_file ? filed->WaitForExit(kAtOnce) : piped->WaitForExit(kAtOnce);
    ASSERT_EQ(status, 255);
    EXPECT_EQ(to_file ? ReadFile(launch.output_path) : piped->output, kExpectedBanner + kSizeLine);
    // No message; a note on the database may follow.
    std::string errors = to_file ? filed->errors() : piped->errors;
    for (size_t at = 0; at < errors.size(); at = errors.find('\n', at) + 1) {
      EXPECT_EQ(errors.compare(at, 14, "zavtok: note: "), 0) << errors;
    }
  }
}

// A signal the parent chose to ignore (nohup, trap '' INT, a shell's background job) stays ignored:
// sent while the run waits for the database, it changes nothing, and the run ends 0 once the
// writer has written the database and gone.
TEST_F(SignalTest, SignalTheParentIgnoresStaysIgnored) {
  struct Case {
    const char* what;
    Parent parent;
    int sent;
  };
  const Case cases[] = {
      {"nohup, SIGHUP", {.nohup = true}, SIGHUP},
      {"SIGINT ignored", {.ignored = SIGINT}, SIGINT},
      {"SIGTERM ignored", {.ignored = SIGTERM}, SIGTERM},
      {"SIGHUP ignored", {.ignored = SIGHUP}, SIGHUP},
  };
  for (const Case& c : cases) {
    for (Wait wait : {Wait::Open, Wait::Read}) {
      SCOPED_TRACE(std::string(c.what) + ", " + Name(wait));
      PrepareDatabase(wait);
      PipeRun run(directory_.path(), c.parent);
      if (wait == Wait::Read) WriteLineAndAHalf();
      WaitUntilBlocked(run.pid(), wait);
      kill(run.pid(), c.sent);
      // Time for a signal that was taken to end the run; then the writer finishes the database.
      std::this_thread::sleep_for(milliseconds(50));
      if (wait == Wait::Open) WriteLineAndAHalf();
      const std::string rest = "01\tx\r\n";
      ASSERT_EQ(write(writer_, rest.data(), rest.size()), static_cast<ssize_t>(rest.size()));
      close(writer_);
      writer_ = -1;
      ASSERT_EQ(run.WaitForExit(kTerminalDeadline), 0);
      EXPECT_EQ(run.output, kExpectedBanner + kSizeLine + kFirstLine +
                                "Unknown line   : Q\t0001\tx\r\n" + ExpectedSummary({}));
      // Its one line is of no known kind.
      EXPECT_EQ(run.errors, "zavtok: note: QUARVEL.TXT holds no entry line\n");
      TearDownDatabase();
    }
  }
}

// Starts the program in `directory` with `arguments`, standard input /dev/null, standard output
// the file `output` and standard error the test's descriptor `errors`; `prepare` runs in the child
// just before the program starts (a signal ignored, a limit set).
template <typename Prepare>
pid_t StartToFile(const std::string& directory, const std::vector<std::string>& arguments,
                  const std::string& output, int errors, Prepare prepare) {
  const pid_t child = fork();
  if (child == 0) {
    signal(SIGPIPE, SIG_DFL);
    const int input = open("/dev/null", O_RDONLY);
    const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (chdir(directory.c_str()) != 0 || input < 0 || out < 0) _exit(125);
    dup2(input, STDIN_FILENO);
    dup2(out, STDOUT_FILENO);
    dup2(errors, STDERR_FILENO);
    closefrom(STDERR_FILENO + 1);
    prepare();
    std::vector<char*> argv = {const_cast<char*>(ZAVTOK_BINARY)};
    for (const std::string& argument : arguments)
      argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    execv(ZAVTOK_BINARY, argv.data());
    _exit(127);
  }
  return child;
}

// The exit status of `child` (128 plus the signal that ended it), or -1 when it has not ended
// within `deadline`, when it is killed.
int ExitStatus(pid_t child, milliseconds deadline) {
  const auto until = Clock::now() + deadline;
  int status = 0;
  while (waitpid(child, &status, WNOHANG) != child) {
    if (Clock::now() >= until) {
      kill(child, SIGKILL);
      waitpid(child, nullptr, 0);
      return -1;
    }
    std::this_thread::sleep_for(milliseconds(1));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A report file that reaches the limit on the size of files (ulimit -f) is a failure of the
// output like a full disk: one line names it, the status is 1, and the file holds the report's
// first bytes up to the limit. The signal the limit sends does not end the process, whether the
// parent left it at its default or ignored it.
TEST(FileSizeLimitTest, ReportPastTheLimitIsAFailureOfTheOutput) {
  ScratchDirectory directory;
  ScratchDirectory outputs;
  directory.Write("QUARVEL.TXT", LongDatabase());
  // The whole report, from a run with no limit.
  const int quiet = open("/dev/null", O_WRONLY | O_CLOEXEC);
  ASSERT_EQ(ExitStatus(StartToFile(directory.path(), {}, outputs / "whole.txt", quiet, [] {}),
                       kTerminalDeadline),
            0);
  close(quiet);
  const std::string whole = ReadFile(outputs / "whole.txt");
  ASSERT_GT(whole.size(), 1000000u);
  const rlim_t limits[] = {0, 1, 1000, 128 * 1024, 128 * 1024 + 1, 1000000};
  for (const bool ignored : {false, true}) {
    for (const rlim_t limit : limits) {
      SCOPED_TRACE(testing::Message() << "limit " << limit << (ignored ? ", SIGXFSZ ignored" : ""));
      const std::string output = outputs / "report.txt";
      // Standard error is a pipe, which no limit on the size of files holds back.
      int errors[2];
      ASSERT_EQ(pipe2(errors, O_CLOEXEC), 0);
      const pid_t run = StartToFile(directory.path(), {}, output, errors[1], [&] {
        if (ignored) signal(SIGXFSZ, SIG_IGN);
        const rlimit size{limit, limit};
        if (setrlimit(RLIMIT_FSIZE, &size) != 0) _exit(125);
      });
      close(errors[1]);
      const int status = ExitStatus(run, kTerminalDeadline);
      EXPECT_EQ(ReadAll(errors[0]), "zavtok: standard output: File too large\n");
      close(errors[0]);
      ASSERT_EQ(status, 1);
      EXPECT_TRUE(ReadFile(output) == whole.substr(0, limit))
          << ReadFile(output).size() << " bytes, not the first " << limit;
    }
  }
}

// Signals at random moments of a run over thousands of small FILEs, most of which fall between
// two FILEs or at a FILE's start or end, where the run has no call waiting: each ends the run with
// status 255, never by the signal itself, and what was written is a byte prefix of the whole
// report. A run the signal may have reached only as it ended may also have ended 0, with the whole
// report. A signal the parent ignores changes nothing.
TEST(ManyFilesSignalTest, SignalAtAnyMomentOfARunOverManyFilesEndsItWith255) {
  ScratchDirectory directory;
  ScratchDirectory outputs;
  const std::string small = "V\t0001\tvendor\r\n";
  directory.Write("small.txt", small);
  // A run that reads each FILE ahead starts a thread for each: fewer of them keep its pace.
  const std::vector<std::string> files(ReadsAhead(small.size()) ? 500 : 3000, "small.txt");
  const std::string report = outputs / "report.txt";
  const std::string errors = outputs / "errors.txt";
  const int errors_file = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(errors_file, 0);
  // Each run's standard error from the start of the file.
  const auto start_run = [&](const auto& prepare) {
    EXPECT_EQ(ftruncate(errors_file, 0), 0);
    return StartToFile(directory.path(), files, report, errors_file, [&] {
      lseek(STDERR_FILENO, 0, SEEK_SET);
      prepare();
    });
  };
  const auto nothing = [] {};

  // The whole report, and how long the run takes, as its median of three.
  std::vector<Clock::duration> durations;
  for (int i = 0; i < 3; ++i) {
    const auto start = Clock::now();
    const pid_t run = start_run(nothing);
    ASSERT_EQ(ExitStatus(run, kTerminalDeadline), 0);
    durations.push_back(Clock::now() - start);
  }
  std::sort(durations.begin(), durations.end());
  const auto duration = durations[1];
  const std::string whole = ReadFile(report);
  ASSERT_EQ(ReadFile(errors), "");

  std::mt19937 random(23);
  const int signals[] = {SIGTERM, SIGINT, SIGHUP};
  int ended_by_signal = 0;
  for (int round = 0; round < 90; ++round) {
    const int sent = signals[round % 3];
    const bool ignored = round % 10 == 9;
    SCOPED_TRACE(testing::Message()
                 << "round " << round << ", " << strsignal(sent) << (ignored ? " ignored" : ""));
    const pid_t run = start_run([&] {
      if (ignored) signal(sent, SIG_IGN);
    });
    // From the moment the run takes the signal, or for one the parent ignores, another of the
    // run's: before that the child may not have come to ignore it yet, nor be the program.
    ASSERT_TRUE(Catches(run, ignored ? (sent == SIGTERM ? SIGINT : SIGTERM) : sent))
        << "the hooks never came";
    std::this_thread::sleep_for(
        std::uniform_int_distribution<Clock::rep>(0, duration.count())(random) *
        Clock::duration(1));
    // The run is stopped while what it has written is read and the signal is sent: a signal sent
    // to a stopped process is taken before the process runs on, so `written` is what the run had
    // written when the signal came, however long this process was kept from running meanwhile.
    kill(run, SIGSTOP);
    int stopped = 0;
    while (waitpid(run, &stopped, WUNTRACED) < 0 && errno == EINTR) {
    }
    const size_t written = ReadFile(report).size();
    int status = WIFEXITED(stopped) ? WEXITSTATUS(stopped) : -1;
    if (WIFSTOPPED(stopped)) {
      kill(run, sent);
      kill(run, SIGCONT);
      status = ExitStatus(run, kTerminalDeadline);
    }
    const std::string shown = ReadFile(report);
    ASSERT_NE(status, -1) << "the run hung";
    EXPECT_NE(status, 128 + sent) << "the signal ended the process, " << written << " of "
                                  << whole.size() << " bytes written when it was sent";
    EXPECT_TRUE(whole.compare(0, shown.size(), shown) == 0) << "not a prefix of the whole report";
    if (ignored) {
      EXPECT_EQ(status, 0);
      EXPECT_EQ(shown.size(), whole.size());
      EXPECT_EQ(ReadFile(errors), "");
      continue;
    }
    EXPECT_TRUE(status == 255 || status == 0) << status;
    EXPECT_EQ(ReadFile(errors), "");
    if (status == 0) {
      // Only a signal taken once the status was decided leaves it 0: after the last write.
      EXPECT_EQ(shown.size(), whole.size()) << "status 0 with a part of the report";
      EXPECT_EQ(written, whole.size())
          << "status 0 for a signal sent with " << whole.size() - written << " bytes to come";
    } else {
      ++ended_by_signal;
    }
  }
  close(errors_file);
  EXPECT_GT(ended_by_signal, 0) << "no signal came while the run was going";
}

}  // namespace
}  // namespace zavtok
