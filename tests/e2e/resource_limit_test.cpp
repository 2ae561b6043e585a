// The built program under a limit on its address space (ulimit -v): at every limit it either never
// starts, checks the database to its end, or ends with status 1 and one line that names what could
// not get its memory. It never aborts. Under a limit on its open files (ulimit -n) the standard
// input still reads as "-", and where the handle that "-" needs cannot be had, the message says so.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/process.h"
#include "report_text.h"
#include "sanitizer.h"

namespace zavtok {
namespace {

// The statuses of a child that never became the program: the exec or the dynamic loader failed.
[[maybe_unused]] constexpr int kExecFailed = 126;
[[maybe_unused]] constexpr int kLoaderFailed = 127;

// Runs `command` (its program found in PATH) in `directory`, standard input the file `input`
// there, both outputs pipes, and the resource `resource` limited to `limit`.
[[maybe_unused]] Outcome RunUnderLimit(const std::string& directory, const char* input,
                                       int resource, rlim_t limit,
                                       const std::vector<std::string>& command) {
  int output[2];
  int errors[2];
  if (pipe(output) != 0 || pipe(errors) != 0) std::abort();
  std::vector<char*> argv;
  for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    if (chdir(directory.c_str()) != 0) _exit(kExecFailed);
    const int in = open(input, O_RDONLY);
    if (in < 0) _exit(kExecFailed);
    dup2(in, STDIN_FILENO);
    dup2(output[1], STDOUT_FILENO);
    dup2(errors[1], STDERR_FILENO);
    closefrom(STDERR_FILENO + 1);
    const rlimit limits{limit, limit};
    if (setrlimit(static_cast<__rlimit_resource>(resource), &limits) != 0) _exit(kExecFailed);
    execvp(argv[0], argv.data());
    _exit(kExecFailed);
  }
  close(output[1]);
  close(errors[1]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  Outcome outcome{};
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  outcome.output = ReadAll(output[0]);
  outcome.errors = ReadAll(errors[0]);
  close(output[0]);
  close(errors[0]);
  return outcome;
}

// The program in `directory` on /dev/null, its address space limited to `limit` bytes.
[[maybe_unused]] Outcome RunLimited(const std::string& directory, rlim_t limit) {
  return RunUnderLimit(directory, "/dev/null", RLIMIT_AS, limit, {ZAVTOK_BINARY});
}

// `command` in `directory` on its QUARVEL.TXT, no more than `open_files` descriptors open at a
// time.
[[maybe_unused]] Outcome RunOnStandardInput(const std::string& directory, rlim_t open_files,
                                            const std::vector<std::string>& command) {
  return RunUnderLimit(directory, "QUARVEL.TXT", RLIMIT_NOFILE, open_files, command);
}

TEST(ResourceLimitTest, NoLimitOnAddressSpaceMakesTheRunAbort) {
#ifdef ZAVTOK_ADDRESS_SANITIZER
  GTEST_SKIP() << "AddressSanitizer's own mappings need more address space than any limit leaves";
#else
  ScratchDirectory directory;
  directory.Write("QUARVEL.TXT", "V\t0001\tx\r\n");
  const std::string whole = ExpectedReport("  0.0", {}, {.vendors = 1});
  // The smallest limit, in steps of 64 KiB, at which the run reaches its end.
  constexpr rlim_t kKiB = 1024;
  rlim_t enough = 64 * 1024 * kKiB;
  ASSERT_EQ(RunLimited(directory.path(), enough).status, 0) << "64 MiB is not enough";
  while (enough > 64 * kKiB && RunLimited(directory.path(), enough - 64 * kKiB).status == 0) {
    enough -= 64 * kKiB;
  }
  // Every limit below it, 4 KiB apart, over the 2 MiB where the program starts and then asks for
  // its buffers.
  int failed = 0;
  for (rlim_t limit = enough > 2048 * kKiB ? enough - 2048 * kKiB : 4 * kKiB; limit <= enough;
       limit += 4 * kKiB) {
    SCOPED_TRACE("limit " + std::to_string(limit / kKiB) + " KiB");
    const Outcome run = RunLimited(directory.path(), limit);
    EXPECT_EQ(run.errors.find("terminate called"), std::string::npos) << run.errors;
    if (run.status == kExecFailed || run.status == kLoaderFailed) continue;
    if (run.status == 0) {
      EXPECT_EQ(run.output, whole);
      EXPECT_EQ(run.errors, "");
      continue;
    }
    ASSERT_EQ(run.status, 1) << run.errors;
    ++failed;
    EXPECT_TRUE(run.errors == "zavtok: standard output: Cannot allocate memory\n" ||
                run.errors == "zavtok: QUARVEL.TXT: Cannot allocate memory\n")
        << run.errors;
    EXPECT_EQ(whole.compare(0, run.output.size(), run.output), 0) << "not a prefix of the report";
  }
  EXPECT_GT(failed, 0) << "no limit let the program start without its buffers";
#endif
}

// Four descriptors are the three standard handles and the one that "-" reads through: the run
// is whole. (The loader needs the fourth as well, to open the C library.)
TEST(ResourceLimitTest, StandardInputReadsUnderTheFewestOpenFiles) {
#ifdef ZAVTOK_ADDRESS_SANITIZER
  GTEST_SKIP()
      << "the sanitizers' runtime opens descriptors of its own, which no fourth one leaves";
#else
  ScratchDirectory directory;
  directory.Write("QUARVEL.TXT", "V\t0001\tx\r\n");
  const Outcome run = RunOnStandardInput(directory.path(), 4, {ZAVTOK_BINARY, "-"});
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(run.errors, "");
  EXPECT_EQ(run.output, kExpectedBanner + "(standard input) :   0.0Kb\r\n\r\n" +
                            ExpectedSummary({.vendors = 1}));
#endif
}

// When no handle is left for "-" (strace makes fcntl(2) fail with EMFILE), the message names
// standard input and that error, and the report ends after its banner.
TEST(ResourceLimitTest, StandardInputWithoutAHandleLeftIsNamed) {
#ifdef ZAVTOK_ADDRESS_SANITIZER
  GTEST_SKIP() << "the sanitizer's own start-up calls would take the injected faults";
#else
  ScratchDirectory directory;
  directory.Write("QUARVEL.TXT", "V\t0001\tx\r\n");
  const Outcome probe =
      RunOnStandardInput(directory.path(), 64, {"strace", "-o", "/dev/null", "true"});
  if (probe.status == kExecFailed) GTEST_SKIP() << "strace is not installed";
  if (probe.status != 0) GTEST_SKIP() << "strace cannot trace here: " << probe.errors;
  const Outcome run = RunOnStandardInput(directory.path(), 64,
                                         {"strace", "-o", "/dev/null", "-e", "trace=fcntl", "-e",
                                          "inject=fcntl:error=EMFILE", ZAVTOK_BINARY, "-"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.errors, "zavtok: (standard input): Too many open files\n");
  EXPECT_EQ(run.output, kExpectedBanner);
#endif
}

}  // namespace
}  // namespace zavtok
