// ZAVTOK checks the PCI identifier database QUARVEL.TXT in the current directory and reports on
// standard output. The command line only chooses between the run, its help and its version.
#include "checker/checker.h"
#include "platform/command_line.h"
#include "platform/posix_platform.h"

int main(int argc, char* argv[]) {
  const zavtok::CommandLine command = zavtok::ParseCommandLine(argc, argv);
  zavtok::PosixPlatform platform;
  if (command.action != zavtok::CommandAction::Run) {
    return zavtok::AnswerCommandLine(command, platform);
  }
  zavtok::Checker checker(platform, {}, {.line_numbers = command.line_numbers});
  return checker.Run();
}
