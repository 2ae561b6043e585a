// One file opened twice, once for each standard handle, is two open files to the built program,
// whichever of the two the kernel orders first. kcmp(2) answers 1 or 2 for two open files by an
// order of its own that changes from open to open; the test asks it, and gives the program the two
// descriptors in each order, so that both answers are seen in every run. A run that took the two
// for one open file would own the screen and write each line at once; a run that does not writes
// the file whole at the end, and nothing while it waits for the rest of the database.
#include <fcntl.h>
#include <linux/kcmp.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <string>
#include <thread>

#include "e2e/process.h"
#include "e2e/terminal_run.h"
#include "report_text.h"

namespace zavtok {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// kcmp's answer for two descriptors of this process: 0 for one open file, 1 when the first comes
// first in the kernel's order, 2 when it comes second; -1 where the kernel refuses to tell.
long KernelOrder(int first, int second) {
  const pid_t self = getpid();
  return syscall(SYS_kcmp, self, self, KCMP_FILE, first, second);
}

// Starts the program in `directory` with `input` and `output` as its standard handles and standard
// error the file `errors`.
pid_t Start(const std::string& directory, int input, int output, const std::string& errors) {
  const pid_t child = fork();
  if (child == 0) {
    const int error_file = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (chdir(directory.c_str()) != 0 || error_file < 0) _exit(125);
    dup2(input, STDIN_FILENO);
    dup2(output, STDOUT_FILENO);
    dup2(error_file, STDERR_FILENO);
    closefrom(STDERR_FILENO + 1);
    char* arguments[] = {const_cast<char*>(ZAVTOK_BINARY), nullptr};
    execv(ZAVTOK_BINARY, arguments);
    _exit(127);
  }
  return child;
}

// True once the FIFO whose writing end is `writer` holds no unread byte and `pid` waits in a read;
// false at the deadline.
bool WaitsForMore(pid_t pid, int writer) {
  const auto deadline = Clock::now() + kTerminalDeadline;
  int unread = -1;
  while ((ioctl(writer, FIONREAD, &unread) != 0 || unread != 0) && Clock::now() < deadline) {
    std::this_thread::sleep_for(milliseconds(1));
  }
  return unread == 0 && WaitsIn(pid, SYS_read, -1, kTerminalDeadline);
}

TEST(OpenFileIdentityTest, OneFileOpenedTwiceIsTwoOpenFilesInEitherOrder) {
  ScratchDirectory directory;
  const std::string report_path = directory / "report.txt";
  const int first = open(report_path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const int second = open(report_path.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(first, 0);
  ASSERT_GE(second, 0);
  const long order = KernelOrder(first, second);
  if (order < 0) {
    close(first);
    close(second);
    GTEST_SKIP() << "the kernel does not compare open files here: " << std::strerror(errno);
  }
  ASSERT_TRUE(order == 1 || order == 2) << "kcmp answered " << order << " for two open files";
  ASSERT_EQ(mkfifo((directory / "QUARVEL.TXT").c_str(), 0644), 0);
  const std::string line = "Q1\r\n";

  for (const long answer : {1L, 2L}) {
    SCOPED_TRACE("kcmp answers " + std::to_string(answer));
    const int input = order == answer ? first : second;
    const int output = input == first ? second : first;
    ASSERT_EQ(KernelOrder(input, output), answer);
    ASSERT_EQ(ftruncate(output, 0), 0);
    ASSERT_EQ(lseek(output, 0, SEEK_SET), 0);
    const pid_t child = Start(directory.path(), input, output, directory / "errors.txt");

    // The writer opens once the program waits in its open, writes one line and holds the rest.
    int writer = -1;
    const auto deadline = Clock::now() + kTerminalDeadline;
    while ((writer = open((directory / "QUARVEL.TXT").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) <
               0 &&
           errno == ENXIO && Clock::now() < deadline) {
      std::this_thread::sleep_for(milliseconds(1));
    }
    const bool held =
        writer >= 0 &&
        write(writer, line.data(), line.size()) == static_cast<ssize_t>(line.size()) &&
        WaitsForMore(child, writer);
    const std::string shown_while_held = ReadFile(report_path);
    if (writer >= 0) close(writer);
    if (!held) kill(child, SIGKILL);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    ASSERT_TRUE(held) << "the program never waited for the rest of the database";
    EXPECT_EQ(shown_while_held, "") << "a line reached the file while the run waited";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ReadFile(report_path), ExpectedReport("  0.0", {"Unknown line   : Q1"}, {}));
    EXPECT_EQ(ReadFile(directory / "errors.txt"),
              "zavtok: note: QUARVEL.TXT holds no entry line\n");
  }
  close(first);
  close(second);
}

}  // namespace
}  // namespace zavtok
