// The interposer library of the end-to-end tests (see e2e/interposer.h). It stands in for the C
// library's read and write and makes the real calls itself, through syscall(2), so that it needs
// nothing of the C library that it could itself have changed. The program makes its reads one at
// a time, on its own thread or on the thread that reads a large file ahead, and its writes on its
// own thread.
#include "e2e/interposer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

ssize_t RealWrite(int fd, const void* data, size_t size) {
  return syscall(SYS_write, fd, data, size);
}

ssize_t RealRead(int fd, void* buffer, size_t size) {
  return syscall(SYS_read, fd, buffer, size);
}

// Appends `line` to the log, keeping errno as the program's call left it.
void Log(const char* line) {
  const char* path = std::getenv(zavtok::kInterposeLog);
  if (path == nullptr) return;
  const int saved = errno;
  const int fd = static_cast<int>(
      syscall(SYS_openat, AT_FDCWD, path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644));
  if (fd >= 0) {
    RealWrite(fd, line, std::strlen(line));
    syscall(SYS_close, fd);
  }
  errno = saved;
}

bool g_write_shortened = false;
bool g_file_grown = false;
int g_regular_reads = 0;

// Waits as kInterposeSlowRead says before the read of a regular file.
void WaitBeforeRead() {
  const char* knob = std::getenv(zavtok::kInterposeSlowRead);
  if (knob == nullptr) return;
  char* rest = nullptr;
  const long slow = std::strtol(knob, &rest, 10);
  if (rest == nullptr || *rest != ':' || ++g_regular_reads != slow) return;
  const long milliseconds = std::strtol(rest + 1, nullptr, 10);
  char line[64];
  std::snprintf(line, sizeof line, "read %ld waits %ld ms\n", slow, milliseconds);
  Log(line);
  timespec left = {milliseconds / 1000, milliseconds % 1000 * 1000000};
  const int saved = errno;
  while (syscall(SYS_nanosleep, &left, &left) != 0 && errno == EINTR) {
  }
  errno = saved;
}

}  // namespace

extern "C" ssize_t write(int fd, const void* data, size_t size) {
  const char* mode = std::getenv(zavtok::kInterposeShortWrite);
  if (mode == nullptr || g_write_shortened || fd == STDERR_FILENO || size < 2) {
    return RealWrite(fd, data, size);
  }
  g_write_shortened = true;
  const size_t half = (size + 1) / 2;
  const ssize_t result = RealWrite(fd, data, half);
  char line[96];
  std::snprintf(line, sizeof line, "write to %d took %zd of %zu\n", fd, result, size);
  Log(line);
  if (std::strcmp(mode, "half, then SIGTERM") == 0) {
    const int saved = errno;
    syscall(SYS_kill, syscall(SYS_getpid), SIGTERM);
    errno = saved;
  }
  return result;
}

extern "C" ssize_t read(int fd, void* buffer, size_t size) {
  const char* path = std::getenv(zavtok::kInterposeGrow);
  struct stat file, grown;
  if (syscall(SYS_fstat, fd, &file) == 0 && S_ISREG(file.st_mode)) WaitBeforeRead();
  if (path != nullptr && !g_file_grown && syscall(SYS_fstat, fd, &file) == 0 &&
      S_ISREG(file.st_mode) && syscall(SYS_newfstatat, AT_FDCWD, path, &grown, 0) == 0 &&
      file.st_dev == grown.st_dev && file.st_ino == grown.st_ino) {
    g_file_grown = true;
    const char* bytes = std::getenv(zavtok::kInterposeGrowBytes);
    const int appending =
        static_cast<int>(syscall(SYS_openat, AT_FDCWD, path, O_WRONLY | O_APPEND | O_CLOEXEC));
    if (bytes != nullptr && appending >= 0) {
      const ssize_t added = RealWrite(appending, bytes, std::strlen(bytes));
      syscall(SYS_close, appending);
      char line[64];
      std::snprintf(line, sizeof line, "grew by %zd\n", added);
      Log(line);
    }
  }
  return RealRead(fd, buffer, size);
}
