// The built program's command line: --help and --version, the options, the FILEs and standard
// input, the statuses of --strict, the forms, and the refusals made before anything is read.
#include <fcntl.h>
#include <pty.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "e2e/process.h"
#include "form_list.h"
#include "report_text.h"

namespace zavtok {
namespace {

const std::string kVersion =
    "zavtok 0.02\n"
    "Copyright (c) 2026 the ZAVTOK developers.\n"
    "MIT licence: free to use, copy, change and share, with no warranty.\n";

const std::string kTryHelp = "Try 'zavtok --help'.\n";

// A database whose report has one diagnostic: the plain run shows it as
// "DEVICE 0001, (Vendor 0001) duplicated".
const std::string kDatabase = DosLines({"V\t0001\tv", "D\t0001\td", "D\t0001\td"});
const std::string kClean = DosLines({"V\t0001\tv", "D\t0001\td"});

// The sample database in the gcc and the json form, whole.
const std::string kSampleGcc =
    "QUARVEL.TXT:16:3: error: SUBSYS 4091 (OEM 0E11 Device 0046, Vendor 0E11) duplicated\n"
    "QUARVEL.TXT:15:3: note: the same ID as line 16\n"
    "QUARVEL.TXT:17:3: error: DEVICE 0040, (Vendor 0E11) out of order\n"
    "QUARVEL.TXT:13:3: note: the DEVICE before it, 0046\n"
    "QUARVEL.TXT:24:3: error: DEVICE 0003, (Vendor 1000) duplicated\n"
    "QUARVEL.TXT:23:3: note: the same ID as line 24\n"
    "QUARVEL.TXT:25:6: error: Device Entry Error : D\\t000f\\tSCSI controller, lower-case ID\n"
    "QUARVEL.TXT:26:2: error: Device Entry Error : D 0010\\tSCSI controller, blank for the TAB\n"
    "QUARVEL.TXT:30:3: error: REV 01 (SUBSYS 1000 OEM 1000 Device 0010, Vendor 1000) duplicated\n"
    "QUARVEL.TXT:29:3: note: the same ID as line 30\n"
    "QUARVEL.TXT:31:7: error: X Entry Error      : X\\t0000cd34\\tcode in lower case\n"
    "QUARVEL.TXT:32:8: error: Device Entry Error : D\\t0020\\t\n"
    "QUARVEL.TXT:33:3: error: VENDOR 0FFF out of order\n"
    "QUARVEL.TXT:21:3: note: the VENDOR before it, 1000\n"
    "QUARVEL.TXT:35:4: error: OEM Entry Error    : O\\t0G00\\tOEM ID with a G\n"
    "QUARVEL.TXT:36:1: error: Unknown line   : vendor\\t1234\\tlower-case kind letter\n"
    "QUARVEL.TXT:42:3: error: SUBSYS 0100 (OEM 1043 Device 0020, Vendor 10DE) out of order\n"
    "QUARVEL.TXT:41:3: note: the SUBSYS before it, 0200\n"
    "QUARVEL.TXT:44:3: error: REV 15 (SUBSYS 0100 OEM 1043 Device 0020, Vendor 10DE) out of order"
    "\n"
    "QUARVEL.TXT:43:3: note: the REV before it, A1\n"
    "QUARVEL.TXT:46:1: error: Unknown line   : #\\ta shell-style comment is no comment here\n";
const std::string kSampleJson =
    "{\"file\":\"QUARVEL.TXT\",\"line\":16,\"column\":3,\"what\":\"duplicate\",\"kind\":\"subsyst"
    "em\",\"field\":\"4091\",\"levels\":{\"vendor\":\"0E11\",\"device\":\"0046\",\"oem\":\"0E11\""
    "},\"related\":{\"line\":15,\"field\":\"4091\"},\"text\":null,\"message\":\"SUBSYS 4091 (OEM "
    "0E11 Device 0046, Vendor 0E11) duplicated\"}\n"
    "{\"file\":\"QUARVEL.TXT\",\"line\":17,\"column\":3,\"what\":\"order\",\"kind\":\"device\",\""
    "field\":\"0040\",\"levels\":{\"vendor\":\"0E11\"},\"related\":{\"line\":13,\"field\":\"0046"
    "\"},\"text\":null,\"message\":\"DEVICE 0040, (Vendor 0E11) out of order\"}\n"
    "{\"file\":\"QUARVEL.TXT\",\"line\":24,\"column\":3,\"what\":\"duplicate\",\"kind\":\"device"
    "\",\"field\":\"0003\",\"levels\":{\"vendor\":\"1000\"},\"related\":{\"line\":23,\"field\":\""
    "0003\"},\"text\":null,\"message\":\"DEVICE 0003, (Vendor 1000) duplicated\"}\n"
    "{\"file\":\"QUARVEL.TXT\",\"line\":25,\"column\":6,\"what\":\"layout\",\"kind\":\"device\","
    "\"field\":\"000f\",\"levels\":null,\"related\":null,\"text\":\"D\\t000f\\tSCSI controller, l"
    "ower-case ID\",\"message\":\"Device Entry Error : D\\t000f\\tSCSI controller, lower-case ID"
    "\"}\n"
    "{\"file\":\"QUARVEL.TXT\",\"line\":26,\"column\":2,\"what\":\"layout\",\"kind\":\"device\","
    "\"field\":\"0010\",\"levels\":null,\"related\":null,\"text\":\"D 0010\\tSCSI controller, bla"
    "nk for the TAB\",\"message\":\"Device Entry Error : D 0010\\tSCSI controller, blank for the "
    "TAB\"}\n"
    "{\"file\":\"QUARVEL.TXT\",\"line\":30,\"column\":3,\"what\":\"duplicate\",\"kind\":\"revisio"
    "n\",\"field\":\"01\",\"levels\":{\"vendor\":\"1000\",\"device\":\"0010\",\"oem\":\"1000\",\""
    "subsystem\":\"1000\"},\"related\":{\"line\":29,\"field\":\"01\"},\"text\":null,\"message\":"
    "\"REV 01 (SUBSYS 1000 OEM 1000 Device 0010, Vendor 1000) duplicated\"}\n"
    "{\"file\":\"QUARVEL.TXT\",\"line\":31,\"column\":7,\"what\":\"layout\",\"kind\":\"xcode\",\""
    "field\":\"0000cd34\",\"levels\":null,\"related\":null,\"text\":\"X\\t0000cd34\\tcode in lowe"
    "r case\",\"message\":\"X Entry Error      : X\\t0000cd34\\tcode in lower case\"}\n"
    "{\"file\":\"QUARVEL.TXT\",\"line\":32,\"column\":8,\"what\":\"layout\",\"kind\":\"device\","
    "\"field\":\"0020\",\"levels\":null,\"related\":null,\"text\":\"D\\t0020\\t\",\"message\":\"D"
    "evice Entry Error : D\\t0020\\t\"}\n"
    "{\"file\":\"QUARVEL.TXT\",\"line\":33,\"column\":3,\"what\":\"order\",\"kind\":\"vendor\",\""
    "field\":\"0FFF\",\"levels\":{},\"related\":{\"line\":21,\"field\":\"1000\"},\"text\":null,\""
    "message\":\"VENDOR 0FFF out of order\"}\n"
    "{\"file\":\"QUARVEL.TXT\",\"line\":35,\"column\":4,\"what\":\"layout\",\"kind\":\"oem\",\"fi"
    "eld\":\"0G00\",\"levels\":null,\"related\":null,\"text\":\"O\\t0G00\\tOEM ID with a G\",\"me"
    "ssage\":\"OEM Entry Error    : O\\t0G00\\tOEM ID with a G\"}\n"
    "{\"file\":\"QUARVEL.TXT\",\"line\":36,\"column\":1,\"what\":\"unknown\",\"kind\":\"unknown\""
    ",\"field\":null,\"levels\":null,\"related\":null,\"text\":\"vendor\\t1234\\tlower-case kind "
    "letter\",\"message\":\"Unknown line   : vendor\\t1234\\tlower-case kind letter\"}\n"
    "{\"file\":\"QUARVEL.TXT\",\"line\":42,\"column\":3,\"what\":\"order\",\"kind\":\"subsystem\""
    ",\"field\":\"0100\",\"levels\":{\"vendor\":\"10DE\",\"device\":\"0020\",\"oem\":\"1043\"},\""
    "related\":{\"line\":41,\"field\":\"0200\"},\"text\":null,\"message\":\"SUBSYS 0100 (OEM 1043"
    " Device 0020, Vendor 10DE) out of order\"}\n"
    "{\"file\":\"QUARVEL.TXT\",\"line\":44,\"column\":3,\"what\":\"order\",\"kind\":\"revision\","
    "\"field\":\"15\",\"levels\":{\"vendor\":\"10DE\",\"device\":\"0020\",\"oem\":\"1043\",\"subs"
    "ystem\":\"0100\"},\"related\":{\"line\":43,\"field\":\"A1\"},\"text\":null,\"message\":\"REV"
    " 15 (SUBSYS 0100 OEM 1043 Device 0020, Vendor 10DE) out of order\"}\n"
    "{\"file\":\"QUARVEL.TXT\",\"line\":46,\"column\":1,\"what\":\"unknown\",\"kind\":\"unknown\""
    ",\"field\":null,\"levels\":null,\"related\":null,\"text\":\"#\\ta shell-style comment is no "
    "comment here\",\"message\":\"Unknown line   : #\\ta shell-style comment is no comment here\""
    "}\n"
    "{\"file\":\"QUARVEL.TXT\",\"size\":1365,\"entries\":{\"vendor\":4,\"device\":12,\"oem\":5,\""
    "subsystem\":7,\"revision\":6,\"xcode\":3},\"checked\":37,\"comments\":4,\"blanks\":3,\"unkno"
    "wn\":2,\"diagnostics\":14,\"complete\":true}\n";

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
  const Outcome help = Run({"--help"});
  EXPECT_EQ(help.output.substr(0, 36), "Usage: zavtok [OPTION]... [FILE]...\n");
  struct Case {
    std::vector<std::string> arguments;
    const std::string& output;
  };
  const Case cases[] = {
      {{"-h"}, help.output},           {{"--he"}, help.output},
      {{"-n", "--help"}, help.output}, {{"--help", "other.txt"}, help.output},
      {{"--version"}, kVersion},       {{"-V"}, kVersion},
      {{"--vers"}, kVersion},          {{"--version", "-x"}, kVersion},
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

TEST_F(CommandLineTest, UnknownOptionsAndFormsAreRefusedWithStatusTwo) {
  struct Case {
    std::vector<std::string> arguments;
    std::string errors;
  };
  const Case cases[] = {
      {{"-x"}, "zavtok: unknown option '-x'\n"},
      {{"--lines"}, "zavtok: unknown option '--lines'\n"},
      {{"--line-numbers=1"}, "zavtok: unexpected value in option '--line-numbers=1'\n"},
      {{"--format=xml", "db.txt"}, "zavtok: unknown form 'xml' for --format: " + FormList() + "\n"},
      {{"--\x1B]0;title\a"}, "zavtok: unknown option '--?]0;title?'\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments[0]);
    const Outcome outcome = Run(c.arguments);
    EXPECT_EQ(outcome.output, "");
    EXPECT_EQ(outcome.errors, c.errors + kTryHelp);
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

// The report of a database of kDatabase's lines under another name in the size line.
std::string ReportNamed(const std::string& label) {
  std::string report = ExpectedReport("  0.0", {"DEVICE 0001, (Vendor 0001) duplicated"},
                                      {.vendors = 1, .devices = 2});
  return report.replace(report.find("QUARVEL.TXT   : "), 16, label);
}

// Each FILE is a whole run of its own, a missing one among them named with status 1 while the
// next is still checked; "--" makes "-n" a FILE; the size line names each FILE.
TEST_F(CommandLineTest, EachFileIsCheckedInTurnAndAMissingOneFailsAlone) {
  directory_.Write("a.txt", kDatabase);
  directory_.Write("-n", kDatabase);
  directory_.Write("a database of a long name.txt", kDatabase);
  const Outcome outcome =
      Run({"a.txt", "missing.txt", "--", "-n", "a database of a long name.txt"});
  EXPECT_EQ(outcome.output, ReportNamed("a.txt         : ") + kExpectedBanner +
                                ReportNamed("-n            : ") +
                                ReportNamed("a database of a long name.txt : "));
  EXPECT_EQ(outcome.errors, "zavtok: missing.txt: No such file or directory\n");
  EXPECT_EQ(outcome.status, 1);
}

// "-" is standard input, whatever it is: a file, a pipe or a FIFO.
TEST_F(CommandLineTest, DashReadsTheDatabaseFromStandardInput) {
  directory_.Write("input.txt", kDatabase);
  const std::string report = ReportNamed("(standard input) : ");
  Launch launch;
  launch.directory = directory_.path();
  launch.arguments = {"-"};
  launch.input = Path(directory_ / "input.txt");
  EXPECT_EQ(RunProgram(ZAVTOK_BINARY, launch).output, report);

  launch.input = Path("/dev/null");
  launch.arguments = {"-c", "cat input.txt | " + std::string(ZAVTOK_BINARY) + " --strict -"};
  Outcome piped = RunProgram("/bin/sh", launch);
  // A pipe's size is what the handle says: nothing.
  const std::string in_pipe = report;
  EXPECT_EQ(piped.output, in_pipe);
  EXPECT_EQ(piped.status, 3);

  ASSERT_EQ(mkfifo((directory_ / "fifo").c_str(), 0600), 0);
  launch.arguments = {"-c", "cat input.txt > fifo & " + std::string(ZAVTOK_BINARY) + " - < fifo"};
  EXPECT_EQ(RunProgram("/bin/sh", launch).output, in_pipe);
}

// "-" as a terminal: the lines typed there, up to ^D. The terminal hands over LF for the Enter key,
// so the lines run together, and the note says so; a ^D in the middle of a line only ends that
// read, so the second one ends the text.
TEST_F(CommandLineTest, DashReadsTheDatabaseTypedAtATerminal) {
  int master = -1;
  int slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  // Typed before the run reads: the terminal keeps the lines until then.
  const std::string typed = "V\t0001\tv\rD\t0001\td\r\x04\x04";
  ASSERT_EQ(write(master, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
  Launch launch;
  launch.directory = directory_.path();
  launch.arguments = {"--strict", "-"};
  launch.input = Path(ttyname(slave));
  const Outcome outcome = RunProgram(ZAVTOK_BINARY, launch);
  close(slave);
  close(master);
  // One line, a well-formed vendor entry whose text runs on with the LF and the device line.
  std::string report = ExpectedReport("  0.0", {}, {.vendors = 1});
  report.replace(report.find("QUARVEL.TXT   : "), 16, "(standard input) : ");
  EXPECT_EQ(outcome.output, report);
  EXPECT_EQ(outcome.errors,
            "zavtok: note: 2 line feeds without a carriage return: this format ends lines with CR "
            "LF, so those lines ran together (unix2dos converts the file); the first is in line "
            "1\n");
  EXPECT_EQ(outcome.status, 3);
}

// --strict fails a database that drew any diagnostic or note, in every form, and passes a clean
// one; a failure stays 1.
TEST_F(CommandLineTest, StrictFailsEveryDatabaseThatWasNotCheckedAsWritten) {
  struct Case {
    const char* what;
    std::string bytes;
    int status;
  };
  const Case cases[] = {
      {"clean", kClean, 0},
      {"faulty", kDatabase, 3},
      {"LF-only", "V\t0001\tv\nD\t0001\td\n", 3},
      {"empty", "", 3},
      {"cut by a Ctrl-Z",
       "V\t0001\tv\r\n\x1A"
       "D\t0001\td\r\n",
       3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    directory_.Write("db.txt", c.bytes);
    for (const char* form : {"--format=report", "--format=gcc", "--format=json", "--format=github",
                             "--format=sarif"}) {
      SCOPED_TRACE(form);
      EXPECT_EQ(Run({"--strict", form, "db.txt"}).status, c.status);
      EXPECT_EQ(Run({form, "db.txt"}).status, 0);
    }
  }
  EXPECT_EQ(Run({"--strict", "missing.txt"}).status, 1);
  EXPECT_EQ(Run({"--strict", "db.txt", "missing.txt"}).status, 1);
}

TEST_F(CommandLineTest, FormsOfTheSampleDatabaseWhole) {
  directory_.Write("QUARVEL.TXT", ReadFile(ZAVTOK_SAMPLE));
  const Outcome gcc = Run({"--format=gcc"});
  EXPECT_EQ(gcc.output, kSampleGcc);
  EXPECT_EQ(gcc.errors, "");
  const Outcome json = Run({"--format=json"});
  EXPECT_EQ(json.output, kSampleJson);
  EXPECT_EQ(json.errors, "");
  // Every diagnostic of the report with -n is an error of the gcc form, its bytes escaped and
  // without its column and severity; the gcc form's notes point at the related lines.
  const Outcome report = Run({"-n"});
  std::string lines;
  for (size_t at = report.output.find("QUARVEL.TXT:"); at != std::string::npos;
       at = report.output.find("QUARVEL.TXT:", at)) {
    const size_t end = report.output.find("\r\n", at);
    std::string line = report.output.substr(at, end - at);
    for (size_t tab; (tab = line.find('\t')) != std::string::npos;) line.replace(tab, 1, "\\t");
    lines += line + "\n";
    at = end;
  }
  std::string errors;
  for (size_t start = 0; start < kSampleGcc.size();) {
    const size_t end = kSampleGcc.find('\n', start) + 1;
    std::string line = kSampleGcc.substr(start, end - start);
    start = end;
    const size_t column = line.find(':', line.find(':') + 1);
    const size_t severity = line.find(": ", column);
    if (line.compare(severity, 9, ": error: ") != 0) continue;
    errors += line.erase(column, severity + 9 - column).insert(column, ": ");
  }
  EXPECT_EQ(lines, errors);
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
      {{"--help"}, Run({"--help"}).output, 0},
      {{"--version"}, kVersion, 0},
      {{"-x"}, "", 2},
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
