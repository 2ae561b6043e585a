// zavtok checks PCI identifier databases: QUARVEL.TXT in the current directory, or the FILEs the
// command line names, and reports on standard output.
#include "checker/checker.h"
#include "platform/command_line.h"
#include "platform/posix_platform.h"

int main(int argc, char* argv[]) {
  const zavtok::CommandLine command = zavtok::ParseCommandLine(argc, argv);
  zavtok::PosixPlatform platform;
  if (command.action != zavtok::CommandAction::Run) {
    return zavtok::AnswerCommandLine(command, platform);
  }
  const zavtok::RunOptions options = {
      .line_numbers = command.line_numbers, .form = command.form, .strict = command.strict};
  return zavtok::CheckDatabases(platform, options, command.files, command.file_count);
}
