#include "platform/command_line.h"

#include <getopt.h>

#include <cstring>

namespace zavtok {

namespace {

// The values getopt_long answers for the options that have no short form.
enum : int { kFormatOption = 256, kStrictOption };

constexpr option kLongOptions[] = {
    {"line-numbers", no_argument, nullptr, 'n'},
    {"format", required_argument, nullptr, kFormatOption},
    {"strict", no_argument, nullptr, kStrictOption},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};

// The names of the forms, as --format takes them.
struct FormName {
  std::string_view name;
  FormKind form;
};
constexpr FormName kFormNames[] = {
    {"report", FormKind::kReport},
    {"gcc", FormKind::kGcc},
    {"json", FormKind::kJson},
};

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
    Refuse(command, "option", "--format", " needs a form: report, gcc or json");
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
        command.line_numbers = true;
        break;
      case kStrictOption:
        command.strict = true;
        break;
      case kFormatOption: {
        const FormName* found = nullptr;
        for (const FormName& name : kFormNames) {
          if (name.name == optarg) found = &name;
        }
        if (found == nullptr) {
          Refuse(command, "unknown form", optarg, " for --format: report, gcc or json");
          return command;
        }
        command.form = found->form;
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
  command.files = argv + optind;
  command.file_count = argc - optind;
  return command;
}

int AnswerCommandLine(const CommandLine& command, Platform& platform) {
  switch (command.action) {
    case CommandAction::Run:
      break;
    case CommandAction::Help:
    case CommandAction::Version: {
      const std::string_view text =
          command.action == CommandAction::Help ? kHelpText : kVersionText;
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
