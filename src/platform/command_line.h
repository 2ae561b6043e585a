// The command line of zavtok, in GNU form: what it asks of the program, and the answers to
// --help, --version and an argument that is refused. The database and the report are not its
// concern.
#ifndef ZAVTOK_PLATFORM_COMMAND_LINE_H_
#define ZAVTOK_PLATFORM_COMMAND_LINE_H_

#include <string_view>

#include "platform/exit_status.h"
#include "platform/message_line.h"
#include "platform/platform.h"

namespace zavtok {

inline constexpr std::string_view kHelpText =
    "Usage: zavtok [OPTION]... [FILE]...\n"
    "Check PCI identifier databases and report every line that breaks their format.\n"
    "With no FILE, check QUARVEL.TXT in the current directory (or the one file whose\n"
    "name differs from it only in letter case, such as quarvel.txt). A FILE is\n"
    "checked as named; - is standard input. Several FILEs are checked in turn.\n"
    "\n"
    "  -n, --line-numbers  begin each diagnostic line and each note with the file's\n"
    "                      name and the number of the line: QUARVEL.TXT:812: ...\n"
    "      --format=FORM   the form of the output: report (the default), gcc (one\n"
    "                      line per finding, FILE:LINE: MESSAGE) or json (JSON Lines)\n"
    "      --strict        end with status 3 when a database drew any diagnostic or note\n"
    "  -h, --help          show this help and exit\n"
    "  -V, --version       show the version and the licence and exit\n"
    "\n"
    "Exit status:\n"
    "  0    every database was checked to its end, whatever faults it holds\n"
    "  1    a database could not be read or the output could not be written\n"
    "  2    the command line was not understood\n"
    "  3    with --strict: a database drew a diagnostic or a note\n"
    "  255  the run was interrupted (Ctrl-C, SIGTERM or SIGHUP); no message and no\n"
    "       note follow\n"
    "\n"
    "Every line the report can hold is described in the manual: man zavtok\n";

inline constexpr std::string_view kVersionText =
    "zavtok 0.02\n"
    "Copyright (c) 2026 the ZAVTOK developers.\n"
    "MIT licence: free to use, copy, change and share, with no warranty.\n";

// The second line of every refusal.
inline constexpr std::string_view kTryHelpLine = "Try 'zavtok --help'.";

enum class CommandAction { Run, Help, Version, Refuse };

// The forms the report can take (--format): the report itself, one line per finding as compilers
// write them, or JSON Lines.
enum class FormKind { kReport, kGcc, kJson };

struct CommandLine {
  CommandAction action = CommandAction::Run;
  // -n, --line-numbers.
  bool line_numbers = false;
  // --format.
  FormKind form = FormKind::kReport;
  // --strict.
  bool strict = false;
  // The FILE operands, in order: argv's own strings. None: the database of the current directory.
  char* const* files = nullptr;
  int file_count = 0;
  // For Refuse: the line that names what was refused; kTryHelpLine follows it.
  MessageLine refusal;
};

// Reads the options and operands of argv[1, argc) with getopt_long, which may reorder argv.
// --help and --version take effect as they are met; an unknown option, or a value where none is
// taken or not one of those allowed, is refused. Every argument that is no option, and every one
// after "--", is a FILE. Writes nothing.
CommandLine ParseCommandLine(int argc, char* argv[]);

// For any action but Run: shows the help or the version on standard output, or the refusal on
// standard error. Answers the exit status: 0, 1 when standard output failed (named on standard
// error), or kStatusUsage for a refusal.
int AnswerCommandLine(const CommandLine& command, Platform& platform);

}  // namespace zavtok

#endif  // ZAVTOK_PLATFORM_COMMAND_LINE_H_
