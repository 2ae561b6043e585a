// The machine's floor for the benchmark: the least work any program that reads the database, or
// reads it and writes a report, has to do. It reads DATABASE with plain read() calls of 64 KiB
// and throws the bytes away; given REPORT and OUTPUT, it then copies REPORT to OUTPUT (created or
// truncated) the same way, 64 KiB a read() and a write(). A program writing a report of its own
// making cannot do less than that; a file-to-file copy in the kernel (copy_file_range, which cat
// uses) would be a floor no such program can reach.
//
//   zavtok_floor DATABASE [REPORT OUTPUT]
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace {

// Reads `fd` to its end, handing each block to `out` when it is not negative.
bool Drain(int fd, int out) {
  static char block[64 * 1024];
  for (;;) {
    const ssize_t got = read(fd, block, sizeof block);
    if (got == 0) return true;
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    for (ssize_t done = 0; out >= 0 && done < got;) {
      const ssize_t put = write(out, block + done, static_cast<size_t>(got - done));
      if (put < 0 && errno != EINTR) return false;
      if (put > 0) done += put;
    }
  }
}

bool Fail(const char* name) {
  std::perror(name);
  return false;
}

bool Read(const char* name) {
  const int fd = open(name, O_RDONLY);
  if (fd < 0) return Fail(name);
  const bool ok = Drain(fd, -1);
  close(fd);
  return ok || Fail(name);
}

bool Copy(const char* from, const char* to) {
  const int in = open(from, O_RDONLY);
  if (in < 0) return Fail(from);
  const int out = open(to, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (out < 0) {
    close(in);
    return Fail(to);
  }
  const bool ok = Drain(in, out);
  close(in);
  return (close(out) == 0 && ok) || Fail(to);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 4) {
    std::fprintf(stderr, "usage: %s DATABASE [REPORT OUTPUT]\n", argv[0]);
    return 2;
  }
  if (!Read(argv[1])) return 1;
  if (argc == 4 && !Copy(argv[2], argv[3])) return 1;
  return 0;
}
