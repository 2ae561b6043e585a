// The real platform's own rules, tested in the test's process: the directory listing and the name
// of the terminal's character set; and, in a child process, the signal hooks it installs for the
// rest of the process's life and how an ending run finishes a write that a signal cut short.
#include "platform/posix_platform.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/terminal_codeset.h"

namespace zavtok {
namespace {

// What a signal's disposition is, as far as the run's hooks go.
enum class Disposition { Default, Ignored, RunsHook, Other };

Disposition Of(int signal) {
  struct sigaction now {};
  sigaction(signal, nullptr, &now);
  if ((now.sa_flags & SA_SIGINFO) != 0) return Disposition::RunsHook;
  if (now.sa_handler == SIG_DFL) return Disposition::Default;
  if (now.sa_handler == SIG_IGN) return Disposition::Ignored;
  return Disposition::Other;
}

void OnTestSignal(int) {}

// What a child that installs the hooks twice found, as its exit status.
enum HooksFound { kHooksAsTheyShould = 0, kFirstInstallWrong, kSecondInstallChanged, kHandlerLost };

// In a child, the dispositions set as a parent may leave them, the hooks installed twice: they
// are taken only where the signal was at its default (the alarm always), and a handler of the
// caller's stays its own. The size limit's signal is taken by being ignored, so that a write past
// the limit fails instead; where the caller handles it, it stays so. The hooks stay for the rest
// of the process's life: nothing puts the dispositions back, and a second install changes
// nothing.
TEST(PosixSignalHooksTest, HooksAreTakenOnlyWhereTheSignalWasAtItsDefault) {
  static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGALRM, SIGXFSZ};
  for (const bool size_limit_handled : {false, true}) {
    SCOPED_TRACE(size_limit_handled ? "SIGXFSZ handled by the caller" : "SIGXFSZ at its default");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      using enum Disposition;
      signal(SIGINT, SIG_DFL);
      signal(SIGTERM, SIG_IGN);
      signal(SIGHUP, OnTestSignal);
      signal(SIGALRM, SIG_DFL);
      signal(SIGXFSZ, size_limit_handled ? OnTestSignal : SIG_DFL);
      const std::vector<Disposition> hooked = {RunsHook, Ignored, Other, RunsHook,
                                               size_limit_handled ? Other : Ignored};
      const auto now = [] {
        std::vector<Disposition> all;
        for (int signal : kSignals) all.push_back(Of(signal));
        return all;
      };
      PosixPlatform platform;
      platform.InstallSignalHooks();
      if (now() != hooked) _exit(kFirstInstallWrong);
      platform.InstallSignalHooks();
      if (now() != hooked) _exit(kSecondInstallChanged);
      struct sigaction hangup {};
      sigaction(SIGHUP, nullptr, &hangup);
      _exit(hangup.sa_handler == &OnTestSignal ? kHooksAsTheyShould : kHandlerLost);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), kHooksAsTheyShould);
  }
}

// A scratch directory as the current one for the test's length.
class InScratchDirectory {
 public:
  InScratchDirectory() : previous_(std::filesystem::current_path()) {
    std::string pattern = std::filesystem::temp_directory_path().string() + "/zavtok-list-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
    std::filesystem::current_path(path_);
  }
  ~InScratchDirectory() {
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(path_);
  }

 private:
  std::filesystem::path previous_;
  std::filesystem::path path_;
};

class Names final : public NameVisitor {
 public:
  void Visit(const char* name) override { names.emplace_back(name); }
  std::vector<std::string> names;
};

TEST(PosixListTest, ListsEveryEntryButDotAndDotDot) {
  const InScratchDirectory scratch;
  std::ofstream("quarvel.txt") << "x";
  std::ofstream("..x") << "x";
  std::filesystem::create_directory("QUARVEL.TXT.d");
  std::filesystem::create_symlink("nowhere", ".dangling");
  PosixPlatform platform;
  Names visitor;
  ASSERT_EQ(platform.ListCurrentDirectory(visitor), 0);
  std::sort(visitor.names.begin(), visitor.names.end());
  EXPECT_EQ(visitor.names,
            (std::vector<std::string>{"..x", ".dangling", "QUARVEL.TXT.d", "quarvel.txt"}));
}

