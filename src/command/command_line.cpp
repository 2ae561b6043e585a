#include "command/command_line.h"

#include <getopt.h>

#include <algorithm>
#include <cstring>

#include "checker/database_names.h"
#include "checker/forms/form_table.h"
#include "checker/version.h"

namespace zavtok {

namespace {

// The values getopt_long answers for the options that have no short form.
enum : int { kFormatOption = 256, kStrictOption, kLabelOption };

constexpr option kLongOptions[] = {
    {"line-numbers", no_argument, nullptr, 'n'},
    {"format", required_argument, nullptr, kFormatOption},
    {"strict", no_argument, nullptr, kStrictOption},
    {"label", required_argument, nullptr, kLabelOption},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};

// A text made as the program is built, with its room counted: a text that outgrows it does not
// compile.
struct BuiltText {
  char bytes[4096] = {};
  size_t size = 0;

  constexpr BuiltText& Add(std::string_view text) {
    for (const char c : text) bytes[size++] = c;
    return *this;
  }
  constexpr std::string_view View() const { return {bytes, size}; }
};

// The forms' names as a list in the table's order, the last two joined by " or ".
constexpr BuiltText FormList() {
  BuiltText list;
  for (size_t form = 0; form < kFormCount; ++form) {
    if (form > 0) list.Add(form + 1 == kFormCount ? " or " : ", ");
    list.Add(kFormNames[form].name);
  }
  return list;
}
constexpr BuiltText kFormList = FormList();

// The help: the options, a line for each form of the table, and the exit statuses.
consteval BuiltText MakeHelpText() {
  BuiltText text;
  text.Add(
      "Usage: zavtok [OPTION]... [FILE]...\n"
      "Check PCI identifier databases and report every line that breaks their format.\n"
      "With no FILE, check QUARVEL.TXT in the current directory (or the one file whose\n"
      "name differs from it only in letter case, such as quarvel.txt). A FILE is\n"
      "checked as named; - is standard input. Several FILEs are checked in turn.\n"
      "\n"
      "  -n, --line-numbers  begin each diagnostic line and each note with the file's\n"
      "                      name and the number of the line: QUARVEL.TXT:812: ...\n"
      "      --format=FORM   the form of the output, one of:\n");
  // The names in a column of their own, two blanks wider than the widest.
  size_t widest = 0;
  for (const FormName& form : kFormNames) widest = std::max(widest, form.name.size());
  for (const FormName& form : kFormNames) {
    text.Add("                        ").Add(form.name);
    for (size_t pad = form.name.size(); pad < widest + 2; ++pad) text.Add(" ");
    text.Add(form.help).Add("\n");
  }
  text.Add(
      "      --label=NAME    name standard input NAME wherever its name shows; needs a\n"
      "                      FILE that is -\n"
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
      "Every line the report can hold is described in the manual: man zavtok\n");
  return text;
}
constexpr BuiltText kHelpText = MakeHelpText();

constexpr BuiltText MakeVersionText() {
  BuiltText text;
  text.Add("zavtok ").Add(kVersion).Add("\n");
  text.Add(
      "Copyright (c) 2026 the ZAVTOK developers.\n"
      "MIT licence: free to use, copy, change and share, with no warranty.\n");
  return text;
}
constexpr BuiltText kVersionText = MakeVersionText();

// An argument longer than this is cut in the refusal, so that the line stays one line's worth.
constexpr size_t kLongestShownArgument = 64;

void Refuse(CommandLine& command, std::string_view what, std::string_view argument,
            std::string_view after = {}) {
  command.action = CommandAction::Refuse;
  command.refusal.Add("zavtok: ").Add(what).Add(" '");
  command.refusal.AddShown(argument.substr(0, kLongestShownArgument));
  if (argument.size() > kLongestShownArgument) command.refusal.Add("...");
  command.refusal.Add("'").Add(after);
}

// What getopt_long refused: `optopt` and the element it stopped in tell the cases apart.
void RefuseOption(CommandLine& command, int refused, const char* element) {
  if (refused == 0) {
    Refuse(command, "unknown option", element);
  } else if (refused == kFormatOption) {
    Refuse(command, "option", "--format", " needs a form: ");
    command.refusal.Add(kFormList.View());
  } else if (refused == kLabelOption) {
    Refuse(command, "option", "--label", " needs a name");
  } else if (refused == 'n' || refused == 'h' || refused == 'V' || refused == kStrictOption) {
    // A long option given a value; -n, -h and -V themselves are never refused.
    if (std::strncmp(element, "--", 2) == 0) {
      Refuse(command, "unexpected value in option", element);
    } else {
      Refuse(command, "unknown option", element);
    }
  } else {
    const char shown[] = {'-', static_cast<char>(refused)};
    Refuse(command, "unknown option", std::string_view(shown, sizeof shown));
  }
}

}  // namespace

std::string_view HelpText() {
  return kHelpText.View();
}

std::string_view VersionText() {
  return kVersionText.View();
}

CommandLine ParseCommandLine(int argc, char* argv[]) {
  CommandLine command;
  if (argc < 1) return command;
  // getopt_long keeps its state in the C library's globals: 0 starts it afresh, and opterr 0 keeps
  // its own messages, in its own wording, off standard error.
  optind = 0;
  opterr = 0;
  for (;;) {
    const int option = ::getopt_long(argc, argv, "nhV", kLongOptions, nullptr);
    if (option == -1) break;
    switch (option) {
      case 'n':
        command.options.line_numbers = true;
        break;
      case kStrictOption:
        command.options.strict = true;
        break;
      case kLabelOption:
        if (*optarg == '\0') {
          Refuse(command, "option", "--label", " needs a name");
          return command;
        }
        command.options.label = optarg;
        break;
      case kFormatOption: {
        const FormId form = FormNamed(optarg);
        if (form == kFormCount) {
          Refuse(command, "unknown form", optarg, " for --format: ");
          command.refusal.Add(kFormList.View());
          return command;
        }
        command.options.form = form;
        break;
      }
      case 'h':
        command.action = CommandAction::Help;
        return command;
      case 'V':
        command.action = CommandAction::Version;
        return command;
      default:
        RefuseOption(command, optopt, argv[optind - 1]);
        return command;
    }
  }
  // The options have been moved in front of the operands, unless POSIXLY_CORRECT stopped the
  // scan at the first operand: either way, what is left are the FILEs.
  command.files = std::span<char* const>(argv + optind, static_cast<size_t>(argc - optind));
  // A label names standard input: without a FILE that is "-" there is nothing for it to name.
  if (command.options.label != nullptr &&
      std::none_of(command.files.begin(), command.files.end(), [](const char* file) {
        return std::strcmp(file, kStandardInputOperand) == 0;
      })) {
    Refuse(command, "option", "--label", " names standard input, but no FILE is -");
  }
  return command;
}

int AnswerCommandLine(const CommandLine& command, Platform& platform) {
  switch (command.action) {
    case CommandAction::Run:
      break;
    case CommandAction::Help:
    case CommandAction::Version: {
      const std::string_view text =
          command.action == CommandAction::Help ? HelpText() : VersionText();
      size_t written = 0;
      if (const int error = platform.WriteOutput(
              reinterpret_cast<const unsigned char*>(text.data()), text.size(), &written);
          error != 0) {
        MessageLine message;
        message.Add("zavtok: standard output: ").Add(platform.ErrorText(error));
        platform.WriteErrorLine(message.View());
        return kStatusIoFailure;
      }
      break;
    }
    case CommandAction::Refuse:
      platform.WriteErrorLine(command.refusal.View());
      platform.WriteErrorLine(kTryHelpLine);
      return kStatusUsage;
  }
  return kStatusDone;
}

}  // namespace zavtok
