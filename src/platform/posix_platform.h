// The Platform of a real run on Linux: the database through open(2) and read(2), the report on
// descriptor 1, messages on descriptor 2, the terminal through termios and terminfo, and the
// run's signals through sigaction(2).
#ifndef ZAVTOK_PLATFORM_POSIX_PLATFORM_H_
#define ZAVTOK_PLATFORM_POSIX_PLATFORM_H_

#include <atomic>
#include <csignal>

#include "platform/platform.h"
#include "platform/terminal_glyphs.h"

namespace zavtok {

class PosixPlatform final : public Platform {
 public:
  // Looks once at the standard handles: whether standard output is a terminal and whether
  // standard input is the same open file. A terminal's glyphs are built then, in the character
  // set of the environment's locale.
  PosixPlatform();
  PosixPlatform(const PosixPlatform&) = delete;
  PosixPlatform& operator=(const PosixPlatform&) = delete;
  ~PosixPlatform() override;

  int OpenForReading(const char* name, int* handle) override;
  int OpenStandardInput(int* handle) override;
  int Read(int handle, unsigned char* buffer, size_t capacity, size_t* count) override;
  int DescribeSource(int handle, SourceFacts* facts) override;
  int Close(int handle) override;
  int ListCurrentDirectory(NameVisitor& visitor) override;
  int CurrentDirectoryName(char* out, size_t capacity) override;
  const char* ErrorText(int error) override;
  int WriteOutput(const unsigned char* data, size_t size, size_t* written) override;
  bool OutputIsCharacterDevice() override;
  void WriteErrorLine(std::string_view text) override;
  bool StandardHandlesDiffer() override;
  void ClearTerminal() override;
  void DiscardTypedInput() override;
  void InstallSignalHooks() override;
  bool TakeBreakPending() override;
  bool TerminalShowedBreak() override;
  bool TerminateRequested() override;
  int StartThread(ThreadWork& work, ThreadId* thread) override;
  void JoinThread(ThreadId thread) override;
  int WaitWhile(const std::atomic<uint32_t>& word, uint32_t value) override;
  void Wake(std::atomic<uint32_t>& word) override;

 private:
  static constexpr int kStandardHandles = 3;
  static constexpr int kNotOpened = -1;
  static constexpr int kUnavailable = -2;

  // Whether standard input and standard output are not the same open file, from what the system
  // says of the two handles now.
  bool HandlesDiffer();
  // True once the run has been asked to end: SIGTERM or SIGHUP, or the interrupt key where the run
  // does not own the terminal.
  bool TerminationAsked() const;
  // True once a signal has ended the run: a request to terminate, or a call cut short.
  bool Ending() const;
  // After a call was interrupted or came up short: true (and from then on Ending()) when a signal
  // that ends the run has come, the interrupt key only when it came since `interrupts_before`.
  bool CutShort(int interrupts_before);
  // Writes all of data[0, size) to the standard handle `fd`, continuing after partial writes and
  // other signals; once the run is ending, only as far as the handle takes it without waiting.
  int WriteAll(int fd, const unsigned char* data, size_t size, size_t* written);
  // Writes data[*written, size) to `fd` without waiting, adding to *written; EINTR for the rest
  // that the output does not take now.
  int WriteWithoutWaiting(int fd, const unsigned char* data, size_t size, size_t* written);
  // A handle on the same output as the standard handle `fd` whose writes never wait; `fd` itself
  // for a file, kUnavailable when there is none. Opened once, at the first need.
  int UnwaitingHandle(int fd);
  // Makes `call` (a system call answering -1 and errno on failure) again while a signal that does
  // not end the run cuts it short; EINTR is left in errno only when one that ends the run came.
  template <typename Call>
  auto Retried(Call call);

  bool terminal_output_ = false;
  bool handles_differ_ = true;
  // Set by the run's own thread, looked at by Read on a thread of the run's too.
  std::atomic<bool> cut_short_ = false;
  // The threads WaitWhile holds, or is about to: Wake makes a system call only when there is one.
  std::atomic<int> waiters_ = 0;
  int unwaiting_[kStandardHandles] = {kNotOpened, kNotOpened, kNotOpened};
  TerminalGlyphs glyphs_;
  bool hooks_installed_ = false;
  // The signals the hooks take where the parent left them at their default (the alarm always).
  static constexpr int kHookedSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGALRM, SIGXFSZ};
};

}  // namespace zavtok

#endif  // ZAVTOK_PLATFORM_POSIX_PLATFORM_H_