// The name is taken whole or not at all, and nothing is written past the buffer.
TEST(CodesetNameTest, CopiesOnlyANameThatFitsWhole) {
  constexpr size_t kCapacity = 64;
  for (size_t length : {0, 1, 63, 64, 65, 200}) {
    SCOPED_TRACE("a name of " + std::to_string(length) + " bytes");
    const std::string name(length, 'U');
    char out[kCapacity + 8];
    std::memset(out, '#', sizeof out);
    CopyCodesetName(name.c_str(), out, kCapacity);
    EXPECT_EQ(std::string(out), length < kCapacity ? name : "");
    EXPECT_EQ(std::string(out + kCapacity, 8), std::string(8, '#')) << "written past the buffer";
  }
  char out[8];
  std::memset(out, '#', sizeof out);
  CopyCodesetName(nullptr, out, sizeof out);
  EXPECT_EQ(std::string(out), "");
}

TEST(CodesetNameTest, LocaleThatDoesNotExistGivesTheEmptyName) {
  char out[64];
  std::memset(out, '#', sizeof out);
  LocaleCodeset("xx_NOWHERE.NO-SUCH-SET", out, sizeof out);
  EXPECT_EQ(std::string(out), "");
  LocaleCodeset("C", out, sizeof out);
  EXPECT_EQ(std::string(out), "ANSI_X3.4-1968");
  LocaleCodeset("C.UTF-8", out, sizeof out);
  EXPECT_EQ(std::string(out), "UTF-8");
  char small[5];
  LocaleCodeset("C.UTF-8", small, sizeof small);
  EXPECT_EQ(std::string(small), "") << "UTF-8 and its NUL need 6 bytes";
  EXPECT_STREQ(setlocale(LC_CTYPE, nullptr), "C") << "the locale was not put back";
}

// True once `holds` answers true for what /proc/<pid>/<file> reads, within ten seconds.
template <typename Holds>
bool WaitForProc(pid_t pid, const char* file, Holds holds) {
  const std::string path = "/proc/" + std::to_string(pid) + "/" + file;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    std::ifstream in(path);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (holds(text)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

// A write that a request to terminate cuts short after part of it went: what is left goes as far
// as the output takes it without waiting, from the byte after the last one taken. The child's
// standard output is a pipe of one page, the write two pages; the test stops the child in its
// write once the first page went, sends SIGTERM, takes the page and lets the child go on, which
// finds room for the second page at once.
TEST(PosixEndingWriteTest, WriteCutShortByTheEndGoesOnFromWhereItStopped) {
  int pipe_ends[2];
  ASSERT_EQ(pipe(pipe_ends), 0);
  const int capacity = fcntl(pipe_ends[1], F_SETPIPE_SZ, 4096);
  ASSERT_GT(capacity, 0);
  std::string data(2 * static_cast<size_t>(capacity), '\0');
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i % 251);
  const pid_t child = fork();
  if (child == 0) {
    dup2(pipe_ends[1], STDOUT_FILENO);
    close(pipe_ends[0]);
    close(pipe_ends[1]);
    PosixPlatform platform;
    platform.InstallSignalHooks();
    size_t written = 0;
    const int error = platform.WriteOutput(reinterpret_cast<const unsigned char*>(data.data()),
                                           data.size(), &written);
    _exit(error == 0 && written == data.size() ? 0 : 1);
  }
  close(pipe_ends[1]);
  const auto writing = [](const std::string& text) { return std::atol(text.c_str()) == SYS_write; };
  const auto stopped = [](const std::string& text) {
    return text.find(") T ") != std::string::npos;
  };
  int unread = 0;
  const bool full = WaitForProc(child, "syscall", [&](const std::string& text) {
    return writing(text) && ioctl(pipe_ends[0], FIONREAD, &unread) == 0 && unread == capacity;
  });
  std::string taken;
  if (full) {
    kill(child, SIGSTOP);
    EXPECT_TRUE(WaitForProc(child, "stat", stopped));
    kill(child, SIGTERM);
    taken.resize(static_cast<size_t>(capacity));
    EXPECT_EQ(read(pipe_ends[0], taken.data(), taken.size()), capacity);
    kill(child, SIGCONT);
  } else {
    ADD_FAILURE() << "the child never filled the pipe";
    kill(child, SIGKILL);
  }
  char buffer[8192];
  for (ssize_t n; (n = read(pipe_ends[0], buffer, sizeof buffer)) > 0;) taken.append(buffer, n);
  close(pipe_ends[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  EXPECT_TRUE(taken == data) << taken.size() << " of " << data.size() << " bytes, not in order";
}

}  // namespace
}  // namespace zavtok
