/*
 * Runs the program in a forked child on the slave side of a new pseudo-terminal and drives it from
 * the master side. The constructor leaves three handles to the rest: the master, the read end of a
 * pipe on standard error, and the pid. ReadSome alone reads the master and appends to shown_,
 * which the waits for text and for the end are built on. WaitForExit alone sets status_, negative
 * until the child is reaped, so errors() answers only after a call that saw the program end.
 */
#include "e2e/terminal_run.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "e2e/process.h"

namespace zavtok {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

TerminalRun::TerminalRun(const TerminalLaunch& launch) {
  int slave = -1;
  if (openpty(&master_, &slave, nullptr, nullptr, nullptr) != 0) std::abort();
  termios modes{};
  tcgetattr(slave, &modes);
  modes.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  if (!launch.echo) modes.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  tcsetattr(slave, TCSANOW, &modes);
  const std::string slave_name = ttyname(slave);
  int errors[2];
  if (pipe(errors) != 0) std::abort();

  const std::string term = "TERM=" + launch.term;
  const std::string locale = "LC_ALL=" + launch.locale;
  const std::string locale_path = "LOCPATH=" + launch.locale_path;
  // These pointers lead into the strings above, which must live until the fork. The program gets
  // only the variables listed here, none of the test's others.
  std::vector<char*> environment = {const_cast<char*>(term.c_str()),
                                    const_cast<char*>(locale.c_str())};
  if (!launch.locale_path.empty()) environment.push_back(const_cast<char*>(locale_path.c_str()));
  // A kernel the suite's run forces is forced here too.
  const char* kernel = std::getenv("ZAVTOK_SCAN_KERNEL");
  const std::string forced = std::string("ZAVTOK_SCAN_KERNEL=") + (kernel != nullptr ? kernel : "");
  if (kernel != nullptr) environment.push_back(const_cast<char*>(forced.c_str()));
  environment.push_back(nullptr);
  std::vector<char*> arguments = {const_cast<char*>(ZAVTOK_BINARY)};
  for (const std::string& argument : launch.arguments) {
    arguments.push_back(const_cast<char*>(argument.c_str()));
  }
  arguments.push_back(nullptr);

  pid_ = fork();
  if (pid_ == 0) {
    signal(SIGPIPE, SIG_DFL);
    // Only a session leader without a controlling terminal can take one, so this comes before
    // TIOCSCTTY. A setup step that fails ends the child with its own status, 124 to 127, which
    // Finish then answers.
    setsid();
    if (launch.controlling && ioctl(slave, TIOCSCTTY, 0) != 0) _exit(124);
    if (chdir(launch.directory.c_str()) != 0) _exit(125);
    int input = slave;
    if (launch.input == Input::TerminalOpenedAgain) input = open(slave_name.c_str(), O_RDWR);
    if (launch.input == Input::ControllingTerminal) input = open("/dev/tty", O_RDWR);
    if (launch.input == Input::Null) input = open("/dev/null", O_RDONLY);
    int output = slave;
    if (!launch.output_path.empty()) {
      // Opened after chdir, so a relative path starts at launch.directory.
      output = open(launch.output_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }
    if (input < 0 || output < 0) _exit(126);
    dup2(input, STDIN_FILENO);
    dup2(output, STDOUT_FILENO);
    dup2(errors[1], STDERR_FILENO);
    // Drops the child's copy of the master too; if it stayed open, HangUp would not hang up the
    // terminal.
    closefrom(STDERR_FILENO + 1);
    if (launch.input == Input::Closed) close(STDIN_FILENO);
    execve(ZAVTOK_BINARY, arguments.data(), environment.data());
    _exit(127);
  }
  // While the test held the slave or the pipe's write end, reads would not see the program's end.
  close(slave);
  close(errors[1]);
  errors_ = errors[0];
}

TerminalRun::~TerminalRun() {
  // A reaped pid may belong to another process, so it is not signalled.
  if (pid_ > 0 && status_ < 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (master_ >= 0) close(master_);
  close(errors_);
}

void TerminalRun::Signal(int signal) {
  kill(pid_, signal);
}

void TerminalRun::Type(std::string_view keys) {
  if (write(master_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) std::abort();
}

bool TerminalRun::ReadUntil(std::string_view text) {
  const auto deadline = Clock::now() + kTerminalDeadline;
  // Searches everything shown so far, so a text split over two reads is found and one already
  // shown answers at once.
  while (shown_.find(text) == std::string::npos) {
    if (Clock::now() >= deadline || !ReadSome(deadline)) return false;
  }
  return true;
}

int TerminalRun::Finish() {
  const auto deadline = Clock::now() + kTerminalDeadline;
  while (Clock::now() < deadline && ReadSome(deadline)) {
  }
  // Both phases share one deadline: after 3 s of reading, 17 s are left. With none left, the
  // status is still asked for once.
  return WaitForExit(std::chrono::duration_cast<milliseconds>(deadline - Clock::now()));
}

int TerminalRun::FinishUnread(milliseconds deadline) {
  if (WaitForExit(deadline) < 0) return -1;
  // The program's side is closed: what the terminal holds is read, then the read fails.
  const auto until = Clock::now() + kTerminalDeadline;
  while (Clock::now() < until && ReadSome(until)) {
  }
  return status_;
}

void TerminalRun::HangUp() {
  close(master_);
  // poll skips a negative descriptor, so Finish would now sit out its deadline; WaitForExit does
  // not read.
  master_ = -1;
}

int TerminalRun::WaitForExit(milliseconds deadline) {
  const auto until = Clock::now() + deadline;
  while (status_ < 0) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      // Exit status 1 stays 1, while SIGKILL (9) gives 137.
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      break;
    }
    if (Clock::now() >= until) return -1;
    std::this_thread::sleep_for(milliseconds(2));
  }
  return status_;
}

std::string TerminalRun::errors() {
  if (status_ < 0) return "(the program has not ended)";
  return ReadAll(errors_);
}

bool TerminalRun::ReadSome(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
  pollfd ready{master_, POLLIN, 0};
  // A negative timeout would make poll wait forever, hence the floor of 0.
  const int count = poll(&ready, 1, static_cast<int>(std::max<int64_t>(left.count(), 0)));
  // A timeout or an interrupted poll is no end of the terminal; the caller's loop checks the
  // clock.
  if (count <= 0) return count == 0 || errno == EINTR;
  char buffer[65536];
  const ssize_t n = read(master_, buffer, sizeof buffer);
  if (n > 0) shown_.append(buffer, static_cast<size_t>(n));
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return true;
  return n > 0;  // EIO: the program's side is closed
}

namespace {
constexpr int kLongLines = 20000;
}

std::string LongDatabase() {
  std::string database;
  char line[64];
  for (int i = 0; i < kLongLines; ++i) {
    // 54 bytes a line, 1,080,000 in all.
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

bool WaitsIn(pid_t pid, long call, int fd, milliseconds deadline) {
  const std::string path = "/proc/" + std::to_string(pid) + "/syscall";
  const auto until = Clock::now() + deadline;
  int seen = 0;
  while (Clock::now() < until) {
    // "<number> <first argument> ..." while the process waits in a call, "running" otherwise.
    long number = -1;
    unsigned long first = 0;
    bool waiting = false;
    if (FILE* file = std::fopen(path.c_str(), "r")) {
      waiting = std::fscanf(file, "%ld %lx", &number, &first) == 2 && number == call &&
                (fd < 0 || first == static_cast<unsigned long>(fd));
      std::fclose(file);
    }
    // One look that misses starts the count again, so a call only passed through is less likely to
    // count.
    seen = waiting ? seen + 1 : 0;
    if (seen == 2) return true;
    std::this_thread::sleep_for(milliseconds(10));
  }
  return false;
}

}  // namespace zavtok
