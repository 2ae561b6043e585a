// Reads and writes of the real platform carry on across signals that do not end the run. A
// handler installed without SA_RESTART makes a blocked open(2), read(2) or write(2) fail with
// EINTR; the platform must try again, never report it, also when the interrupt key was pressed
// before the call waited (only a key that comes while it waits cuts it short). Each case runs in
// a child process whose timer interrupts it every millisecond while the parent keeps it blocked,
// and everything waits with a deadline.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/posix_platform.h"

namespace zavtok {
namespace {

using std::chrono::milliseconds;

// The flag the child's handler sets; the only thing the handler does.
volatile sig_atomic_t g_interrupted = 0;

void OnTimer(int) {
  g_interrupted = 1;
}

// The child's exit statuses.
constexpr int kPassed = 0;
constexpr int kFailed = 1;
constexpr int kNeverInterrupted = 2;

// The signal of the child's timer: one the run does not use itself (its hooks take SIGALRM).
constexpr int kTimerSignal = SIGUSR1;

// Forks a child that runs `body` under a timer firing every millisecond, its handler installed
// without SA_RESTART, and exits with body's status.
template <typename Body>
pid_t StartInterruptedChild(Body body) {
  const pid_t child = fork();
  if (child != 0) return child;
  struct sigaction action {};
  action.sa_handler = OnTimer;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  sigaction(kTimerSignal, &action, nullptr);
  sigevent event{};
  event.sigev_notify = SIGEV_SIGNAL;
  event.sigev_signo = kTimerSignal;
  timer_t timer;
  if (timer_create(CLOCK_MONOTONIC, &event, &timer) != 0) _exit(kFailed);
  const itimerspec every_millisecond{{0, 1000000}, {0, 1000000}};
  timer_settime(timer, 0, &every_millisecond, nullptr);
  int status = body() ? kPassed : kFailed;
  timer_delete(timer);
  if (status == kPassed && !g_interrupted) status = kNeverInterrupted;
  _exit(status);
}

// The child's exit status, or -1 when it has not ended within ten seconds (it is killed then).
int WaitWithDeadline(pid_t child) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  int status = 0;
  while (waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(milliseconds(5));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(PosixInterruptTest, OpenAndReadAreRetried) {
  for (bool key_pressed_before : {false, true}) {
    SCOPED_TRACE(key_pressed_before ? "the key pressed before" : "no hooks");
    std::string directory = std::filesystem::temp_directory_path().string() + "/zavtok-fifo-XXXXXX";
    ASSERT_NE(mkdtemp(directory.data()), nullptr);
    const std::string fifo = directory + "/QUARVEL.TXT";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);

    // The child's open blocks until a writer comes, and each read until the writer writes.
    const pid_t child = StartInterruptedChild([&] {
      // The key spares a call that began to wait after it only in a run that owns the terminal:
      // standard input and output one open file. Elsewhere it ends the run as SIGTERM does.
      if (key_pressed_before) {
        const int both = open("/dev/null", O_RDWR);
        if (both < 0 || dup2(both, STDIN_FILENO) < 0 || dup2(both, STDOUT_FILENO) < 0) return false;
      }
      PosixPlatform platform;
      if (key_pressed_before) {
        platform.InstallSignalHooks();
        raise(SIGINT);
      }
      int handle = -1;
      if (platform.OpenForReading(fifo.c_str(), &handle) != 0) return false;
      std::string text;
      unsigned char buffer[64];
      for (;;) {
        size_t count = 0;
        if (platform.Read(handle, buffer, sizeof buffer, &count) != 0) return false;
        if (count == 0) break;
        text.append(reinterpret_cast<const char*>(buffer), count);
      }
      return platform.Close(handle) == 0 && text == "V\t0001\tfirst\r\nV\t0002\tsecond\r\n";
    });

    // Opening without blocking fails until the child is waiting in its open; a deadline bounds it.
    std::this_thread::sleep_for(milliseconds(50));
    int writer = -1;
    for (int tries = 0; writer < 0 && tries < 1000; ++tries) {
      writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
      if (writer < 0) std::this_thread::sleep_for(milliseconds(5));
    }
    if (writer >= 0) {
      fcntl(writer, F_SETFL, 0);
      for (const char* piece : {"V\t0001\tfirst\r\n", "V\t0002\tsecond\r\n"}) {
        std::this_thread::sleep_for(milliseconds(50));
        EXPECT_EQ(write(writer, piece, strlen(piece)), static_cast<ssize_t>(strlen(piece)));
      }
      close(writer);
    }
    EXPECT_GE(writer, 0) << "the child never opened the FIFO";
    EXPECT_EQ(WaitWithDeadline(child), kPassed);
    std::filesystem::remove_all(directory);
  }
}

TEST(PosixInterruptTest, WriteOfTheReportIsContinued) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  std::string report;
  for (int i = 0; report.size() < (1 << 20); ++i)
    report += "Unknown line   : " + std::to_string(i) + "\r\n";

  // The pipe holds 64 KiB; the child blocks in its write until the parent drains it.
  const pid_t child = StartInterruptedChild([&] {
    dup2(ends[1], STDOUT_FILENO);
    close(ends[0]);
    close(ends[1]);
    PosixPlatform platform;
    size_t written = 0;
    const int error = platform.WriteOutput(reinterpret_cast<const unsigned char*>(report.data()),
                                           report.size(), &written);
    return error == 0 && written == report.size();
  });
  close(ends[1]);

  std::string received;
  char buffer[65536];
  pollfd ready{ends[0], POLLIN, 0};
  while (poll(&ready, 1, 5000) > 0) {
    std::this_thread::sleep_for(milliseconds(10));
    const ssize_t count = read(ends[0], buffer, sizeof buffer);
    if (count <= 0) break;
    received.append(buffer, static_cast<size_t>(count));
  }
  close(ends[0]);
  EXPECT_EQ(WaitWithDeadline(child), kPassed);
  EXPECT_TRUE(received == report) << received.size() << " of " << report.size() << " bytes";
}

// A signal that ends the run may land after a call has looked at the flags and before the system
// call begins to wait. The child models that: with the run's hooks in place it is asked to
// terminate, and only then waits in a read of a pipe that never gets a byte. The alarm that the
// hook set cuts the wait short; without it the child would wait for good.
TEST(PosixInterruptTest, WaitBegunAfterTheSignalIsCutShortAllTheSame) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  const pid_t child = fork();
  if (child == 0) {
    PosixPlatform platform;
    platform.InstallSignalHooks();
    raise(SIGTERM);
    char byte;
    const ssize_t result = read(ends[0], &byte, 1);
    const bool cut_short = result < 0 && errno == EINTR && platform.TerminateRequested();
    _exit(cut_short ? kPassed : kFailed);
  }
  EXPECT_EQ(WaitWithDeadline(child), kPassed);
  close(ends[0]);
  close(ends[1]);
}

}  // namespace
}  // namespace zavtok
