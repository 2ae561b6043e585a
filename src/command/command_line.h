// The command line of zavtok, in GNU form: what it asks of the program, and the answers to
// --help, --version and an argument that is refused. The forms it offers come from the table of
// forms; checking the databases is the checker's.
#ifndef ZAVTOK_COMMAND_COMMAND_LINE_H_
#define ZAVTOK_COMMAND_COMMAND_LINE_H_

#include <span>
#include <string_view>

#include "checker/forms/form.h"
#include "platform/exit_status.h"
#include "platform/platform.h"
#include "textio/message_line.h"

namespace zavtok {

// The second line of every refusal.
inline constexpr std::string_view kTryHelpLine = "Try 'zavtok --help'.";

enum class CommandAction { Run, Help, Version, Refuse };

struct CommandLine {
  CommandAction action = CommandAction::Run;
  // -n, --line-numbers, --format, --label and --strict.
  RunOptions options;
  // The FILE operands, in order: argv's own strings. None: the database of the current directory.
  std::span<char* const> files;
  // For Refuse: the line that names what was refused; kTryHelpLine follows it.
  MessageLine refusal;
};

// Reads the options and operands of argv[1, argc) with getopt_long, which may reorder argv.
// --help and --version take effect as they are met; an unknown option, or a value where none is
// taken or not one of those allowed, is refused. Every argument that is no option, and every one
// after "--", is a FILE. --label is refused when no FILE is "-". With no argv[0] (argc 0) there is
// nothing to read: the run of the database of the current directory. Writes nothing.
CommandLine ParseCommandLine(int argc, char* argv[]);

// The text --help shows, and the one --version shows.
std::string_view HelpText();
std::string_view VersionText();

// For any action but Run: shows the help or the version on standard output, or the refusal on
// standard error. Answers the exit status: 0, 1 when standard output failed (named on standard
// error), or kStatusUsage for a refusal.
int AnswerCommandLine(const CommandLine& command, Platform& platform);

}  // namespace zavtok

#endif  // ZAVTOK_COMMAND_COMMAND_LINE_H_
