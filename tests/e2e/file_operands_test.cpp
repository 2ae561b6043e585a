// The status of a run over several FILEs, on the built program: an interrupt wins over a failure of
// an earlier FILE and over its findings, and it ends the run where it came, so that no later FILE
// is opened. The interrupt is SIGTERM while the run waits to open a FIFO that no writer opens.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <string>
#include <vector>

#include "e2e/process.h"
#include "e2e/terminal_run.h"
#include "report_text.h"

namespace zavtok {
namespace {

struct Ended {
  bool waited;  // the run waited in the open of the FIFO, and SIGTERM came then
  int status;   // the exit status, or 128 plus the signal that ended it
  std::string output, errors;
};

// Runs the program with `arguments` in `directory`, standard input /dev/null, and sends it SIGTERM
// once it waits in an open; without such a wait within the deadline the run is killed.
Ended RunUntilTheOpenWaits(const std::string& directory,
                           const std::vector<std::string>& arguments) {
  int output[2];
  int errors[2];
  if (pipe2(output, O_CLOEXEC) != 0 || pipe2(errors, O_CLOEXEC) != 0) std::abort();
  std::vector<std::string> words = {ZAVTOK_BINARY};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    signal(SIGPIPE, SIG_DFL);
    const int input = open("/dev/null", O_RDONLY);
    if (chdir(directory.c_str()) != 0 || input < 0) _exit(125);
    dup2(input, STDIN_FILENO);
    dup2(output[1], STDOUT_FILENO);
    dup2(errors[1], STDERR_FILENO);
    execv(ZAVTOK_BINARY, argv.data());
    _exit(127);
  }
  close(output[1]);
  close(errors[1]);
  Ended ended{};
  ended.waited = WaitsIn(child, SYS_openat, -1, kTerminalDeadline);
  kill(child, ended.waited ? SIGTERM : SIGKILL);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  ended.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  ended.output = ReadAll(output[0]);
  ended.errors = ReadAll(errors[0]);
  close(output[0]);
  close(errors[0]);
  return ended;
}

TEST(FileOperandsTest, InterruptWinsOverEveryEarlierFileAndEndsTheRun) {
  ScratchDirectory directory;
  ASSERT_EQ(mkfifo((directory / "held.txt").c_str(), 0644), 0);
  directory.Write("faulty.txt", "Q\r\n");
  const std::string missing = "zavtok: missing.txt: No such file or directory\n";
  const std::string faulty_report = kExpectedBanner +
                                    "faulty.txt    :   0.0Kb\r\n\r\nUnknown line   : Q\r\n" +
                                    ExpectedSummary({});
  const std::string faulty_note = "zavtok: note: faulty.txt holds no entry line\n";
  struct Case {
    std::vector<std::string> arguments;
    std::string output, errors;
  };
  const Case cases[] = {
      {{"missing.txt", "held.txt"}, kExpectedBanner + kExpectedBanner, missing},
      {{"--strict", "missing.txt", "held.txt"}, kExpectedBanner + kExpectedBanner, missing},
      {{"--strict", "faulty.txt", "held.txt"}, faulty_report + kExpectedBanner, faulty_note},
      {{"--strict", "faulty.txt", "missing.txt", "held.txt"},
       faulty_report + kExpectedBanner + kExpectedBanner,
       faulty_note + missing},
      // The interrupted FILE is the last one checked: missing.txt is never opened.
      {{"held.txt", "missing.txt"}, kExpectedBanner, ""},
  };
  for (const Case& c : cases) {
    std::string command;
    for (const std::string& argument : c.arguments) command += " " + argument;
    SCOPED_TRACE("zavtok" + command);
    const Ended run = RunUntilTheOpenWaits(directory.path(), c.arguments);
    ASSERT_TRUE(run.waited) << "the run never waited to open held.txt";
    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(run.output, c.output);
    EXPECT_EQ(run.errors, c.errors);
  }
}

}  // namespace
}  // namespace zavtok
