// zavtok checks PCI identifier databases: QUARVEL.TXT in the current directory, or the FILEs the
// command line names, and reports on standard output. main reads the command line, makes the
// one platform of the run and hands both to the checker, or answers --help, --version or a
// refusal.
#include "checker/checker.h"
#include "command/command_line.h"
#include "platform/posix_platform.h"

int main(int argc, char* argv[]) {
  const zavtok::CommandLine command = zavtok::ParseCommandLine(argc, argv);
  zavtok::PosixPlatform platform;
  if (command.action != zavtok::CommandAction::Run) {
    return zavtok::AnswerCommandLine(command, platform);
  }
  return zavtok::CheckDatabases(platform, command.options, command.files);
}
