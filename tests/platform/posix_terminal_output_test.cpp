// The real platform writing to a terminal: the report's bytes go out as glyphs through a buffer of
// its own, whatever the size of one write. Each case runs in a child whose standard output is the
// slave side of a pseudo-terminal; the parent reads the master side with a deadline.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>

#include "platform/posix_platform.h"

namespace zavtok {
namespace {

using Clock = std::chrono::steady_clock;

// The child's exit statuses.
constexpr int kPassed = 0;
constexpr int kWriteFailed = 1;
constexpr int kWrongCount = 2;

struct Shown {
  std::string bytes;  // what the terminal got
  int status = -1;    // the child's exit status, -1 when it did not end in time
};

// Runs a PosixPlatform in a child, with a UTF-8 locale and a pseudo-terminal as standard output,
// and hands `data` to one WriteOutput; the child ends with kPassed when the write answers success
// with every byte taken.
Shown WriteAtATerminal(const std::string& data) {
  Shown shown;
  int master = -1;
  int slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return shown;
  termios modes{};
  tcgetattr(slave, &modes);
  modes.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  tcsetattr(slave, TCSANOW, &modes);
  const pid_t child = fork();
  if (child == 0) {
    close(master);
    dup2(slave, STDOUT_FILENO);
    close(slave);
    setenv("LC_ALL", "C.UTF-8", 1);
    PosixPlatform platform;
    size_t written = 0;
    const int error = platform.WriteOutput(reinterpret_cast<const unsigned char*>(data.data()),
                                           data.size(), &written);
    _exit(error != 0 ? kWriteFailed : written != data.size() ? kWrongCount : kPassed);
  }
  close(slave);
  // The terminal holds a few kilobytes: read while the child writes, until its side is closed.
  const auto deadline = Clock::now() + std::chrono::seconds(20);
  while (Clock::now() < deadline) {
    pollfd ready{master, POLLIN, 0};
    if (poll(&ready, 1, 100) <= 0) continue;
    char buffer[4096];
    const ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) break;  // EIO: the child has ended, and with it the slave side
    shown.bytes.append(buffer, static_cast<size_t>(n));
  }
  // The slave side closes as the child exits, a moment before it can be reaped: wait for it a
  // while, then end it.
  int status = 0;
  pid_t ended = 0;
  while ((ended = waitpid(child, &status, WNOHANG)) == 0 && Clock::now() < deadline) {
    poll(nullptr, 0, 10);
  }
  if (ended != child) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
  } else if (WIFEXITED(status)) {
    shown.status = WEXITSTATUS(status);
  }
  close(master);
  return shown;
}

// One write whose glyphs fill the platform's translation buffer many times over arrives whole,
// in order, and answers success with every byte taken. Only the line end that closes it is one:
// the channel shows a terminal each line in a write of its own, so a CR LF inside is a name's.
TEST(PosixTerminalOutputTest, WriteLongerThanTheTranslationBufferArrivesWhole) {
  struct Case {
    std::string data;
    std::string shown;
  };
  std::string lines;
  std::string lines_shown;
  for (int i = 0; i < 600; ++i) {
    lines += "a\t\xB0\r\n";
    lines_shown += i < 599 ? "a\u25CB\u2591\u266A\u25D9" : "a\u25CB\u2591\r\n";
  }
  std::string blocks_shown;
  for (int i = 0; i < 3000; ++i) blocks_shown += "\u2591";
  const Case cases[] = {
      {std::string(3000, '\xB0'), blocks_shown},  // 9,000 bytes shown
      {lines, lines_shown},                       // CR LF among the glyphs
  };
  for (const Case& c : cases) {
    const Shown shown = WriteAtATerminal(c.data);
    EXPECT_EQ(shown.status, kPassed);
    EXPECT_EQ(shown.bytes.size(), c.shown.size());
    EXPECT_TRUE(shown.bytes == c.shown) << "the terminal got other bytes";
  }
}

}  // namespace
}  // namespace zavtok
