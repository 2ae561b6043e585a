// Runs the built zavtok on a real pseudo-terminal whose other end the test holds, and tells when a
// child process is waiting inside a given system call. Every wait has a deadline, so a run that
// hangs fails its test instead of the suite.
#ifndef ZAVTOK_TESTS_E2E_TERMINAL_RUN_H_
#define ZAVTOK_TESTS_E2E_TERMINAL_RUN_H_

#include <sys/types.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace zavtok {

inline constexpr std::chrono::milliseconds kTerminalDeadline(20000);

// What the program's standard input is.
enum class Input {
  Terminal,             // the terminal's one open file, also its standard output
  TerminalOpenedAgain,  // the same terminal, opened a second time by its name
  ControllingTerminal,  // /dev/tty
  Null,                 // /dev/null
  Closed,               // no standard input at all
};

struct TerminalLaunch {
  std::string directory;
  Input input = Input::Terminal;
  std::string output_path;  // standard output: this file, or the terminal when empty
  std::string term = "xterm";
  std::string locale = "C.UTF-8";  // LC_ALL
  std::string locale_path;         // LOCPATH, where the locale is looked for first, when not empty
  bool echo = true;                // the terminal echoes typed keys (ECHO, with ECHOCTL)
  bool controlling = true;         // the terminal is the program's controlling terminal
  std::vector<std::string> arguments;  // the program's arguments after its name
};

// One run of the program with the slave side of a pseudo-terminal as its terminal. The terminal
// passes bytes through unchanged (no LF to CR LF), so what it shows is exactly what the program
// wrote.
class TerminalRun {
 public:
  explicit TerminalRun(const TerminalLaunch& launch);
  ~TerminalRun();
  TerminalRun(const TerminalRun&) = delete;
  TerminalRun& operator=(const TerminalRun&) = delete;

  pid_t pid() const { return pid_; }
  void Signal(int signal);

  // Types `keys` on the terminal.
  void Type(std::string_view keys);

  // Reads what the terminal shows until `text` has appeared; false at the deadline or when the
  // program closed the terminal first.
  bool ReadUntil(std::string_view text);

  // Reads until the program has closed the terminal, then answers its exit status: the status,
  // 128 plus the signal that ended it, or -1 at the deadline.
  int Finish();

  // Waits for the program to end without reading the terminal, then reads what it holds; answers
  // the status as Finish does, or -1 when the program has not ended within `deadline`.
  int FinishUnread(std::chrono::milliseconds deadline);

  // Closes the test's end of the terminal: the terminal hangs up.
  void HangUp();

  // Waits for the program to end without reading the terminal; the status as Finish answers it,
  // also when asked again.
  int WaitForExit(std::chrono::milliseconds deadline);

  const std::string& shown() const { return shown_; }

  // Standard error, once the program has ended.
  std::string errors();

 private:
  // Reads what has come; false once no end of the terminal is open on the program's side.
  bool ReadSome(std::chrono::steady_clock::time_point deadline);

  int master_ = -1;
  int errors_ = -1;
  pid_t pid_ = -1;
  int status_ = -1;
  std::string shown_;
};

// A database of unknown lines, numbered so that a gap or a repeat in the report shows, whose report
// is far larger than a terminal or a pipe holds: a run whose output nobody reads waits in a write.
std::string LongDatabase();
// The report's diagnostics for LongDatabase(): its lines between the size line and the summary.
std::string LongDiagnostics();

// True once the process `pid` waits inside the system call numbered `call` (SYS_openat, SYS_read,
// SYS_write) on the descriptor `fd` (any descriptor when -1), seen twice 10 ms apart; false when
// that has not happened within `deadline`.
bool WaitsIn(pid_t pid, long call, int fd, std::chrono::milliseconds deadline);

}  // namespace zavtok

#endif  // ZAVTOK_TESTS_E2E_TERMINAL_RUN_H_
