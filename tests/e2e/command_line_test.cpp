// The built program's command line: --help and --version, the option -n, and every other
// argument refused before anything is read or shown.
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "e2e/process.h"
#include "report_text.h"

namespace zavtok {
namespace {

const std::string kHelp =
    "Usage: zavtok [OPTION]\n"
    "Check the PCI identifier database QUARVEL.TXT in the current directory and\n"
    "report every line that breaks its format on standard output. zavtok takes no\n"
    "file argument; when there is no QUARVEL.TXT, the one file whose name differs\n"
    "from it only in letter case (such as quarvel.txt) is checked.\n"
    "\n"
    "  -n, --line-numbers  begin each diagnostic line with the file's name and the\n"
    "                      number of the line that drew it: QUARVEL.TXT:812: ...\n"
    "      --help          show this help and exit\n"
    "      --version       show the version and the licence and exit\n"
    "\n"
    "Exit status:\n"
    "  0    the database was checked to its end, whatever faults it holds\n"
    "  1    the database could not be read or the report could not be written\n"
    "  2    the command line was not understood\n"
    "  255  the run was interrupted (Ctrl-C, SIGTERM or SIGHUP); no message and no\n"
    "       note follow\n"
    "\n"
    "Every line the report can hold is described in the manual: man zavtok\n";

const std::string kVersion =
    "zavtok 0.02\n"
    "Copyright (c) 2026 the ZAVTOK developers.\n"
    "MIT licence: free to use, copy, change and share, with no warranty.\n";

const std::string kRefusalEnd =
    "': zavtok takes no file argument and checks QUARVEL.TXT in the current directory\n"
    "Try 'zavtok --help'.\n";

// A database whose report has one diagnostic: the plain run shows it as
// "DEVICE 0001, (Vendor 0001) duplicated".
const std::string kDatabase = DosLines({"V\t0001\tv", "D\t0001\td", "D\t0001\td"});

class CommandLineTest : public ::testing::Test {
 protected:
  void SetUp() override { directory_.Write("QUARVEL.TXT", kDatabase); }

  Outcome Run(std::vector<std::string> arguments, Handle output = Pipe()) {
    Launch launch;
    launch.directory = directory_.path();
    launch.arguments = std::move(arguments);
    launch.output = std::move(output);
    return RunProgram(ZAVTOK_BINARY, launch);
  }

  ScratchDirectory directory_;
};

TEST_F(CommandLineTest, HelpAndVersionAreShownOnStandardOutputAndNothingIsChecked) {
  struct Case {
    std::vector<std::string> arguments;
    const std::string& output;
  };
  const Case cases[] = {
      {{"--help"}, kHelp},
      {{"--he"}, kHelp},
      {{"-n", "--help"}, kHelp},
      {{"--help", "other.txt"}, kHelp},
      {{"--version"}, kVersion},
      {{"--vers"}, kVersion},
      {{"--version", "-x"}, kVersion},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments[0]);
    const Outcome outcome = Run(c.arguments);
    EXPECT_EQ(outcome.output, c.output);
    EXPECT_EQ(outcome.errors, "");
    EXPECT_EQ(outcome.status, 0);
  }
}

TEST_F(CommandLineTest, HelpThatCannotBeWrittenIsNamedWithStatusOne) {
  const Outcome outcome = Run({"--help"}, Path("/dev/full"));
  EXPECT_EQ(outcome.errors, "zavtok: standard output: No space left on device\n");
  EXPECT_EQ(outcome.status, 1);
}

TEST_F(CommandLineTest, AnyOtherArgumentIsRefusedWithStatusTwo) {
  struct Case {
    std::vector<std::string> arguments;
    bool posixly_correct;
    std::string errors;
  };
  const Case cases[] = {
      {{"other.txt"}, false, "zavtok: unexpected argument 'other.txt" + kRefusalEnd},
      {{"QUARVEL.TXT"}, false, "zavtok: unexpected argument 'QUARVEL.TXT" + kRefusalEnd},
      {{"-n", "extra"}, false, "zavtok: unexpected argument 'extra" + kRefusalEnd},
      {{"other.txt", "-n"}, false, "zavtok: unexpected argument 'other.txt" + kRefusalEnd},
      {{"other.txt", "-n"}, true, "zavtok: unexpected argument 'other.txt" + kRefusalEnd},
      {{"-x"}, false, "zavtok: unknown option '-x" + kRefusalEnd},
      {{"--lines"}, false, "zavtok: unknown option '--lines" + kRefusalEnd},
      {{"--line-numbers=1"},
       false,
       "zavtok: unexpected value in option '--line-numbers=1" + kRefusalEnd},
      {{"\x1B]0;title\a"}, false, "zavtok: unexpected argument '?]0;title?" + kRefusalEnd},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments[0] + (c.posixly_correct ? " POSIXLY_CORRECT" : ""));
    if (c.posixly_correct) {
      ASSERT_EQ(setenv("POSIXLY_CORRECT", "1", 1), 0);
    }
    const Outcome outcome = Run(c.arguments);
    ASSERT_EQ(unsetenv("POSIXLY_CORRECT"), 0);
    EXPECT_EQ(outcome.output, "");
    EXPECT_EQ(outcome.errors, c.errors);
    EXPECT_EQ(outcome.status, 2);
  }
}

