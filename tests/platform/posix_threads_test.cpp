// The real platform's threads and waits: a thread made by StartThread runs its work with every
// signal blocked and is joined; WaitWhile comes back once another thread changes the word and
// wakes it, whether it was still spinning or asleep; and a request to terminate ends a wait on
// either thread at once, not by the alarm that backs every other wait up. The runs
// whose hooks take signals are children of the test, each waited for with a deadline.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <thread>

#include "platform/posix_platform.h"

namespace zavtok {
namespace {

using std::chrono::milliseconds;

// The child's exit status, or -1 when it has not ended within ten seconds (it is killed then).
int StatusWithDeadline(pid_t child) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  int status = 0;
  while (waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(milliseconds(2));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Work that records the signals blocked on its thread, then, after `delay`, changes `word` to 1 and
// wakes what waits for it.
class ChangeAfter final : public ThreadWork {
 public:
  ChangeAfter(Platform& platform, std::atomic<uint32_t>& word, milliseconds delay)
      : platform_(platform), word_(word), delay_(delay) {}

  void Run() override {
    sigset_t blocked;
    pthread_sigmask(SIG_SETMASK, nullptr, &blocked);
    all_blocked = true;
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGALRM, SIGXFSZ, SIGPIPE}) {
      all_blocked = all_blocked && sigismember(&blocked, signal) == 1;
    }
    std::this_thread::sleep_for(delay_);
    word_.store(1);
    platform_.Wake(word_);
  }

  bool all_blocked = false;

 private:
  Platform& platform_;
  std::atomic<uint32_t>& word_;
  const milliseconds delay_;
};

TEST(PosixThreadsTest, WaitComesBackOnceTheThreadChangesTheWord) {
  PosixPlatform platform;
  // At once, while the wait still spins, and long after it has gone to sleep.
  for (const int delay : {0, 1, 50}) {
    SCOPED_TRACE(std::to_string(delay) + " ms");
    std::atomic<uint32_t> word = 0;
    ChangeAfter work(platform, word, milliseconds(delay));
    ThreadId thread = 0;
    ASSERT_EQ(platform.StartThread(work, &thread), 0);
    while (word.load() == 0) ASSERT_EQ(platform.WaitWhile(word, 0), 0);
    platform.JoinThread(thread);
    EXPECT_TRUE(work.all_blocked) << "a signal of the run could land on the thread";
    // A word that holds another value already is not waited for.
    EXPECT_EQ(platform.WaitWhile(word, 0), 0);
  }
}

// Work that waits on a word nobody changes, and records what the wait answered.
class WaitForNothing final : public ThreadWork {
 public:
  explicit WaitForNothing(Platform& platform) : platform_(platform) {}

  void Run() override { answer = platform_.WaitWhile(word_, 0); }

  int answer = -1;

 private:
  Platform& platform_;
  std::atomic<uint32_t> word_ = 0;
};

// The child waits on a word that its thread changes only after five seconds, with the alarm that
// backs other waits up blocked; the signal lands on the waiting thread. A wait after it answers at
// once.
TEST(PosixThreadsTest, RequestToTerminateEndsTheWait) {
  for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(strsignal(signal));
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    if (child == 0) {
      close(ready[0]);
      // Standard input apart from standard output: the interrupt key ends the run as SIGTERM does.
      const int null = open("/dev/null", O_RDONLY);
      if (null < 0 || dup2(null, STDIN_FILENO) < 0) _exit(2);
      PosixPlatform platform;
      platform.InstallSignalHooks();
      sigset_t alarm;
      sigemptyset(&alarm);
      sigaddset(&alarm, SIGALRM);
      pthread_sigmask(SIG_BLOCK, &alarm, nullptr);
      std::atomic<uint32_t> word = 0;
      ChangeAfter work(platform, word, milliseconds(5000));
      ThreadId thread = 0;
      if (platform.StartThread(work, &thread) != 0) _exit(2);
      if (write(ready[1], "w", 1) != 1) _exit(2);
      const int first = platform.WaitWhile(word, 0);
      const bool unchanged = word.load() == 0;
      const int second = platform.WaitWhile(word, 0);
      _exit(first == EINTR && unchanged && second == EINTR ? 0 : 1);
    }
    close(ready[1]);
    char byte;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    close(ready[0]);
    // Into the wait, or just before it: either way the wait must give way.
    std::this_thread::sleep_for(milliseconds(20));
    kill(child, signal);
    EXPECT_EQ(StatusWithDeadline(child), 0);
  }
}

// A wait on the thread StartThread made, where no signal lands: only the terminate hook's wake,
// on the run's own thread, can end it. Without it the child waits for good.
TEST(PosixThreadsTest, RequestToTerminateEndsTheWaitOfTheOtherThread) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  if (child == 0) {
    close(ready[0]);
    PosixPlatform platform;
    platform.InstallSignalHooks();
    sigset_t alarm;
    sigemptyset(&alarm);
    sigaddset(&alarm, SIGALRM);
    pthread_sigmask(SIG_BLOCK, &alarm, nullptr);
    WaitForNothing work(platform);
    ThreadId thread = 0;
    if (platform.StartThread(work, &thread) != 0) _exit(2);
    if (write(ready[1], "w", 1) != 1) _exit(2);
    platform.JoinThread(thread);
    _exit(work.answer == EINTR ? 0 : 1);
  }
  close(ready[1]);
  char byte;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  close(ready[0]);
  std::this_thread::sleep_for(milliseconds(20));
  kill(child, SIGTERM);
  EXPECT_EQ(StatusWithDeadline(child), 0);
}

}  // namespace
}  // namespace zavtok
