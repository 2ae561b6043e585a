// The built program on a real pseudo-terminal: the clearing, the safe form of every byte, the
// interrupt key typed on it and a terminal that hangs up. What signals do to a run that waits is
// signal_test.cpp's.
#include <pty.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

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
    HostileReport("\u00DF", "Q\u25CB\u2190]0;title\u2022\u2190[2J\u00DF \u263A\u2302\u2591\u25D8");
const std::string kHostileInFile =
    HostileReport("\xE1", std::string("Q\t\x1b]0;title\x07\x1b[2J\xE1\0\x01\x7f\xB0\x08", 22));

// The same in a terminal whose character set is ASCII: no glyph but ASCII's own, so a control
// byte shows in caret notation and a byte above 127 as '?'.
const std::string kHostileShownInAscii = HostileReport("?", "Q^I^[]0;title^G^[[2J? ^A^??^H");

// Lines that would draw on the screen if their bytes had their effect there: an LF that opens a
// diagnostic the checker never made, 18 BS bytes that go back over the label to write another
// one, a BEL that rings.
const std::string kSpoofingDatabase = "V\t1001\tvendor\r\nx\nVENDOR 1001 duplicated\r\n" +
                                      std::string(18, '\b') + "DEVICE 0001 out of order\r\n\a\r\n";

// The note on standard error of a database with one LF inside line `line`, as both of these have.
std::string OneLineFeedNote(int line) {
  return "zavtok: note: 1 line feed without a carriage return: this format ends lines with CR LF, "
         "so those lines ran together (unix2dos converts the file); it is in line " +
         std::to_string(line) + "\n";
}

std::string SpoofingReport(std::string_view banner_end, std::string_view lf, std::string_view bs,
                           std::string_view bel) {
  std::string backspaces;
  for (int i = 0; i < 18; ++i) backspaces += bs;
  return "ZAVTOK Version 0.02" + std::string(banner_end) +
         "\r\n\r\nQUARVEL.TXT   :   0.1Kb\r\n\r\n" +
         DosLines({"Unknown line   : x" + std::string(lf) + "VENDOR 1001 duplicated",
                   "Unknown line   : " + backspaces + "DEVICE 0001 out of order",
                   "Unknown line   : " + std::string(bel)}) +
         ExpectedSummary({.vendors = 1});
}

// Every byte a database line can hold (all but CR, which ends lines, and Ctrl-Z, which ends the
// text) in the echoes of unknown lines, 51 bytes after each kind letter Q, so that each line is
// echoed whole; Ctrl-Z and CR are there too, as what they are.
std::string EveryByteDatabase() {
  std::string database;
  std::string line = "Q";
  for (int byte = 0; byte < 256; ++byte) {
    if (byte == '\r' || byte == 0x1A) continue;
    line.push_back(static_cast<char>(byte));
    if (line.size() == 52) {
      database += line + "\r\n";
      line = "Q";
    }
  }
  return database + line + "\r\n\x1A";
}
constexpr int kEveryByteLines = 5;

// The lines of `shown` without their CR LF, and in *stray the offset of the first control byte
// that is not part of a CR LF: C0 bytes, DEL, and in a single-byte set also 128 to 159, which are
// the 8-bit controls there. npos when there is none.
std::vector<std::string> ShownLines(std::string_view shown, bool single_byte, size_t* stray) {
  *stray = std::string::npos;
  std::vector<std::string> lines(1);
  for (size_t i = 0; i < shown.size(); ++i) {
    const auto byte = static_cast<unsigned char>(shown[i]);
    if (byte == '\r' && i + 1 < shown.size() && shown[i + 1] == '\n') {
      lines.emplace_back();
      ++i;
      continue;
    }
    if ((byte < 0x20 || byte == 0x7F || (single_byte && byte >= 0x80 && byte <= 0x9F)) &&
        *stray == std::string::npos) {
      *stray = i;
    }
    lines.back().push_back(shown[i]);
  }
  lines.pop_back();  // what follows the last line end: nothing, or it is a line left open
  return lines;
}

