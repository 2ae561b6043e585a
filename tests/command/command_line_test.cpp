/*
 * Checks how command-line arguments become an action, options, files or a refusal, and how answers
 * other than a run are written. Most tests describe an argument list and its expected result as a
 * Case and pass it to ExpectParsed, which parses a private copy through one Parse overload and
 * compares. The answer tests use the other Parse overload, hand the result to AnswerCommandLine
 * with a MemoryPlatform, and then read back the captured output, errors and status.
 */
#include "command/command_line.h"

#include "form_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/memory_platform.h"

namespace zavtok {
namespace {

// The refusal's line for `what` and `argument`, and what follows the quoted argument.
std::string Refusal(const std::string& what, const std::string& argument,
                    const std::string& after = "") {
  // Refusal("unknown option", "-x") gives "zavtok: unknown option '-x'", with no newline; the
  // newline and the hint to try --help appear only in what AnswerCommandLine writes.
  return "zavtok: " + what + " '" + argument + "'" + after;
}

// Parses `arguments` as the arguments after the program's name; getopt_long reorders the copy.
CommandLine Parse(std::vector<std::string>& copies, std::vector<char*>& argv) {
  argv = {const_cast<char*>("zavtok")};
  // The pointers lead into the strings of `copies`, so `copies` must not grow, shrink or go away
  // while argv is in use.
  for (std::string& argument : copies) argv.push_back(argument.data());
  argv.push_back(nullptr);
  // The count leaves out the closing null pointer: for the single argument "-n", argv holds three
  // entries and argc is 2.
  return ParseCommandLine(static_cast<int>(argv.size()) - 1, argv.data());
}

// Both the strings and argv end with this call, so it suits only results whose files and label are
// not read afterwards; the tests use it for help, version and refusals. ExpectParsed, which reads
// both, keeps its own vectors instead.
CommandLine Parse(const std::vector<std::string>& arguments) {
  std::vector<std::string> copies = arguments;
  std::vector<char*> argv;
  return Parse(copies, argv);
}

// One argument list and what it must parse to. The tables fill it by position, so the order of the
// fields matters, and trailing fields left out keep the defaults of a plain run.
struct Case {
  std::vector<std::string> arguments;
  CommandAction action;
  std::string refusal = "";
  std::vector<std::string> files = {};
  bool line_numbers = false;
  std::string_view form = "report";
  bool strict = false;
  // The name standard input goes by; "" for none.
  std::string label = "";
};

void ExpectParsed(const Case& c) {
  std::string shown;
  for (const std::string& argument : c.arguments) shown += " [" + argument + "]";
  SCOPED_TRACE("zavtok" + shown);
  // These two vectors must outlive `command`, whose files and label are compared further down.
  std::vector<std::string> copies = c.arguments;
  std::vector<char*> argv;
  const CommandLine command = Parse(copies, argv);
  EXPECT_EQ(command.action, c.action);
  EXPECT_EQ(command.refusal.View(), c.refusal);
  // Files and options count only for a run. "-nh" expects Help and leaves line_numbers at false,
  // although -n stands before the h.
  if (command.action != CommandAction::Run) return;
  EXPECT_EQ(std::vector<std::string>(command.files.begin(), command.files.end()), c.files);
  EXPECT_EQ(command.options.line_numbers, c.line_numbers);
  // The parsed form is an index into kFormNames, so it is compared by name and the cases don't
  // depend on the table's order.
  EXPECT_EQ(kFormNames[command.options.form].name, c.form);
  EXPECT_EQ(command.options.strict, c.strict);
  // A null label means none was given and is compared as "". The two can't be confused, since an
  // empty --label= is refused.
  EXPECT_EQ(command.options.label == nullptr ? "" : command.options.label, c.label);
}

TEST(CommandLineTest, ArgumentsGiveTheActionTheOptionsTheFilesOrTheRefusal) {
  using enum CommandAction;
  const std::string forms = " for --format: " + FormList();
  const std::string no_dash = " names standard input, but no FILE is -";
  // Long options may be shortened to an unambiguous prefix, as in --form=json or --v, and a
  // repeated option takes its last value. In "--label=x -- --" the first "--" ends the options and
  // the second is a FILE of that name, so no FILE is "-" and the label is refused.
  const Case cases[] = {
      {{}, Run},
      {{"-n"}, Run, "", {}, true},
      {{"--line-numbers"}, Run, "", {}, true},
      {{"--line"}, Run, "", {}, true},
      {{"-n", "-n", "--line-numbers"}, Run, "", {}, true},
      {{"--"}, Run},
      {{"-n", "--"}, Run, "", {}, true},
      {{"other.txt"}, Run, "", {"other.txt"}},
      {{"QUARVEL.TXT"}, Run, "", {"QUARVEL.TXT"}},
      {{"-"}, Run, "", {"-"}},
      {{""}, Run, "", {""}},
      {{"a", "-n", "b"}, Run, "", {"a", "b"}, true},
      // "--" ends the options: what follows is a FILE whatever it looks like.
      {{"--", "-n", "--help"}, Run, "", {"-n", "--help"}},
      {{"--strict", "--format=gcc", "db.txt"}, Run, "", {"db.txt"}, false, "gcc", true},
      {{"--format", "json", "-"}, Run, "", {"-"}, false, "json"},
      {{"--format=report", "--form=json"}, Run, "", {}, false, "json"},
      {{"--format=github"}, Run, "", {}, false, "github"},
      {{"--format=sarif", "a", "b"}, Run, "", {"a", "b"}, false, "sarif"},
      // --label names standard input, wherever "-" stands among the FILEs; the last one counts.
      {{"--label=QUARVEL.TXT", "-"}, Run, "", {"-"}, false, "report", false, "QUARVEL.TXT"},
      {{"a", "-", "--label", "x y", "b"}, Run, "", {"a", "-", "b"}, false, "report", false, "x y"},
      {{"--label=a", "--lab=b", "-"}, Run, "", {"-"}, false, "report", false, "b"},
      {{"--label=-", "-"}, Run, "", {"-"}, false, "report", false, "-"},
      {{"--label=QUARVEL.TXT"}, Refuse, Refusal("option", "--label", no_dash)},
      {{"--label=x", "QUARVEL.TXT"}, Refuse, Refusal("option", "--label", no_dash)},
      {{"--label=x", "--", "--"}, Refuse, Refusal("option", "--label", no_dash)},
      {{"--label=x", "--", "-"}, Run, "", {"-"}, false, "report", false, "x"},
      {{"--label=", "-"}, Refuse, Refusal("option", "--label", " needs a name")},
      {{"-", "--label"}, Refuse, Refusal("option", "--label", " needs a name")},
      {{"--help"}, Help},
      {{"-h"}, Help},
      {{"--he"}, Help},
      {{"--version"}, Version},
      {{"-V"}, Version},
      {{"--v"}, Version},
      // --help and --version take effect where they stand, before any later argument is seen.
      {{"--help", "-x"}, Help},
      {{"other.txt", "--version"}, Version},
      {{"--version", "--help"}, Version},
      {{"-nh"}, Help},
      {{"-x", "--help"}, Refuse, Refusal("unknown option", "-x")},
      {{"-x"}, Refuse, Refusal("unknown option", "-x")},
      {{"-nx"}, Refuse, Refusal("unknown option", "-x")},
      {{"-v"}, Refuse, Refusal("unknown option", "-v")},
      {{"-\x1B"}, Refuse, Refusal("unknown option", "-?")},
      {{"--foo"}, Refuse, Refusal("unknown option", "--foo")},
      {{"--foo=bar"}, Refuse, Refusal("unknown option", "--foo=bar")},
      {{"--format=xml"}, Refuse, Refusal("unknown form", "xml", forms)},
      {{"--format="}, Refuse, Refusal("unknown form", "", forms)},
      {{"--format=GCC"}, Refuse, Refusal("unknown form", "GCC", forms)},
      {{"--format"}, Refuse, Refusal("option", "--format", " needs a form: " + FormList())},
      {{"--line-numbers=3"}, Refuse, Refusal("unexpected value in option", "--line-numbers=3")},
      {{"--line-numbers="}, Refuse, Refusal("unexpected value in option", "--line-numbers=")},
      {{"--strict=yes"}, Refuse, Refusal("unexpected value in option", "--strict=yes")},
      {{"--help=x"}, Refuse, Refusal("unexpected value in option", "--help=x")},
      {{"--version=x"}, Refuse, Refusal("unexpected value in option", "--version=x")},
  };
  for (const Case& c : cases) ExpectParsed(c);
}

// Without permutation getopt_long stops at the first operand: the options after it are FILEs.
TEST(CommandLineTest, OptionsAfterAFileAreFilesWithoutPermutation) {
  ASSERT_EQ(setenv("POSIXLY_CORRECT", "1", 1), 0);
  ExpectParsed({{"other.txt", "-n"}, CommandAction::Run, "", {"other.txt", "-n"}});
  ExpectParsed({{"-n"}, CommandAction::Run, "", {}, true});
  // The variable belongs to the whole process; left set, it would stop permutation in later tests,
  // where cases such as "a -n b" rely on it. ExpectParsed only uses EXPECT checks, so a mismatch
  // there still reaches this line.
  ASSERT_EQ(unsetenv("POSIXLY_CORRECT"), 0);
}

// An argument may hold any byte and be of any length: the refusal shows it safely, in one line.
TEST(CommandLineTest, RefusalShowsTheArgumentsBytesSafelyAndCutsItShort) {
  std::string every_byte;
  // Byte 0 is left out because it would end the argument. The counter is an int so that it can
  // reach 256 and end the loop.
  for (int byte = 1; byte < 256; ++byte) every_byte.push_back(static_cast<char>(byte));
  std::string shown = "--";
  // The refusal keeps 64 characters: the two dashes and bytes 1 to 62. Bytes 1 to 31 show as '?',
  // and 32 to 62 as themselves, from the space to '>'.
  for (int byte = 1; byte <= 62; ++byte) shown.push_back(byte >= 32 && byte <= 126 ? byte : '?');
  ExpectParsed(
      {{"--" + every_byte}, CommandAction::Refuse, Refusal("unknown option", shown + "...")});
  ExpectParsed(
      {{"--\x1B[2J\xC3\xA4"}, CommandAction::Refuse, Refusal("unknown option", "--?[2J??")});
  // Exactly 64 characters with the dashes, the longest argument shown whole, without "...".
  const std::string longest = "--" + std::string(62, 'x');
  ExpectParsed({{longest}, CommandAction::Refuse, Refusal("unknown option", longest)});
}

// Help and version go to the output with status 0; a refusal goes to the errors with status 2, and
// the other stream stays empty.
TEST(CommandLineTest, AnswersGoToTheirStreamWithTheirStatus) {
  struct Answer {
    std::vector<std::string> arguments;
    int status;
    std::string output;
    std::string errors;
  };
  const Answer answers[] = {
      {{"--help"}, 0, std::string(HelpText()), ""},
      {{"--version"}, 0, std::string(VersionText()), ""},
      {{"-x"}, 2, "", Refusal("unknown option", "-x") + "\nTry 'zavtok --help'.\n"},
      {{"-h"}, 0, std::string(HelpText()), ""},
      {{"-V"}, 0, std::string(VersionText()), ""},
  };
  for (const Answer& answer : answers) {
    SCOPED_TRACE(answer.arguments[0]);
    MemoryPlatform platform;
    EXPECT_EQ(AnswerCommandLine(Parse(answer.arguments), platform), answer.status);
    EXPECT_EQ(platform.output, answer.output);
    EXPECT_EQ(platform.errors, answer.errors);
    EXPECT_EQ(platform.clears, 0);
  }
}

// --help lists every form of the table, each name in a column of its own with its line, between
// --format's line and the next option's.
TEST(CommandLineTest, HelpListsEveryForm) {
  const std::string help(HelpText());
  size_t widest = 0;
  // The widest name has to be known before any line is built, since each name is padded to it.
  for (const FormName& form : kFormNames) widest = std::max(widest, form.name.size());
  std::string forms = "      --format=FORM   the form of the output, one of:\n";
  for (const FormName& form : kFormNames) {
    std::string name(form.name);
    // Pads to two spaces past the widest name: with "report" as the widest, "gcc" is followed by
    // five spaces.
    name.resize(widest + 2, ' ');
    forms += std::string(24, ' ') + name + std::string(form.help) + "\n";
  }
  // With the next option's line included, the search is for one unbroken block, so a missing,
  // extra or reordered form line makes it fail.
  forms += "      --label=NAME    name standard input NAME wherever its name shows; needs a\n";
  EXPECT_NE(help.find(forms), std::string::npos) << help;
  // The table's own lines as the help shows them today.
  EXPECT_NE(help.find("                        report  the report itself (the default)\n"),
            std::string::npos)
      << help;
}

TEST(CommandLineTest, HelpThatCannotBeWrittenIsNamedWithStatusOne) {
  // The failing write takes either nothing or the first 10 bytes; both must give status 1 and the
  // same error line.
  for (size_t taken : {size_t{0}, size_t{10}}) {
    MemoryPlatform platform;
    platform.fail_write = 0;
    platform.write_taken = taken;
    EXPECT_EQ(AnswerCommandLine(Parse({"--help"}), platform), 1);
    // Only the part taken may appear, so nothing is written again or added after the failure.
    EXPECT_EQ(platform.output, HelpText().substr(0, taken));
    EXPECT_EQ(platform.errors, "zavtok: standard output: ENOSPC\n");
  }
}

// A caller may pass no argv[0] at all (execve with an empty argv): the run of the database of the
// current directory, with no FILE.
TEST(CommandLineTest, NoArgumentsAtAllIsTheRunWithoutFiles) {
  // The array holds just the terminator, so even argv[1] is out of bounds for the parser.
  char* argv[] = {nullptr};
  const CommandLine command = ParseCommandLine(0, argv);
  EXPECT_EQ(command.action, CommandAction::Run);
  EXPECT_TRUE(command.files.empty());
  // Checked besides empty() because a size worked out as argc minus a first index of 1 would be -1
  // here, a huge number when unsigned.
  EXPECT_EQ(command.files.size(), 0u);
}

}  // namespace
}  // namespace zavtok