// The report itself, with the place of each diagnostic, is the checker's; here the option is
// taken and the run checks the database as ever.
TEST_F(CommandLineTest, LineNumbersOptionRunsTheCheck) {
  for (const char* option : {"-n", "--line-numbers", "--line"}) {
    SCOPED_TRACE(option);
    const Outcome outcome = Run({option});
    // The option reaches the run: the third line's diagnostic opens with its place.
    EXPECT_EQ(outcome.output,
              ExpectedReport("  0.0", {"QUARVEL.TXT:3: DEVICE 0001, (Vendor 0001) duplicated"},
                             {.vendors = 1, .devices = 2}));
    EXPECT_EQ(outcome.errors, "");
    EXPECT_EQ(outcome.status, 0);
  }
}

// A run whose input and output are one terminal owns the screen and clears it; --help, --version
// and a refusal leave it as it was. The terminal passes bytes through unchanged.
TEST_F(CommandLineTest, TerminalIsNeitherClearedNorWrittenToButForTheText) {
  struct Case {
    std::vector<std::string> arguments;
    std::string shown;
    int status;
  };
  // The plain run first, to show that this terminal is one the run would clear: the clearing
  // of xterm, which is also the one used where terminfo has no entry for the terminal.
  const std::string cleared = "\x1b[H\x1b[2J";
  const Case cases[] = {
      {{}, cleared, 0},
      {{"--help"}, kHelp, 0},
      {{"--version"}, kVersion, 0},
      {{"other.txt"}, "", 2},
  };
  const char* term = getenv("TERM");
  const std::string saved_term = term != nullptr ? term : "";
  ASSERT_EQ(setenv("TERM", "xterm", 1), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.empty() ? "(none)" : c.arguments[0]);
    int master = -1;
    int slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    termios modes{};
    tcgetattr(slave, &modes);
    modes.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    tcsetattr(slave, TCSANOW, &modes);
    const std::string terminal = ttyname(slave);
    Launch launch;
    launch.directory = directory_.path();
    launch.arguments = c.arguments;
    launch.input = Path(terminal);
    launch.output = Path(terminal);
    // The texts are far smaller than the terminal's buffer, so the program never waits for the
    // test to read.
    const Outcome outcome = RunProgram(ZAVTOK_BINARY, launch);
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    std::string shown;
    char buffer[4096];
    for (ssize_t n; (n = read(master, buffer, sizeof buffer)) > 0;) shown.append(buffer, n);
    close(slave);
    close(master);
    EXPECT_EQ(c.arguments.empty() ? shown.substr(0, cleared.size()) : shown, c.shown);
    EXPECT_EQ(outcome.status, c.status);
  }
  if (term != nullptr) {
    setenv("TERM", saved_term.c_str(), 1);
  } else {
    unsetenv("TERM");
  }
}

}  // namespace
}  // namespace zavtok
