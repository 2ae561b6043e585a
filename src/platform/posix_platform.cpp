#include "platform/posix_platform.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/futex.h>
#include <linux/kcmp.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "platform/handle_identity.h"
#include "platform/terminal_clear.h"
#include "platform/terminal_codeset.h"

namespace zavtok {

namespace {

// The only mutable globals of ZAVTOK: the flags the signal handlers set. Atomics, as a read on
// another thread of the run looks at them too; lock-free, as a handler may set them.
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<uint32_t>::is_always_lock_free);
std::atomic<int> g_break_pending = 0;
std::atomic<int> g_break_from_terminal = 0;
// Every interrupt key counts, so that a call that waited can tell whether one came meanwhile.
std::atomic<int> g_interrupt_count = 0;
std::atomic<int> g_terminate_requested = 0;
// The word every wait for another thread sleeps on: each Wake and each signal of the run changes
// it, so that a wait which looked at the flags just before a signal came does not sleep past it.
std::atomic<uint32_t> g_wake_count = 0;

long Futex(std::atomic<uint32_t>& word, int operation, uint32_t value) {
  return ::syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), operation, value, nullptr,
                   nullptr, 0);
}

// Wakes every wait of the run, from a signal handler too.
void WakeAllWaits() {
  const int saved = errno;
  g_wake_count.fetch_add(1);
  Futex(g_wake_count, FUTEX_WAKE_PRIVATE, INT_MAX);
  errno = saved;
}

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
  g_interrupt_count.fetch_add(1);
  WakeAllWaits();
  ArmBackstop();
}
void OnTerminate(int, siginfo_t*, void*) {
  g_terminate_requested = 1;
  WakeAllWaits();
  ArmBackstop();
}
// Only cuts a waiting call short.
void OnAlarm(int, siginfo_t*, void*) {}

// `fd` itself when it is none of the standard handles; otherwise a copy above them, `fd` being
// closed. With a standard handle closed, open(2) hands out its number, and what is written to
// that handle would then go to the file opened there. -1 and errno when no copy can be made.
int AboveStandardHandles(int fd) {
  if (fd < 0 || fd > STDERR_FILENO) return fd;
  const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  const int error = errno;
  ::close(fd);
  errno = error;
  return moved;
}

}  // namespace

template <typename Call>
auto PosixPlatform::Retried(Call call) {
  const int interrupts = g_interrupt_count;
  for (;;) {
    const auto result = call();
    if (result != -1 || errno != EINTR || CutShort(interrupts)) return result;
    // A signal that ends the run is kept in the flags; any other is simply waited through.
  }
}

PosixPlatform::PosixPlatform() {
  // One answer to "is standard output a terminal" serves the mode, the clear and the glyphs, so
  // that a run which draws on the screen always shows glyphs. A query that fails for another
  // reason than "no terminal" cannot tell; a character device is then taken for one, since raw
  // database bytes must never reach a screen.
  struct termios modes;
  struct stat status;
  if (Retried([&] { return ::tcgetattr(STDOUT_FILENO, &modes); }) == 0) {
    terminal_output_ = true;
  } else if (errno != ENOTTY && errno != EBADF) {
    terminal_output_ =
        Retried([&] { return ::fstat(STDOUT_FILENO, &status); }) == 0 && S_ISCHR(status.st_mode);
  }
  handles_differ_ = HandlesDiffer();
  if (!terminal_output_) return;
  char codeset[64];
  LocaleCodeset("", codeset, sizeof codeset);
  glyphs_.Build(codeset);
}

PosixPlatform::~PosixPlatform() {
  for (int fd = 0; fd < kStandardHandles; ++fd) {
    if (unwaiting_[fd] >= kStandardHandles) ::close(unwaiting_[fd]);
  }
}

bool PosixPlatform::TerminationAsked() const {
  // The interrupt key of a run that does not own the terminal has no ^C to show: it ends the run
  // as SIGTERM does, after the buffer is emitted. A console run shows it at its break check.
  return g_terminate_requested != 0 || (handles_differ_ && g_interrupt_count != 0);
}

