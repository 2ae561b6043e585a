// ZAVTOK checks the PCI identifier database QUARVEL.TXT in the current directory and reports on
// standard output. It takes no arguments: the command line is never read.
#include "checker/checker.h"
#include "platform/posix_platform.h"

int main() {
  zavtok::PosixPlatform platform;
  zavtok::Checker checker(platform);
  return checker.Run();
}
