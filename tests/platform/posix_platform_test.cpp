// The real platform's own rules, tested in the test's process: the signal hooks it installs and
// restores, the directory listing, and the name of the terminal's character set.
#include "platform/posix_platform.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/terminal_codeset.h"

namespace zavtok {
namespace {

// What a signal's disposition is, as far as the run's hooks go.
enum class Disposition { kDefault, kIgnored, kRunsHook, kOther };

Disposition Of(int signal) {
  struct sigaction now {};
  sigaction(signal, nullptr, &now);
  if ((now.sa_flags & SA_SIGINFO) != 0) return Disposition::kRunsHook;
  if (now.sa_handler == SIG_DFL) return Disposition::kDefault;
  if (now.sa_handler == SIG_IGN) return Disposition::kIgnored;
  return Disposition::kOther;
}

void OnTestSignal(int) {}

// The dispositions of the four signals, put back whatever the test does.
class SignalDispositions {
 public:
  SignalDispositions() {
    for (size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], nullptr, &saved_[i]);
  }
  ~SignalDispositions() {
    for (size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &saved_[i], nullptr);
  }
  static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGALRM};

 private:
  struct sigaction saved_[4];
};

// Install, restore, install again, restore again: the hooks are taken only where the signal was
// at its default (the alarm always), and each restore puts back exactly what was there, the
// handler of a caller included.
TEST(PosixSignalHooksTest, InstallAndRestoreTwice) {
  const SignalDispositions kept;
  signal(SIGINT, SIG_DFL);
  signal(SIGTERM, SIG_IGN);
  signal(SIGHUP, OnTestSignal);
  signal(SIGALRM, SIG_DFL);
  using enum Disposition;
  const std::vector<Disposition> before = {kDefault, kIgnored, kOther, kDefault};
  const std::vector<Disposition> hooked = {kRunsHook, kIgnored, kOther, kRunsHook};
  const auto now = [] {
    std::vector<Disposition> all;
    for (int signal : SignalDispositions::kSignals) all.push_back(Of(signal));
    return all;
  };
  PosixPlatform platform;
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    platform.InstallSignalHooks();
    EXPECT_EQ(now(), hooked);
    platform.InstallSignalHooks();  // a second install changes nothing, not even the saved ones
    platform.RestoreSignalHooks();
    EXPECT_EQ(now(), before);
    struct sigaction hangup {};
    sigaction(SIGHUP, nullptr, &hangup);
    EXPECT_EQ(hangup.sa_handler, &OnTestSignal);
    platform.RestoreSignalHooks();  // a second restore changes nothing
    EXPECT_EQ(now(), before);
  }
  EXPECT_EQ(alarm(0), 0u) << "an alarm outlived the hooks";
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

}  // namespace
}  // namespace zavtok
