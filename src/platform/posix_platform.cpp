#include "platform/posix_platform.h"

#include <fcntl.h>
#include <linux/kcmp.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

namespace zavtok {

namespace {

// The only mutable globals of ZAVTOK: the flags the signal handlers set.
volatile sig_atomic_t g_break_pending = 0;
volatile sig_atomic_t g_terminate_requested = 0;

void OnInterrupt(int) {
  g_break_pending = 1;
}
void OnTerminate(int) {
  g_terminate_requested = 1;
}

void Hook(int signal, void (*handler)(int), struct sigaction* saved) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  // Reads and writes go on after the handler; the flags are looked at between them.
  action.sa_flags = SA_RESTART;
  sigaction(signal, &action, saved);
}

// Writes all of data[0, size) to `fd`, continuing after partial and interrupted writes.
int WriteAll(int fd, const unsigned char* data, size_t size, size_t* written) {
  *written = 0;
  while (*written < size) {
    const ssize_t result = ::write(fd, data + *written, size - *written);
    if (result < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // A write that takes nothing and names no error is a device that has run out of room.
    if (result == 0) return ENOSPC;
    *written += static_cast<size_t>(result);
  }
  return 0;
}

bool IsOpen(int fd) {
  return ::fcntl(fd, F_GETFD) != -1;
}

}  // namespace

PosixPlatform::~PosixPlatform() {
  RestoreSignalHooks();
}

int PosixPlatform::OpenForReading(const char* name, int* handle) {
  int fd;
  do {
    fd = ::open(name, O_RDONLY | O_CLOEXEC | O_NOCTTY);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return errno;
  // A directory opens for reading on Linux; as a database it is no file at all.
  struct stat status;
  if (::fstat(fd, &status) == 0 && S_ISDIR(status.st_mode)) {
    ::close(fd);
    return EISDIR;
  }
  *handle = fd;
  return 0;
}

int PosixPlatform::Read(int handle, unsigned char* buffer, size_t capacity, size_t* count) {
  ssize_t result;
  do {
    result = ::read(handle, buffer, capacity);
  } while (result < 0 && errno == EINTR);
  if (result < 0) {
    *count = 0;
    return errno;
  }
  *count = static_cast<size_t>(result);
  return 0;
}

int PosixPlatform::FileSize(int handle, int64_t* size) {
  struct stat status;
  if (::fstat(handle, &status) != 0) return errno;
  *size = static_cast<int64_t>(status.st_size);
  return 0;
}

int PosixPlatform::Close(int handle) {
  // Linux releases the descriptor even when close is interrupted, so it is never retried.
  if (::close(handle) != 0 && errno != EINTR) return errno;
  return 0;
}

int PosixPlatform::WriteOutput(const unsigned char* data, size_t size, size_t* written) {
  return WriteAll(STDOUT_FILENO, data, size, written);
}

bool PosixPlatform::OutputIsCharacterDevice() {
  struct stat status;
  return ::fstat(STDOUT_FILENO, &status) == 0 && S_ISCHR(status.st_mode);
}

void PosixPlatform::WriteErrorLine(std::string_view text) {
  size_t written;
  if (WriteAll(STDERR_FILENO, reinterpret_cast<const unsigned char*>(text.data()), text.size(),
               &written) == 0) {
    WriteAll(STDERR_FILENO, reinterpret_cast<const unsigned char*>("\n"), 1, &written);
  }
}

bool PosixPlatform::StandardHandlesDiffer() {
  const bool input_open = IsOpen(STDIN_FILENO);
  const bool output_open = IsOpen(STDOUT_FILENO);
  if (!input_open || !output_open) return input_open != output_open;

  const pid_t self = ::getpid();
  const long same = ::syscall(SYS_kcmp, self, self, KCMP_FILE, STDIN_FILENO, STDOUT_FILENO);
  if (same == 0) return false;

  struct stat input, output;
  if (::fstat(STDIN_FILENO, &input) != 0 || ::fstat(STDOUT_FILENO, &output) != 0) return true;
  // One terminal on both handles counts as the same open file, however it was opened.
  if (::isatty(STDIN_FILENO) && ::isatty(STDOUT_FILENO)) return input.st_rdev != output.st_rdev;
  // Where kcmp is refused, the same file is the nearest answer the system gives.
  if (same < 0) return input.st_dev != output.st_dev || input.st_ino != output.st_ino;
  return true;
}

void PosixPlatform::ClearTerminal() {}

void PosixPlatform::DiscardTypedInput() {
  ::tcflush(STDIN_FILENO, TCIFLUSH);
}

void PosixPlatform::InstallSignalHooks() {
  if (hooks_installed_) return;
  g_break_pending = 0;
  g_terminate_requested = 0;
  Hook(SIGINT, OnInterrupt, &saved_interrupt_);
  Hook(SIGTERM, OnTerminate, &saved_terminate_);
  Hook(SIGHUP, OnTerminate, &saved_hangup_);
  hooks_installed_ = true;
}

void PosixPlatform::RestoreSignalHooks() {
  if (!hooks_installed_) return;
  sigaction(SIGINT, &saved_interrupt_, nullptr);
  sigaction(SIGTERM, &saved_terminate_, nullptr);
  sigaction(SIGHUP, &saved_hangup_, nullptr);
  hooks_installed_ = false;
}

bool PosixPlatform::TakeBreakPending() {
  if (!g_break_pending) return false;
  g_break_pending = 0;
  return true;
}

bool PosixPlatform::TerminateRequested() {
  return g_terminate_requested != 0;
}

}  // namespace zavtok
