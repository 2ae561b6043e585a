// The built program on a real pseudo-terminal: the clearing, the safe form of every byte, the
// interrupt key typed on it and a terminal that hangs up. What signals do to a run that waits is
// signal_test.cpp's.
#include <pty.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

#include "e2e/process.h"
#include "e2e/terminal_run.h"
#include "report_text.h"

namespace zavtok {
namespace {

constexpr std::string_view kXtermClear = "\x1b[H\x1b[2J";  // also the clear of no entry at all
constexpr std::string_view kVt100Clear = "\x1b[H\x1b[J";   // its entry's "$<50>" delay dropped

bool HasTerminfoEntry(const std::string& name) {
  for (const char* root : {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"}) {
    const std::string path = std::string(root) + "/" + name[0] + "/" + name;
    if (access(path.c_str(), R_OK) == 0) return true;
  }
  return false;
}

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

// The same in a terminal whose character set is ASCII: no glyph but ASCII's own, so a control
// byte shows in caret notation and a byte above 127 as '?'.
const std::string kHostileShownInAscii = HostileReport("?", "Q^I^[]0;title\a^[[2J? ^A^??\b");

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

  ScratchDirectory directory_;
};

TEST_F(TerminalTest, ConsoleIsClearedFirstAndEveryByteShowsAsItsGlyph) {
  directory_.Write("QUARVEL.TXT", kHostileDatabase);
  struct Case {
    Input input;
    std::string term;
    std::string_view cleared;
    std::string locale = "C.UTF-8";
    const std::string* shown = &kHostileShown;
  };
  const Case cases[] = {
      {Input::kTerminal, "xterm", kXtermClear},
      {Input::kTerminalOpenedAgain, "xterm", kXtermClear},
      {Input::kControllingTerminal, "xterm", kXtermClear},
      {Input::kTerminal, "vt100", HasTerminfoEntry("vt100") ? kVt100Clear : kXtermClear},
      {Input::kTerminal, "no-such-terminal", kXtermClear},
      {Input::kTerminal, "dumb", HasTerminfoEntry("dumb") ? "" : kXtermClear},
      {Input::kTerminal, "xterm", kXtermClear, "C", &kHostileShownInAscii},
      // Only the input redirected, or no input at all: the report is on standard output, nothing
      // is cleared, and the bytes are still shown safely.
      {Input::kNull, "xterm", ""},
      {Input::kClosed, "xterm", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term + " " + c.locale + " input " + std::to_string(static_cast<int>(c.input)));
    TerminalLaunch launch = At(c.input, c.term);
    launch.locale = c.locale;
    TerminalRun run(launch);
    EXPECT_EQ(run.Finish(), 0);
    EXPECT_EQ(run.shown(), std::string(c.cleared) + *c.shown);
    EXPECT_EQ(run.shown().find('\x1b', c.cleared.size()), std::string::npos);
    EXPECT_EQ(run.errors(), "");
  }
}

// Pressed on the terminal while the run waits to show a line, the key is echoed as ^C by the
// terminal itself (which also drops the output it had not shown yet): the run adds only the line
// end, so ^C shows once.
TEST_F(TerminalTest, InterruptKeyPressedOnTheTerminalShowsCaretCOnce) {
  directory_.Write("QUARVEL.TXT", LongDatabase());
  TerminalRun run(At(Input::kTerminal));
  ASSERT_TRUE(run.ReadUntil("Kb\r\n\r\nUnknown line")) << run.shown().substr(0, 200);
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

// The terminal hangs up in the middle of the report (its other end closed; it is not the
// program's controlling terminal, which would end the run by SIGHUP): the next write fails, and
// the run says so and ends with status 1.
TEST_F(TerminalTest, TerminalThatHungUpIsAnOutputFailure) {
  directory_.Write("QUARVEL.TXT", LongDatabase());
  for (Input input : {Input::kTerminal, Input::kNull}) {
    SCOPED_TRACE(static_cast<int>(input));
    TerminalLaunch launch = At(input);
    launch.controlling = false;
    TerminalRun run(launch);
    ASSERT_TRUE(run.ReadUntil("Kb\r\n\r\nUnknown line")) << run.shown().substr(0, 200);
    run.HangUp();
    EXPECT_EQ(run.WaitForExit(kTerminalDeadline), 1);
    EXPECT_EQ(run.errors(), "zavtok: standard output: Input/output error\n");
  }
}

}  // namespace
}  // namespace zavtok