// The characters of `text` read as UTF-8, or none when it is not whole and well-formed UTF-8.
std::vector<char32_t> Utf8Characters(std::string_view text) {
  std::vector<char32_t> characters;
  for (size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const size_t length = lead < 0x80    ? 1
                          : lead >= 0xF0 ? 4
                          : lead >= 0xE0 ? 3
                          : lead >= 0xC2 ? 2
                                         : 0;
    if (length == 0 || i + length > text.size()) return {};
    char32_t c = length == 1 ? lead : lead & (0x3F >> (length - 1));
    for (size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return {};
      c = (c << 6) | (next & 0x3F);
    }
    if ((length == 3 && c < 0x800) || (length == 4 && (c < 0x10000 || c > 0x10FFFF))) return {};
    characters.push_back(c);
    i += length;
  }
  return characters;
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
      {Input::Terminal, "xterm", kXtermClear},
      {Input::TerminalOpenedAgain, "xterm", kXtermClear},
      {Input::ControllingTerminal, "xterm", kXtermClear},
      {Input::Terminal, "vt100", HasTerminfoEntry("vt100") ? kVt100Clear : kXtermClear},
      {Input::Terminal, "no-such-terminal", kXtermClear},
      {Input::Terminal, "dumb", HasTerminfoEntry("dumb") ? "" : kXtermClear},
      {Input::Terminal, "xterm", kXtermClear, "C", &kHostileShownInAscii},
      // Only the input redirected, or no input at all: the report is on standard output, nothing
      // is cleared, and the bytes are still shown safely.
      {Input::Null, "xterm", ""},
      {Input::Closed, "xterm", ""},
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

// A database line cannot draw on the screen: its LF does not open a line of its own, its BS bytes
// do not go back over the label, its BEL does not ring; each shows as its glyph, or in caret
// notation where the set lacks the glyph. The report's own lines still end in CR LF.
TEST_F(TerminalTest, LinesOfTheDatabaseCannotDrawOnTheScreen) {
  directory_.Write("QUARVEL.TXT", kSpoofingDatabase);
  struct Case {
    std::string locale;
    std::string shown;
  };
  const Case cases[] = {
      {"C.UTF-8", SpoofingReport("\u00DF", "\u25D9", "\u25D8", "\u2022")},
      {"C", SpoofingReport("?", "^J", "^H", "^G")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    TerminalLaunch launch = At(Input::Terminal);
    launch.locale = c.locale;
    TerminalRun run(launch);
    EXPECT_EQ(run.Finish(), 0);
    EXPECT_EQ(run.shown(), std::string(kXtermClear) + c.shown);
    EXPECT_EQ(run.errors(), OneLineFeedNote(2));
  }
}

// A FILE's name cannot draw on the screen either: its CR LF opens no line of its own, its ESC
// starts no sequence, its lone CR moves no cursor; each shows as its glyph (or in caret notation
// where the set lacks it) in the size line and the places of the report and of -n, and the gcc
// form, whose lines are for tools, writes each as \xHH. Only the program's own line ends end lines.
TEST_F(TerminalTest, FileNamesCannotDrawOnTheScreen) {
  const std::string name = "n\r\nVENDOR 1001 duplicated\r\n\x1b[2Jx\ry.txt";
  directory_.Write(name, "Q\r\n");
  struct Case {
    std::string locale;
    std::vector<std::string> options;
    std::string shown_name;
  };
  const std::string glyphs = "n\u266A\u25D9VENDOR 1001 duplicated\u266A\u25D9\u2190[2Jx\u266Ay.txt";
  const std::string carets = "n^M^JVENDOR 1001 duplicated^M^J^[[2Jx^My.txt";
  const std::string escaped = "n\\x0D\\x0AVENDOR 1001 duplicated\\x0D\\x0A\\x1B[2Jx\\x0Dy.txt";
  const Case cases[] = {
      {"C.UTF-8", {}, glyphs},
      {"C", {}, carets},
      {"C.UTF-8", {"-n"}, glyphs},
      {"C", {"-n"}, carets},
      {"C.UTF-8", {"--format=gcc"}, escaped},
      {"C", {"--format=gcc"}, escaped},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale + (c.options.empty() ? "" : " " + c.options[0]));
    TerminalLaunch launch = At(Input::Terminal);
    launch.locale = c.locale;
    launch.arguments = c.options;
    launch.arguments.push_back(name);
    TerminalRun run(launch);
    EXPECT_EQ(run.Finish(), 0);
    const bool report = c.options.empty() || c.options[0] == "-n";
    const std::string shown = run.shown().substr(report ? kXtermClear.size() : 0);
    EXPECT_EQ(shown.find('\x1b'), std::string::npos) << shown;
    EXPECT_EQ(shown.find("\nVENDOR"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("\rVENDOR"), std::string::npos) << shown;
    if (report) {
      EXPECT_NE(shown.find("\r\n\r\n" + c.shown_name + " : "), std::string::npos) << shown;
      if (c.options.size() == 1) {
        EXPECT_NE(shown.find("\r\n" + c.shown_name + ":1: Unknown line   : Q\r\n"),
                  std::string::npos)
            << shown;
      }
      EXPECT_EQ(shown.find('\r'), shown.find("\r\n"));
    } else {
      EXPECT_EQ(shown, c.shown_name + ":1:1: error: Unknown line   : Q\n" + c.shown_name +
                           ":1:1: warning: " + c.shown_name + " holds no entry line\n");
    }
  }
}

// Redirected to a file or a pipe, the report is its bytes exactly, also with a terminal around
// (the input still at one): no glyph, and every LF, BS, BEL and ESC of the database as it is.
TEST_F(TerminalTest, ReportOnAFileOrAPipeKeepsEveryByte) {
  directory_.Write("QUARVEL.TXT", kSpoofingDatabase);
  const std::string raw = SpoofingReport("\xE1", "\n", "\b", "\a");
  TerminalLaunch launch = At(Input::Terminal);
  launch.output_path = directory_ / "report.txt";
  TerminalRun run(launch);
  EXPECT_EQ(run.Finish(), 0);
  EXPECT_EQ(ReadFile(launch.output_path), raw);
  EXPECT_EQ(run.shown(), "");

  Launch piped;
  piped.directory = directory_.path();
  const Outcome outcome = RunProgram(ZAVTOK_BINARY, piped);
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.output, raw);

  directory_.Write("QUARVEL.TXT", kHostileDatabase);
  EXPECT_EQ(RunProgram(ZAVTOK_BINARY, piped).output, kHostileInFile);
}

// Where the system lacks a locale of a single-byte set, one is made for the test with localedef in
// a directory of its own, and found there through LOCPATH.
struct LocaleCase {
  enum Set { kUtf8, kAscii, kSingleByte } set;
  const char* locale;
  const char* source;  // localedef's input and character map, for a locale made here
  const char* charmap;
  const char* banner_end;  // how byte 225 of the banner shows
};

void PrintTo(const LocaleCase& c, std::ostream* out) {
  *out << c.locale;
}

class EveryByteAtTheTerminalTest : public TerminalTest,
                                   public ::testing::WithParamInterface<LocaleCase> {
 protected:
  // Makes the case's locale under locales_ when it has a source; false with the reason in *why
  // when it cannot be made.
  bool MakeLocale(const LocaleCase& c, std::string* why) {
    std::string localedef;
    for (const char* path : {"/usr/bin/localedef", "/bin/localedef", "/usr/sbin/localedef"}) {
      if (access(path, X_OK) == 0) localedef = path;
    }
    if (localedef.empty()) {
      *why = "localedef is not installed";
      return false;
    }
    Launch launch;
    launch.directory = locales_.path();
    launch.arguments = {"-i", c.source, "-f", c.charmap, locales_ / c.locale};
    const Outcome outcome = RunProgram(localedef, launch);
    if (access((locales_ / c.locale + "/LC_CTYPE").c_str(), R_OK) != 0) {
      *why = std::string("localedef could not make ") + c.locale + " (status " +
             std::to_string(outcome.status) + "): " + outcome.errors;
      return false;
    }
    return true;
  }

  ScratchDirectory locales_;
};

// Nothing but the program's clear sequence and its CR LF line ends reaches the terminal as a
// control byte, whatever the database holds: every echo shows whole, as printable characters of
// the terminal's set.
TEST_P(EveryByteAtTheTerminalTest, NoByteOfTheDatabaseReachesTheTerminalAsAControl) {
  const LocaleCase& c = GetParam();
  TerminalLaunch launch = At(Input::Terminal);
  launch.locale = c.locale;
  if (c.source != nullptr) {
    std::string why;
    if (!MakeLocale(c, &why)) GTEST_SKIP() << "no " << c.locale << " locale: " << why;
    launch.locale_path = locales_.path();
  }
  directory_.Write("QUARVEL.TXT", EveryByteDatabase());
  TerminalRun run(launch);
  ASSERT_EQ(run.Finish(), 0);
  // Every byte stands in one line, which is no entry line.
  EXPECT_EQ(run.errors(), OneLineFeedNote(1) + "zavtok: note: QUARVEL.TXT holds no entry line\n");
  const std::string& shown = run.shown();
  ASSERT_EQ(shown.substr(0, kXtermClear.size()), kXtermClear);
  const std::string_view report = std::string_view(shown).substr(kXtermClear.size());
  size_t stray = 0;
  const std::vector<std::string> lines =
      ShownLines(report, c.set == LocaleCase::kSingleByte, &stray);
  EXPECT_EQ(stray, std::string::npos) << testing::PrintToString(std::string(
      report.substr(stray == std::string::npos ? 0 : stray - std::min<size_t>(stray, 20), 40)));
  EXPECT_EQ(report.substr(report.size() - 2), "\r\n");

  std::vector<std::string> expected_others = {"ZAVTOK Version 0.02" + std::string(c.banner_end), "",
                                              "QUARVEL.TXT   :   0.3Kb", ""};
  const std::string summary = ExpectedSummary({});
  const std::vector<std::string> summary_lines = ShownLines(summary, false, &stray);
  ASSERT_EQ(lines.size(), expected_others.size() + kEveryByteLines + summary_lines.size());
  for (size_t i = 0; i < expected_others.size(); ++i) EXPECT_EQ(lines[i], expected_others[i]);
  for (size_t i = 0; i < summary_lines.size(); ++i) {
    EXPECT_EQ(lines[expected_others.size() + kEveryByteLines + i], summary_lines[i]);
  }
  constexpr std::string_view kLabel = "Unknown line   : Q";
  size_t above_controls = 0;  // bytes from 160 up: glyphs of a single-byte set
  for (int k = 0; k < kEveryByteLines; ++k) {
    const std::string& line = lines[expected_others.size() + k];
    SCOPED_TRACE(testing::PrintToString(line));
    ASSERT_EQ(line.substr(0, kLabel.size()), kLabel);
    const std::string_view echo = std::string_view(line).substr(kLabel.size());
    if (c.set == LocaleCase::kUtf8) {
      // Each byte its own glyph, none of them a control character.
      const std::vector<char32_t> characters = Utf8Characters(echo);
      EXPECT_EQ(characters.size(), k + 1 < kEveryByteLines ? 51u : 50u);
      for (char32_t shown_character : characters) {
        EXPECT_TRUE(shown_character >= 0x20 &&
                    !(shown_character >= 0x7F && shown_character <= 0x9F))
            << "U+" << std::hex << static_cast<uint32_t>(shown_character);
      }
    } else if (c.set == LocaleCase::kAscii) {
      for (unsigned char byte : echo) EXPECT_LT(byte, 0x80) << int{byte};
    } else {
      for (unsigned char byte : echo) above_controls += byte >= 0xA0;
    }
  }
  // The set's own glyphs were drawn, as its box-drawing lines and blocks: the locale was in force.
  if (c.set == LocaleCase::kSingleByte) {
    EXPECT_GT(above_controls, 20u);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Locales, EveryByteAtTheTerminalTest,
    ::testing::Values(LocaleCase{LocaleCase::kUtf8, "C.UTF-8", nullptr, nullptr, "\u00DF"},
                      LocaleCase{LocaleCase::kAscii, "C", nullptr, nullptr, "?"},
                      LocaleCase{LocaleCase::kSingleByte, "ru_RU.KOI8-R", "ru_RU", "KOI8-R", "?"}),
    [](const ::testing::TestParamInfo<LocaleCase>& info) {
      std::string name;
      for (const char* at = info.param.locale; *at != '\0'; ++at) {
        if (std::isalnum(static_cast<unsigned char>(*at))) name.push_back(*at);
      }
      return name;
    });

// Pressed on the terminal while the run waits to show a line, the key is echoed as ^C by the
// terminal itself (which also drops the output it had not shown yet): the run adds only the line
// end, so ^C shows once.
TEST_F(TerminalTest, InterruptKeyPressedOnTheTerminalShowsCaretCOnce) {
  directory_.Write("QUARVEL.TXT", LongDatabase());
  TerminalRun run(At(Input::Terminal));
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
  for (Input input : {Input::Terminal, Input::Null}) {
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
