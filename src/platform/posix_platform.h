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
  int OpenStandardInput(int* handle) override;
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
  static constexpr int kStandardHandles = 3;
  static constexpr int kNotOpened = -1;
  static constexpr int kUnavailable = -2;

  // True once a signal has ended the run: a request to terminate, or a call cut short.
  bool Ending() const;
  // After a call was interrupted or came up short: true (and from then on Ending()) when a signal
  // that ends the run has come, the interrupt key only when it came since `interrupts_before`.
  bool CutShort(sig_atomic_t interrupts_before);
  // Writes all of data[0, size) to the standard handle `fd`, continuing after partial writes and
  // other signals; once the run is ending, only as far as the handle takes it without waiting.
  int WriteAll(int fd, const unsigned char* data, size_t size, size_t* written);
  // Writes data[*written, size) to `fd` without waiting, adding to *written; EINTR for the rest
  // that the output does not take now.
  int WriteWithoutWaiting(int fd, const unsigned char* data, size_t size, size_t* written);
  // A handle on the same output as the standard handle `fd` whose writes never wait; `fd` itself
  // for a file, kUnavailable when there is none. Opened once, at the first need.
  int UnwaitingHandle(int fd);

  bool terminal_output_ = false;
  bool cut_short_ = false;
  int unwaiting_[kStandardHandles] = {kNotOpened, kNotOpened, kNotOpened};
  TerminalGlyphs glyphs_;
  bool hooks_installed_ = false;
  struct sigaction saved_interrupt_ {};
  struct sigaction saved_terminate_ {};
  struct sigaction saved_hangup_ {};
  struct sigaction saved_alarm_ {};
};

}  // namespace zavtok

#endif  // ZAVTOK_PLATFORM_POSIX_PLATFORM_H_
