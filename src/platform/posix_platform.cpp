#include "platform/posix_platform.h"

#include <dirent.h>
#include <fcntl.h>
#include <langinfo.h>
#include <linux/kcmp.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>

#include "platform/handle_identity.h"
#include "platform/terminal_clear.h"

namespace zavtok {

namespace {

// The only mutable globals of ZAVTOK: the flags the signal handlers set.
volatile sig_atomic_t g_break_pending = 0;
volatile sig_atomic_t g_break_from_terminal = 0;
// Every interrupt key counts, so that a call that waited can tell whether one came meanwhile.
volatile sig_atomic_t g_interrupt_count = 0;
volatile sig_atomic_t g_terminate_requested = 0;

// A signal that lands after a call has looked at the flags and before the system call begins to
// wait would leave that call waiting for good. So every signal of the run also sets the alarm:
// a second later it cuts whatever call waits then short, and the call looks at the flags again.
// A call that waits for no such reason just waits on.
void ArmBackstop() {
  ::alarm(1);
}

void OnInterrupt(int, siginfo_t* info, void*) {
  g_break_pending = 1;
  // The interrupt key of a terminal comes from the kernel's terminal driver; kill(2) from a user.
  g_break_from_terminal = info != nullptr && info->si_code == SI_KERNEL;
  g_interrupt_count = g_interrupt_count + 1;
  ArmBackstop();
}
void OnTerminate(int, siginfo_t*, void*) {
  g_terminate_requested = 1;
  ArmBackstop();
}
// Only cuts a waiting call short.
void OnAlarm(int, siginfo_t*, void*) {}

void Hook(int signal, void (*handler)(int, siginfo_t*, void*), struct sigaction* saved) {
  struct sigaction action {};
  action.sa_sigaction = handler;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a call that waits for a FIFO, a pipe or a terminal ends with EINTR, and the
  // platform decides from the flags whether to wait again.
  action.sa_flags = SA_SIGINFO;
  sigaction(signal, &action, saved);
}

bool IsOpen(int fd) {
  return ::fcntl(fd, F_GETFD) != -1;
}

// The terminal device behind `fd`: the real one also when `fd` is /dev/tty or /dev/console.
dev_t TerminalDevice(int fd, const struct stat& status) {
  unsigned int device = 0;
  if (::ioctl(fd, TIOCGDEV, &device) == 0) return static_cast<dev_t>(device);
  return status.st_rdev;
}

// Copies the name of the terminal's character set into out[0, capacity). LC_CTYPE is taken from
// the environment only to ask, then put back, so that nothing else in the run sees a locale.
void TerminalCodeset(char* out, size_t capacity) {
  char previous[128] = "C";
  if (const char* current = std::setlocale(LC_CTYPE, nullptr);
      current != nullptr && std::strlen(current) < sizeof previous) {
    std::strcpy(previous, current);
  }
  out[0] = '\0';
  if (std::setlocale(LC_CTYPE, "") != nullptr) {
    const char* codeset = ::nl_langinfo(CODESET);
    if (codeset != nullptr && std::strlen(codeset) < capacity) std::strcpy(out, codeset);
  }
  std::setlocale(LC_CTYPE, previous);
}

}  // namespace

PosixPlatform::PosixPlatform() : terminal_output_(::isatty(STDOUT_FILENO) != 0) {
  if (!terminal_output_) return;
  char codeset[64];
  TerminalCodeset(codeset, sizeof codeset);
  glyphs_.Build(codeset);
}

PosixPlatform::~PosixPlatform() {
  for (int fd = 0; fd < kStandardHandles; ++fd) {
    if (unwaiting_[fd] >= kStandardHandles) ::close(unwaiting_[fd]);
  }
}

bool PosixPlatform::Ending() const {
  return cut_short_ || g_terminate_requested != 0;
}

bool PosixPlatform::CutShort(sig_atomic_t interrupts_before) {
  if (g_terminate_requested != 0 || g_interrupt_count != interrupts_before) cut_short_ = true;
  return cut_short_;
}

int PosixPlatform::OpenForReading(const char* name, int* handle) {
  if (Ending()) return EINTR;
  const sig_atomic_t interrupts = g_interrupt_count;
  int fd;
  // A FIFO opens only once a writer comes.
  while ((fd = ::open(name, O_RDONLY | O_CLOEXEC | O_NOCTTY)) < 0 && errno == EINTR) {
    if (CutShort(interrupts)) return EINTR;
  }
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

int PosixPlatform::OpenStandardInput(int* handle) {
  // A handle of its own, above the standard ones, so that closing it leaves descriptor 0 alone.
  const int fd = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, kStandardHandles);
  if (fd < 0) return errno;
  struct stat status;
  if (::fstat(fd, &status) == 0 && S_ISDIR(status.st_mode)) {
    ::close(fd);
    return EISDIR;
  }
  *handle = fd;
  return 0;
}

int PosixPlatform::Read(int handle, unsigned char* buffer, size_t capacity, size_t* count) {
  *count = 0;
  if (Ending()) return EINTR;
  const sig_atomic_t interrupts = g_interrupt_count;
  ssize_t result;
  while ((result = ::read(handle, buffer, capacity)) < 0 && errno == EINTR) {
    if (CutShort(interrupts)) return EINTR;
  }
  if (result < 0) return errno;
  *count = static_cast<size_t>(result);
  return 0;
}

int PosixPlatform::WriteAll(int fd, const unsigned char* data, size_t size, size_t* written) {
  *written = 0;
  const sig_atomic_t interrupts = g_interrupt_count;
  while (*written < size) {
    if (Ending()) return WriteWithoutWaiting(fd, data, size, written);
    const ssize_t result = ::write(fd, data + *written, size - *written);
    if (result < 0) {
      if (errno != EINTR) return errno;
      CutShort(interrupts);
      continue;
    }
    // A write that takes nothing and names no error is a device that has run out of room.
    if (result == 0) return ENOSPC;
    *written += static_cast<size_t>(result);
    // A write that a signal cut short takes less than it was given, without an error.
    if (*written < size) CutShort(interrupts);
  }
  return 0;
}

int PosixPlatform::WriteWithoutWaiting(int fd, const unsigned char* data, size_t size,
                                       size_t* written) {
  const int unwaiting = UnwaitingHandle(fd);
  if (unwaiting < 0) return EINTR;
  while (*written < size) {
    const ssize_t result = ::write(unwaiting, data + *written, size - *written);
    if (result < 0) {
      if (errno == EINTR) continue;
      // The output takes no more now: what is left would make the ending run wait.
      return errno == EAGAIN ? EINTR : errno;
    }
    if (result == 0) return ENOSPC;
    *written += static_cast<size_t>(result);
  }
  return 0;
}

int PosixPlatform::UnwaitingHandle(int fd) {
  if (unwaiting_[fd] != kNotOpened) return unwaiting_[fd];
  struct stat status;
  if (::fstat(fd, &status) != 0 ||
      !(S_ISFIFO(status.st_mode) || S_ISCHR(status.st_mode) || S_ISSOCK(status.st_mode))) {
    // A file never makes a write wait, and a closed handle answers its own error.
    unwaiting_[fd] = fd;
  } else {
    // O_NONBLOCK on the handle itself would change the open file that other processes share: a
    // second open of the same pipe or terminal has flags of its own. A socket does not open so.
    char path[32];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    int opened = ::open(path, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    // With a standard handle closed the open may take its number, which means another thing.
    if (opened >= 0 && opened < kStandardHandles) {
      const int moved = ::fcntl(opened, F_DUPFD_CLOEXEC, kStandardHandles);
      ::close(opened);
      opened = moved;
    }
    unwaiting_[fd] = opened >= 0 ? opened : kUnavailable;
  }
  return unwaiting_[fd];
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

int PosixPlatform::ListCurrentDirectory(NameVisitor& visitor) {
  DIR* directory = ::opendir(".");
  if (directory == nullptr) return errno;
  int error = 0;
  for (;;) {
    // readdir tells its end from a failure only through errno.
    errno = 0;
    const struct dirent* entry = ::readdir(directory);
    if (entry == nullptr) {
      error = errno;
      break;
    }
    const char* name = entry->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    visitor.Visit(name);
  }
  ::closedir(directory);
  return error;
}

const char* PosixPlatform::ErrorText(int error) {
  return std::strerror(error);
}

int PosixPlatform::WriteOutput(const unsigned char* data, size_t size, size_t* written) {
  // A file or a pipe gets the report's bytes as they are.
  if (!terminal_output_) return WriteAll(STDOUT_FILENO, data, size, written);
  // A terminal gets glyphs only, so that no byte of the database can drive it.
  *written = 0;
  unsigned char shown[4096];
  while (*written < size) {
    size_t taken = 0;
    const size_t length =
        glyphs_.Translate(data + *written, size - *written, shown, sizeof shown, &taken);
    size_t sent = 0;
    if (const int error = WriteAll(STDOUT_FILENO, shown, length, &sent); error != 0) return error;
    *written += taken;
  }
  return 0;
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
  const auto facts = [](int fd) {
    HandleFacts handle;
    handle.open = IsOpen(fd);
    handle.status_known = handle.open && ::fstat(fd, &handle.status) == 0;
    handle.terminal = handle.status_known && ::isatty(fd) != 0;
    if (handle.terminal) handle.terminal_device = TerminalDevice(fd, handle.status);
    return handle;
  };
  const pid_t self = ::getpid();
  const long same = ::syscall(SYS_kcmp, self, self, KCMP_FILE, STDIN_FILENO, STDOUT_FILENO);
  const OpenFileAnswer kernel = same == 0  ? OpenFileAnswer::kSame
                                : same > 0 ? OpenFileAnswer::kDifferent
                                           : OpenFileAnswer::kRefused;
  return DifferentOpenFiles(facts(STDIN_FILENO), facts(STDOUT_FILENO), kernel);
}

void PosixPlatform::ClearTerminal() {
  // A file or a pipe passed as both handles gets no control bytes.
  if (!terminal_output_) return;
  char sequence[256];
  const size_t size = ClearSequence(STDOUT_FILENO, sequence, sizeof sequence);
  // The sequence goes as it is: it is the terminal's own, not the database's.
  size_t written = 0;
  WriteAll(STDOUT_FILENO, reinterpret_cast<const unsigned char*>(sequence), size, &written);
}

void PosixPlatform::DiscardTypedInput() {
  ::tcflush(STDIN_FILENO, TCIFLUSH);
}

void PosixPlatform::InstallSignalHooks() {
  if (hooks_installed_) return;
  g_break_pending = 0;
  g_break_from_terminal = 0;
  g_terminate_requested = 0;
  Hook(SIGINT, OnInterrupt, &saved_interrupt_);
  Hook(SIGTERM, OnTerminate, &saved_terminate_);
  Hook(SIGHUP, OnTerminate, &saved_hangup_);
  Hook(SIGALRM, OnAlarm, &saved_alarm_);
  hooks_installed_ = true;
}

void PosixPlatform::RestoreSignalHooks() {
  if (!hooks_installed_) return;
  sigaction(SIGINT, &saved_interrupt_, nullptr);
  sigaction(SIGTERM, &saved_terminate_, nullptr);
  sigaction(SIGHUP, &saved_hangup_, nullptr);
  // The alarm a signal set must not outlive its handler: unhandled, it would end the process.
  ::alarm(0);
  sigaction(SIGALRM, &saved_alarm_, nullptr);
  hooks_installed_ = false;
}

bool PosixPlatform::TakeBreakPending() {
  if (!g_break_pending) return false;
  g_break_pending = 0;
  return true;
}

bool PosixPlatform::TerminalShowedBreak() {
  // The terminal driver echoes the key as ^C when it echoes with ECHOCTL, as it does by default.
  struct termios modes;
  return g_break_from_terminal && ::tcgetattr(STDIN_FILENO, &modes) == 0 &&
         (modes.c_lflag & ECHO) != 0 && (modes.c_lflag & ECHOCTL) != 0;
}

bool PosixPlatform::TerminateRequested() {
  return g_terminate_requested != 0;
}

}  // namespace zavtok
