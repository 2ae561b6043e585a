// The write that ends a run after SIGTERM: what the run had collected goes out once and whole,
// also when the output takes only part of a write, the way a pipe does when a signal comes in the
// middle of one. The interposer library (e2e/interposer.h) makes one write of the run take half.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "e2e/interposer.h"
#include "e2e/process.h"
#include "e2e/terminal_run.h"
#include "report_text.h"

namespace zavtok {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// The log line of the one write the library shortened, whatever descriptor it went to.
std::string HalfTaken(size_t size) {
  return " took " + std::to_string((size + 1) / 2) + " of " + std::to_string(size) + "\n";
}

// The report of a run on the directory's QUARVEL.TXT with nothing in the way.
std::string PlainReport(const ScratchDirectory& directory) {
  Launch launch;
  launch.directory = directory.path();
  return RunProgram(ZAVTOK_BINARY, launch).output;
}

// SIGTERM comes while the run's one write of its report is under way, and the write takes half:
// the rest follows, once, and the run ends 255 without a message.
TEST(EndingWriteTest, WriteThatASignalCutShortIsFinishedOnce) {
  if (access(kEnvProgram, X_OK) != 0) GTEST_SKIP() << kEnvProgram << " is not there";
  ScratchDirectory directory;
  // Lines of every kind, so that a byte out of place shows.
  directory.Write("QUARVEL.TXT", DosLines({"; a comment", "V\t0001\tfirst", "D\t0001\tdevice",
                                           "Q an unknown line", "V\t0001\tagain", ""}));
  const std::string report = PlainReport(directory);
  ASSERT_GT(report.size(), 200u);

  Launch launch;
  launch.directory = directory.path();
  launch.arguments = InterposedArguments(
      {{kInterposeShortWrite, "half, then SIGTERM"}, {kInterposeLog, directory / "log"}}, {});
  const Outcome run = RunProgram(kEnvProgram, launch);
  const std::string log = ReadFile(directory / "log");
  ASSERT_EQ(log, "write to 1" + HalfTaken(report.size())) << "the library did not act as planned";
  EXPECT_EQ(run.status, 255);
  EXPECT_EQ(run.errors, "");
  EXPECT_EQ(run.output, report);
}

// The run waits to read the rest of a line from a FIFO when SIGTERM comes; its ending write, the
// first write of the run, takes half: the rest follows, once.
TEST(EndingWriteTest, EndingWriteThatTakesHalfIsFinishedOnce) {
  if (access(kEnvProgram, X_OK) != 0) GTEST_SKIP() << kEnvProgram << " is not there";
  ScratchDirectory directory;
  const std::string fifo = directory / "QUARVEL.TXT";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  int output[2];
  int errors[2];
  ASSERT_EQ(pipe2(output, O_CLOEXEC), 0);
  ASSERT_EQ(pipe2(errors, O_CLOEXEC), 0);
  std::vector<std::string> arguments =
      InterposedArguments({{kInterposeShortWrite, "half"}, {kInterposeLog, directory / "log"}}, {});
  arguments.insert(arguments.begin(), kEnvProgram);
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    signal(SIGPIPE, SIG_DFL);
    const int input = open("/dev/null", O_RDONLY);
    if (chdir(directory.path().c_str()) != 0 || input < 0) _exit(125);
    dup2(input, STDIN_FILENO);
    dup2(output[1], STDOUT_FILENO);
    dup2(errors[1], STDERR_FILENO);
    execv(kEnvProgram, argv.data());
    _exit(127);
  }
  close(output[1]);
  close(errors[1]);

  // The writer opens once the program waits in its open, writes a line and a half, and waits.
  int writer = -1;
  const auto deadline = Clock::now() + kTerminalDeadline;
  while ((writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) < 0 && errno == ENXIO &&
         Clock::now() < deadline) {
    std::this_thread::sleep_for(milliseconds(1));
  }
  bool waited = false;
  if (writer >= 0) {
    const std::string line_and_a_half = "Q1\r\nQ\t00";
    waited = write(writer, line_and_a_half.data(), line_and_a_half.size()) ==
                 static_cast<ssize_t>(line_and_a_half.size()) &&
             WaitsIn(child, SYS_read, -1, kTerminalDeadline);
  }
  kill(child, waited ? SIGTERM : SIGKILL);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (writer >= 0) close(writer);
  const std::string shown = ReadAll(output[0]);
  const std::string messages = ReadAll(errors[0]);
  close(output[0]);
  close(errors[0]);
  ASSERT_TRUE(waited) << "the program never waited to read the rest of the line";

  const std::string collected =
      kExpectedBanner + "QUARVEL.TXT   :   0.0Kb\r\n\r\nUnknown line   : Q1\r\n";
  const std::string log = ReadFile(directory / "log");
  ASSERT_TRUE(log.starts_with("write to ") && log.ends_with(HalfTaken(collected.size())) &&
              log.find('\n') == log.size() - 1)
      << "the library did not shorten the one ending write as planned: " << log;
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 255);
  EXPECT_EQ(messages, "");
  EXPECT_EQ(shown, collected);
}

}  // namespace
}  // namespace zavtok
