// The Platform of a real run on Linux: the database through open(2) and read(2), the report on
// descriptor 1, messages on descriptor 2, the terminal through termios and terminfo, and the
// run's signals through sigaction(2).
#ifndef ZAVTOK_PLATFORM_POSIX_PLATFORM_H_
#define ZAVTOK_PLATFORM_POSIX_PLATFORM_H_

#include <csignal>

#include "platform/platform.h"
#include "platform/terminal_glyphs.h"

namespace zavtok {

class PosixPlatform final : public Platform {
 public:
  // Looks once whether standard output is a terminal; if so, builds the glyphs of its
  // character set from the locale of the environment.
  PosixPlatform();
  PosixPlatform(const PosixPlatform&) = delete;
  PosixPlatform& operator=(const PosixPlatform&) = delete;
  ~PosixPlatform() override;

  int OpenForReading(const char* name, int* handle) override;
  int Read(int handle, unsigned char* buffer, size_t capacity, size_t* count) override;
  int FileSize(int handle, int64_t* size) override;
  int Close(int handle) override;
  int ListCurrentDirectory(NameVisitor& visitor) override;
  const char* ErrorText(int error) override;
  int WriteOutput(const unsigned char* data, size_t size, size_t* written) override;
  bool OutputIsCharacterDevice() override;
  void WriteErrorLine(std::string_view text) override;
  bool StandardHandlesDiffer() override;
  void ClearTerminal() override;
  void DiscardTypedInput() override;
  void InstallSignalHooks() override;
  void RestoreSignalHooks() override;
  bool TakeBreakPending() override;
  bool TerminalShowedBreak() override;
  bool TerminateRequested() override;

 private:
  bool terminal_output_ = false;
  TerminalGlyphs glyphs_;
  bool hooks_installed_ = false;
  struct sigaction saved_interrupt_ {};
  struct sigaction saved_terminate_ {};
  struct sigaction saved_hangup_ {};
};

}  // namespace zavtok

#endif  // ZAVTOK_PLATFORM_POSIX_PLATFORM_H_