bool PosixPlatform::Ending() const {
  return cut_short_ || TerminationAsked();
}

bool PosixPlatform::CutShort(int interrupts_before) {
  if (TerminationAsked() || g_interrupt_count != interrupts_before) cut_short_ = true;
  return cut_short_;
}

int PosixPlatform::OpenForReading(const char* name, int* handle) {
  if (Ending()) return EINTR;
  const int interrupts = g_interrupt_count;
  int fd;
  // A FIFO opens only once a writer comes.
  while ((fd = ::open(name, O_RDONLY | O_CLOEXEC | O_NOCTTY)) < 0 && errno == EINTR) {
    if (CutShort(interrupts)) return EINTR;
  }
  fd = AboveStandardHandles(fd);
  if (fd < 0) return errno;
  // A directory opens for reading on Linux; as a database it is no file at all.
  struct stat status;
  if (Retried([&] { return ::fstat(fd, &status); }) == 0 && S_ISDIR(status.st_mode)) {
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
  const int interrupts = g_interrupt_count;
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
  const int interrupts = g_interrupt_count;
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
  if (Retried([&] { return ::fstat(fd, &status); }) != 0 ||
      !(S_ISFIFO(status.st_mode) || S_ISCHR(status.st_mode) || S_ISSOCK(status.st_mode))) {
    // A file never makes a write wait, and a closed handle answers its own error.
    unwaiting_[fd] = fd;
  } else {
    // O_NONBLOCK on the handle itself would change the open file that other processes share: a
    // second open of the same pipe or terminal has flags of its own. A socket does not open so.
    char path[32];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    int opened =
        Retried([&] { return ::open(path, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC); });
    // With a standard handle closed the open may take its number, which means another thing.
    if (opened >= 0 && opened < kStandardHandles) {
      const int moved = Retried([&] { return ::fcntl(opened, F_DUPFD_CLOEXEC, kStandardHandles); });
      ::close(opened);
      opened = moved;
    }
    unwaiting_[fd] = opened >= 0 ? opened : kUnavailable;
  }
  return unwaiting_[fd];
}

int PosixPlatform::DescribeSource(int handle, SourceFacts* facts) {
  struct stat status;
  if (Retried([&] { return ::fstat(handle, &status); }) != 0) return errno;
  *facts = SourceFacts();
  struct termios modes;
  facts->terminal =
      S_ISCHR(status.st_mode) && Retried([&] { return ::tcgetattr(handle, &modes); }) == 0;
  if (S_ISREG(status.st_mode)) {
    // Standard input may have been read partway before the run: its text begins where it stands.
    // A file that cannot tell where it stands is read as a stream, with no size to go by.
    const off_t at = ::lseek(handle, 0, SEEK_CUR);
    if (at >= 0) facts->size = std::max<int64_t>(0, static_cast<int64_t>(status.st_size) - at);
  }
  return 0;
}

int PosixPlatform::Close(int handle) {
  // Linux releases the descriptor even when close is interrupted, so it is never retried.
  if (::close(handle) != 0 && errno != EINTR) return errno;
  return 0;
}

int PosixPlatform::ListCurrentDirectory(NameVisitor& visitor) {
  if (Ending()) return EINTR;
  const int interrupts = g_interrupt_count;
  int fd;
  while ((fd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) < 0 && errno == EINTR) {
    if (CutShort(interrupts)) return EINTR;
  }
  fd = AboveStandardHandles(fd);
  if (fd < 0) return errno;
  DIR* directory;
  while ((directory = ::fdopendir(fd)) == nullptr && errno == EINTR && !CutShort(interrupts)) {
  }
  if (directory == nullptr) {
    const int error = errno;
    ::close(fd);
    return error;
  }
  int error = 0;
  for (;;) {
    // readdir tells its end from a failure only through errno.
    errno = 0;
    const struct dirent* entry = ::readdir(directory);
    if (entry == nullptr) {
      // A listing cut short by a signal that does not end the run goes on where it stopped.
      if (errno == EINTR && !CutShort(interrupts)) continue;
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

int PosixPlatform::CurrentDirectoryName(char* out, size_t capacity) {
  return ::getcwd(out, capacity) != nullptr ? 0 : errno;
}

const char* PosixPlatform::ErrorText(int error) {
  return std::strerror(error);
}

int PosixPlatform::WriteOutput(const unsigned char* data, size_t size, size_t* written) {
  // A file or a pipe gets the report's bytes as they are.
  if (!terminal_output_) return WriteAll(STDOUT_FILENO, data, size, written);
  // A terminal gets glyphs and the report's line ends only, so that no byte of the database can
  // drive it.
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
  return Retried([&] { return ::fstat(STDOUT_FILENO, &status); }) == 0 && S_ISCHR(status.st_mode);
}

void PosixPlatform::WriteErrorLine(std::string_view text) {
  size_t written;
  if (WriteAll(STDERR_FILENO, reinterpret_cast<const unsigned char*>(text.data()), text.size(),
               &written) == 0) {
    WriteAll(STDERR_FILENO, reinterpret_cast<const unsigned char*>("\n"), 1, &written);
  }
}

bool PosixPlatform::StandardHandlesDiffer() {
  return handles_differ_;
}

bool PosixPlatform::HandlesDiffer() {
  const auto facts = [this](int fd) {
    HandleFacts handle;
    handle.open = Retried([fd] { return ::fcntl(fd, F_GETFD); }) != -1;
    handle.status_known = handle.open && Retried([&] { return ::fstat(fd, &handle.status); }) == 0;
    struct termios modes;
    handle.terminal = handle.status_known &&
                      (fd == STDOUT_FILENO ? terminal_output_
                                           : Retried([&] { return ::tcgetattr(fd, &modes); }) == 0);
    if (handle.terminal) {
      // The terminal device behind `fd`: the real one also when `fd` is /dev/tty or /dev/console.
      unsigned int device = 0;
      handle.terminal_device = Retried([&] { return ::ioctl(fd, TIOCGDEV, &device); }) == 0
                                   ? static_cast<dev_t>(device)
                                   : handle.status.st_rdev;
    }
    return handle;
  };
  const pid_t self = ::getpid();
  const long same = Retried(
      [self] { return ::syscall(SYS_kcmp, self, self, KCMP_FILE, STDIN_FILENO, STDOUT_FILENO); });
  const OpenFileAnswer kernel = same == 0  ? OpenFileAnswer::Same
                                : same > 0 ? OpenFileAnswer::Different
                                           : OpenFileAnswer::Refused;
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
  Retried([] { return ::tcflush(STDIN_FILENO, TCIFLUSH); });
}

void PosixPlatform::InstallSignalHooks() {
  if (hooks_installed_) return;
  g_break_pending = 0;
  g_break_from_terminal = 0;
  g_interrupt_count = 0;
  g_terminate_requested = 0;
  for (const int signal : kHookedSignals) {
    struct sigaction previous {};
    if (sigaction(signal, nullptr, &previous) != 0) continue;
    // What the parent chose stands: a signal it ignores (nohup, trap '' INT, a shell's background
    // job) stays ignored, and only a signal at its default is taken. The alarm is the run's own.
    const bool at_default = (previous.sa_flags & SA_SIGINFO) == 0 && previous.sa_handler == SIG_DFL;
    if (signal != SIGALRM && !at_default) continue;
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    if (signal == SIGXFSZ) {
      // Ignored, a write past the limit on the size of files fails with EFBIG, which names the
      // failure; at its default the signal would end the process without a word.
      action.sa_handler = SIG_IGN;
      sigaction(signal, &action, nullptr);
      continue;
    }
    action.sa_sigaction = signal == SIGINT    ? OnInterrupt
                          : signal == SIGALRM ? OnAlarm
                                              : OnTerminate;
    // No SA_RESTART: a call that waits for a FIFO, a pipe or a terminal ends with EINTR, and the
    // platform decides from the flags whether to wait again.
    action.sa_flags = SA_SIGINFO;
    sigaction(signal, &action, nullptr);
  }
  hooks_installed_ = true;
}

bool PosixPlatform::TakeBreakPending() {
  if (!g_break_pending) return false;
  g_break_pending = 0;
  return true;
}

bool PosixPlatform::TerminalShowedBreak() {
  // The terminal driver echoes the key as ^C when it echoes with ECHOCTL, as it does by default.
  struct termios modes;
  return g_break_from_terminal && Retried([&] { return ::tcgetattr(STDIN_FILENO, &modes); }) == 0 &&
         (modes.c_lflag & ECHO) != 0 && (modes.c_lflag & ECHOCTL) != 0;
}

bool PosixPlatform::TerminateRequested() {
  return TerminationAsked();
}

namespace {

// The stack of a thread of the run: its work reads into buffers of the heap and calls little.
constexpr size_t kThreadStack = 256 * 1024;

// How long a wait for another thread spins before it sleeps, in pauses: 2000, some 60 us on a
// processor whose pause takes 30 ns (AMD Zen 4), about the time the check takes over a block read
// ahead. The thread that reads ahead, which waits for a block to be released once the ring is
// full, then mostly meets the release while it spins, and the check seldom has a sleeper to wake.
constexpr int kWaitSpins = 2000;

void* RunThreadWork(void* work) {
  static_cast<ThreadWork*>(work)->Run();
  return nullptr;
}

// Lets the other thread of a processor's core run while a wait spins.
inline void PauseSpin() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

}  // namespace

int PosixPlatform::StartThread(ThreadWork& work, ThreadId* thread) {
  static_assert(sizeof(pthread_t) <= sizeof(ThreadId));
  pthread_attr_t attributes;
  if (const int error = ::pthread_attr_init(&attributes); error != 0) return error;
  // A stack of the system's size would take 8 MiB of address space for a loop of reads; where the
  // smaller one is refused, the system's is taken.
  ::pthread_attr_setstacksize(&attributes, kThreadStack);
  // Every signal blocked while the thread is made, so that it begins with all of them blocked:
  // the run's signals then come to the thread whose waits they must end.
  sigset_t all;
  sigset_t previous;
  sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &previous);
  pthread_t made;
  const int error = ::pthread_create(&made, &attributes, RunThreadWork, &work);
  ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  ::pthread_attr_destroy(&attributes);
  if (error != 0) return error;
  *thread = 0;
  std::memcpy(thread, &made, sizeof made);
  return 0;
}

void PosixPlatform::JoinThread(ThreadId thread) {
  pthread_t made;
  std::memcpy(&made, &thread, sizeof made);
  ::pthread_join(made, nullptr);
}

int PosixPlatform::WaitWhile(const std::atomic<uint32_t>& word, uint32_t value) {
  // A short spin takes most hand-overs without a system call on either side.
  for (int spin = 0; spin < kWaitSpins; ++spin) {
    if (word.load() != value) return 0;
    PauseSpin();
  }
  waiters_.fetch_add(1);
  int answer = 0;
  for (;;) {
    // The count first: a Wake or a signal after this load makes the futex come back at once.
    const uint32_t wakes = g_wake_count.load();
    if (word.load() != value) break;
    if (Ending()) {
      answer = EINTR;
      break;
    }
    // Woken, cut short by a signal, or the count already changed: the loop looks again.
    Futex(g_wake_count, FUTEX_WAIT_PRIVATE, wakes);
  }
  waiters_.fetch_sub(1);
  return answer;
}

void PosixPlatform::Wake(std::atomic<uint32_t>&) {
  g_wake_count.fetch_add(1);
  if (waiters_.load() > 0) Futex(g_wake_count, FUTEX_WAKE_PRIVATE, INT_MAX);
}

}  // namespace zavtok
