/*
 * Checks how an argument list becomes an action, and what that action then prints and returns.
 * Parse builds an argv for ParseCommandLine, and ExpectParsed compares the result with a Case. The
 * last two tests pass the parsed command on to AnswerCommandLine with a MemoryPlatform, which
 * records both streams and can fail a write. POSIXLY_CORRECT is process-wide state, so the test
 * that sets it must unset it before another test parses.
 */
#include "platform/command_line.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/memory_platform.h"

namespace zavtok {
namespace {

// The refusal's line for `what` and `argument`, with the same ending every refusal has.
std::string Refusal(const std::string& what, const std::string& argument) {
  // Holds no line end and no hint to try --help: those belong to the answer, so the test of the
  // streams appends them itself.
  return "zavtok: " + what + " '" + argument +
         "': zavtok takes no file argument and checks QUARVEL.TXT in the current directory";
}

// Parses `arguments` as the arguments after the program's name; getopt_long reorders the copy.
CommandLine Parse(const std::vector<std::string>& arguments) {
  // These strings are gone once Parse returns, yet the caller reads the refusal afterwards, so a
  // refusal must not point into them.
  std::vector<std::string> copies = arguments;
  std::vector<char*> argv = {const_cast<char*>("zavtok")};
  // The loop takes references because argv keeps pointers to the characters; copies must not grow
  // or change from here on.
  for (std::string& argument : copies) argv.push_back(argument.data());
  argv.push_back(nullptr);
  // The count leaves out the closing null: for "-n" argv has three entries and the count is 2.
  return ParseCommandLine(static_cast<int>(argv.size()) - 1, argv.data());
}

struct Case {
  std::vector<std::string> arguments;
  CommandAction action;
  // Keeps what was parsed before a refusal: "-nx" sets it at n and is then refused at x.
  bool line_numbers;
  std::string refusal;
};

void ExpectParsed(const Case& c) {
  std::string shown;
  // The brackets make an empty argument visible in a failure message, as [].
  for (const std::string& argument : c.arguments) shown += " [" + argument + "]";
  SCOPED_TRACE("zavtok" + shown);
  const CommandLine command = Parse(c.arguments);
  EXPECT_EQ(command.action, c.action);
  EXPECT_EQ(command.line_numbers, c.line_numbers);
  EXPECT_EQ(command.refusal.View(), c.refusal);
}

TEST(CommandLineTest, ArgumentsGiveTheActionTheOptionOrTheRefusal) {
  using enum CommandAction;
  // Long options may be shortened while they stay unambiguous, as "--he". A plain argument is
  // refused only after the options are through, so "other.txt --version" still gives Version, but
  // an unknown option ends the parse at once, so "-x --help" is refused. Of several plain
  // arguments the first is named.
  const Case cases[] = {
      {{}, Run, false, ""},
      {{"-n"}, Run, true, ""},
      {{"--line-numbers"}, Run, true, ""},
      {{"--line"}, Run, true, ""},
      {{"-n", "-n", "--line-numbers"}, Run, true, ""},
      {{"--"}, Run, false, ""},
      {{"-n", "--"}, Run, true, ""},
      {{"--help"}, Help, false, ""},
      {{"--he"}, Help, false, ""},
      {{"--version"}, Version, false, ""},
      {{"--v"}, Version, false, ""},
      // --help and --version take effect where they stand, before any later argument is seen.
      {{"--help", "other.txt"}, Help, false, ""},
      {{"other.txt", "--version"}, Version, false, ""},
      {{"--version", "--help"}, Version, false, ""},
      {{"-x", "--help"}, Refuse, false, Refusal("unknown option", "-x")},
      {{"other.txt"}, Refuse, false, Refusal("unexpected argument", "other.txt")},
      {{"QUARVEL.TXT"}, Refuse, false, Refusal("unexpected argument", "QUARVEL.TXT")},
      {{"-"}, Refuse, false, Refusal("unexpected argument", "-")},
      {{""}, Refuse, false, Refusal("unexpected argument", "")},
      {{"-n", "extra"}, Refuse, true, Refusal("unexpected argument", "extra")},
      {{"other.txt", "-n"}, Refuse, true, Refusal("unexpected argument", "other.txt")},
      {{"a", "b"}, Refuse, false, Refusal("unexpected argument", "a")},
      {{"--", "-n"}, Refuse, false, Refusal("unexpected argument", "-n")},
      {{"-x"}, Refuse, false, Refusal("unknown option", "-x")},
      {{"-nx"}, Refuse, true, Refusal("unknown option", "-x")},
      {{"-h"}, Refuse, false, Refusal("unknown option", "-h")},
      {{"-\x1B"}, Refuse, false, Refusal("unknown option", "-?")},
      {{"--foo"}, Refuse, false, Refusal("unknown option", "--foo")},
      {{"--foo=bar"}, Refuse, false, Refusal("unknown option", "--foo=bar")},
      {{"--line-numbers=3"},
       Refuse,
       false,
       Refusal("unexpected value in option", "--line-numbers=3")},
      {{"--line-numbers="},
       Refuse,
       false,
       Refusal("unexpected value in option", "--line-numbers=")},
      {{"--help=x"}, Refuse, false, Refusal("unexpected value in option", "--help=x")},
      {{"--version=x"}, Refuse, false, Refusal("unexpected value in option", "--version=x")},
  };
  for (const Case& c : cases) ExpectParsed(c);
}

// Without permutation getopt_long stops at the first argument: the options after it are refused
// with it.
TEST(CommandLineTest, ArgumentBeforeAnOptionIsRefusedAlsoWithoutPermutation) {
  ASSERT_EQ(setenv("POSIXLY_CORRECT", "1", 1), 0);
  // The same arguments give true for line_numbers in the table above, where -n is still reached
  // behind the file name.
  ExpectParsed({{"other.txt", "-n"},
                CommandAction::Refuse,
                false,
                Refusal("unexpected argument", "other.txt")});
  // An option that comes before any plain argument is parsed as usual in this mode.
  ExpectParsed({{"-n"}, CommandAction::Run, true, ""});
  // Left set, it would turn the permuted cases, such as "other.txt -n", into failures in a later
  // test.
  ASSERT_EQ(unsetenv("POSIXLY_CORRECT"), 0);
}

// An argument may hold any byte and be of any length: the refusal shows it safely, in one line.
TEST(CommandLineTest, RefusalShowsTheArgumentsBytesSafelyAndCutsItShort) {
  std::string every_byte;
  // Starts at 1 because a zero byte would end the argument as a C string.
  for (int byte = 1; byte < 256; ++byte) every_byte.push_back(static_cast<char>(byte));
  std::string shown;
  // The refusal shows 64 bytes at most: bytes 1 to 31 become question marks, 32 to 64 stay as they
  // are, and the dots stand for the other 191.
  for (int byte = 1; byte <= 64; ++byte) shown.push_back(byte >= 32 && byte <= 126 ? byte : '?');
  ExpectParsed(
      {{every_byte}, CommandAction::Refuse, false, Refusal("unexpected argument", shown + "...")});
  // Replacement goes byte by byte, so the two-byte UTF-8 letter becomes two question marks.
  ExpectParsed({{"\x1B[2J\xC3\xA4.txt"},
                CommandAction::Refuse,
                false,
                Refusal("unexpected argument", "?[2J??.txt")});
  // Exactly at the limit nothing is cut, so no dots follow.
  const std::string longest(64, 'x');
  ExpectParsed({{longest}, CommandAction::Refuse, false, Refusal("unexpected argument", longest)});
}

TEST(CommandLineTest, AnswersGoToTheirStreamWithTheirStatus) {
  struct Answer {
    std::vector<std::string> arguments;
    int status;
    std::string output;
    std::string errors;
  };
  // Help and version text go to the output with status 0; a refusal goes to the error stream with
  // status 2 and leaves the output empty.
  const Answer answers[] = {
      {{"--help"}, 0, std::string(kHelpText), ""},
      {{"--version"}, 0, std::string(kVersionText), ""},
      {{"-x"}, 2, "", Refusal("unknown option", "-x") + "\nTry 'zavtok --help'.\n"},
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

TEST(CommandLineTest, HelpThatCannotBeWrittenIsNamedWithStatusOne) {
  // The failing write takes either nothing or the first ten bytes, so a partial write must be
  // reported just like one that took nothing.
  for (size_t taken : {size_t{0}, size_t{10}}) {
    MemoryPlatform platform;
    // Writes are counted from 0, so this fails the very first one.
    platform.fail_write = 0;
    platform.write_taken = taken;
    EXPECT_EQ(AnswerCommandLine(Parse({"--help"}), platform), 1);
    // A further write would succeed and add its bytes here, so this also shows that nothing is
    // written after the failure.
    EXPECT_EQ(platform.output, kHelpText.substr(0, taken));
    EXPECT_EQ(platform.errors, "zavtok: standard output: ENOSPC\n");
  }
}

}  // namespace
}  // namespace zavtok
