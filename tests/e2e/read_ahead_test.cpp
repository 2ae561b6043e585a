// The built program reading a FILE ahead, on a thread of its own, against the same program reading
// it on one thread: the same report, notes, failure lines and status in every form; one thread,
// silently, where no thread can be made (a limit on processes, strace refusing the thread's
// clone); nothing read beyond the ring's blocks after a failed write; and a signal that ends the
// run while the check waits for a block the thread is still reading. ZAVTOK_READ_AHEAD_FROM makes
// the program read every FILE ahead ("0") or none (a size larger than any here).
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "e2e/interposer.h"
#include "e2e/process.h"
#include "e2e/terminal_run.h"
#include "sanitizer.h"

namespace zavtok {
namespace {

using Clock = std::chrono::steady_clock;

constexpr char kEnv[] = "/usr/bin/env";
constexpr char kEveryFile[] = "ZAVTOK_READ_AHEAD_FROM=0";
constexpr char kNoFile[] = "ZAVTOK_READ_AHEAD_FROM=999999999999";

// A run of the built program in `directory` with `setting` in its environment, through
// `before` (a command that runs the rest, such as strace), on `arguments`.
Outcome RunWith(const std::string& directory, const char* setting,
                const std::vector<std::string>& arguments,
                const std::vector<std::string>& before = {}) {
  Launch launch;
  launch.directory = directory;
  launch.arguments = before;
  launch.arguments.insert(launch.arguments.end(), {kEnv, setting, ZAVTOK_BINARY});
  launch.arguments.insert(launch.arguments.end(), arguments.begin(), arguments.end());
  const std::string program = launch.arguments.front();
  launch.arguments.erase(launch.arguments.begin());
  return RunProgram(program, launch);
}

// A database of many blocks of 256 KiB: entries in order, with faults, lone CRs and LFs, UTF-8
// and long lines here and there, then `tail`.
std::string ManyBlocks(const std::string& tail = "") {
  std::string database;
  char line[96];
  for (int i = 0; i < 60000; ++i) {
    std::snprintf(line, sizeof line, "V\t%04X\tvendor %d", i % 0x10000, i);
    database += line;
    database += i % 9973 == 0 ? "\r" : i % 7919 == 0 ? "\n\r\n" : "\r\n";
    if (i % 4001 == 0) database += "D\t00x1\tbad device\r\n";
    if (i % 5003 == 0) database += "caf\xC3\xA9 " + std::string(300, 'L') + "\r\n";
  }
  return database + tail;
}

std::string BlocksWithACtrlZ() {
  std::string database = ManyBlocks();
  database.insert(database.size() / 3, "\x1A");
  return database;
}

TEST(ReadAheadTest, ReportIsTheSameReadAheadOrNot) {
  ScratchDirectory directory;
  const std::string databases[] = {ManyBlocks(), BlocksWithACtrlZ(), LongDatabase(),
                                   ReadFile(ZAVTOK_SAMPLE)};
  const std::vector<std::string> forms[] = {
      {}, {"-n"}, {"--format=gcc"}, {"--format=json"}, {"--format=sarif"}};
  for (size_t d = 0; d < std::size(databases); ++d) {
    directory.Write("QUARVEL.TXT", databases[d]);
    for (const std::vector<std::string>& form : forms) {
      std::vector<std::string> arguments = form;
      // Twice, so that the ring serves a second FILE too.
      arguments.insert(arguments.end(), {"QUARVEL.TXT", "QUARVEL.TXT"});
      SCOPED_TRACE("database " + std::to_string(d) + (form.empty() ? "" : ", " + form[0]));
      const Outcome alone = RunWith(directory.path(), kNoFile, arguments);
      const Outcome ahead = RunWith(directory.path(), kEveryFile, arguments);
      EXPECT_EQ(ahead.status, alone.status);
      EXPECT_TRUE(ahead.output == alone.output)
          << ahead.output.size() << " bytes read ahead, " << alone.output.size() << " alone";
      EXPECT_EQ(ahead.errors, alone.errors);
    }
  }
}

// strace, where it is here: "" or why it is not.
std::string WhyNoStrace() {
#ifdef ZAVTOK_ADDRESS_SANITIZER
  return "the sanitizer's leak check does not run under strace";
#else
  if (FindProgram("strace").empty()) return "strace is not installed";
  Launch launch;
  launch.directory = "/";
  launch.arguments = {"-o", "/dev/null", "true"};
  const Outcome probe = RunProgram(FindProgram("strace"), launch);
  return probe.status == 0 ? "" : "strace cannot trace here: " + probe.errors;
#endif
}

// The thread the program makes is one more clone3(2) or clone(2) of its run.
int ThreadsMade(const std::string& trace) {
  int made = 0;
  for (size_t at = trace.find("clone"); at != std::string::npos; at = trace.find("clone", at + 1)) {
    ++made;
  }
  return made;
}

// Where no thread can be made, the FILE is read on one thread: the same report and notes, no
// message, and status 0, never an abort. Under strace, which refuses the thread's clone with
// EAGAIN, as a limit on processes does; and under that limit itself, as nobody (a limit root is not
// held to).
TEST(ReadAheadTest, ThreadThatCannotBeMadeLeavesOneThreadSilently) {
#ifdef ZAVTOK_ADDRESS_SANITIZER
  GTEST_SKIP() << "the sanitizer's leak check makes a process of its own at the exit, which "
                  "strace and the limit on processes refuse";
#endif
  ScratchDirectory directory;
  directory.Write("QUARVEL.TXT", ManyBlocks());
  ASSERT_EQ(chmod(directory.path().c_str(), 0755), 0);
  const Outcome alone = RunWith(directory.path(), kNoFile, {});
  ASSERT_EQ(alone.status, 0) << alone.errors;

  if (const std::string why = WhyNoStrace(); !why.empty()) {
    std::printf("not under strace: %s\n", why.c_str());
  } else {
    const std::string trace = directory / "trace.txt";
    const Outcome made =
        RunWith(directory.path(), kEveryFile, {},
                {FindProgram("strace"), "-f", "-qq", "-o", trace, "-e", "trace=clone,clone3"});
    EXPECT_EQ(made.status, 0) << made.errors;
    EXPECT_EQ(ThreadsMade(ReadFile(trace)), 1) << "the run made no thread to refuse";
    const Outcome refused =
        RunWith(directory.path(), kEveryFile, {},
                {FindProgram("strace"), "-f", "-qq", "-o", trace, "-e", "trace=clone,clone3", "-e",
                 "inject=clone3:error=EAGAIN", "-e", "inject=clone:error=EAGAIN"});
    EXPECT_EQ(refused.status, 0) << refused.errors;
    EXPECT_TRUE(refused.output == alone.output);
    EXPECT_EQ(refused.errors, alone.errors);
    EXPECT_NE(ReadFile(trace).find("(INJECTED)"), std::string::npos) << "no clone was refused";
  }

  const std::string setpriv = FindProgram("setpriv");
  const std::string prlimit = FindProgram("prlimit");
  if (setpriv.empty() || prlimit.empty()) {
    GTEST_SKIP() << "setpriv or prlimit is not installed: no run under a limit on processes";
  }
  // As nobody, whose one process is this run: no thread more.
  const Outcome limited = RunWith(directory.path(), kEveryFile, {},
                                  {setpriv, "--reuid=65534", "--regid=65534", "--clear-groups",
                                   "--", prlimit, "--nproc=1", "--"});
  if (limited.errors.rfind("setpriv:", 0) == 0 || limited.errors.rfind("prlimit:", 0) == 0) {
    GTEST_SKIP() << "cannot run the program as nobody under a limit here: " << limited.errors;
  }
  EXPECT_EQ(limited.status, 0) << limited.errors;
  EXPECT_TRUE(limited.output == alone.output);
  EXPECT_EQ(limited.errors, alone.errors);
}

// The bytes the reads of strace's `trace` brought, lines of a call resumed included.
size_t BytesReadIn(const std::string& trace) {
  size_t bytes = 0;
  for (size_t at = 0; at < trace.size();) {
    size_t end = trace.find('\n', at);
    if (end == std::string::npos) end = trace.size();
    const std::string line = trace.substr(at, end - at);
    at = end + 1;
    if (line.find(" read(") == std::string::npos &&
        line.find("read resumed") == std::string::npos) {
      continue;
    }
    if (const size_t result = line.rfind(") = "); result != std::string::npos) {
      bytes += std::strtoull(line.c_str() + result + 4, nullptr, 10);
    }
  }
  return bytes;
}

// Once the output has failed (a full device), the thread reads no block beyond the two it may have
// read ahead of the block the check held: of a database of 16 MB, all but the first blocks are
// never read.
TEST(ReadAheadTest, FailedWriteLeavesNothingReadBeyondTheRing) {
  if (const std::string why = WhyNoStrace(); !why.empty()) GTEST_SKIP() << why;
  ScratchDirectory directory;
  std::string database;
  while (database.size() < 16'000'000) database += LongDatabase();
  directory.Write("QUARVEL.TXT", database);
  const std::string trace = directory / "trace.txt";
  Launch launch;
  launch.directory = directory.path();
  launch.output = Path("/dev/full");
  launch.arguments = {"-f", "-qq",      "-o",         trace, "-e", "trace=read,write",
                      kEnv, kEveryFile, ZAVTOK_BINARY};
  const Outcome run = RunProgram(FindProgram("strace"), launch);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.errors, "zavtok: standard output: No space left on device\n");
  const std::string traced = ReadFile(trace);
  const size_t failed = traced.find("write(1, ");
  ASSERT_NE(failed, std::string::npos) << "the report was never written";
  ASSERT_NE(traced.find("ENOSPC", failed), std::string::npos);
  const size_t after = traced.find('\n', failed);
  EXPECT_LE(BytesReadIn(traced.substr(after)), kBytesReadAhead) << traced.substr(after, 600);
  EXPECT_LT(BytesReadIn(traced), 4'000'000u) << "the run read on after its output failed";
}

// A request to terminate while the check waits for a block the thread is still reading (the third
// read of the file waits two seconds, as a busy disk may make it): the run ends with status 255
// and no message, its report a prefix of the whole one, with no line of the block it waited for.
TEST(ReadAheadTest, SignalEndsTheWaitForABlock) {
#if !defined(ZAVTOK_INTERPOSER)
  GTEST_SKIP() << "this build has no interposer library";
#else
  ScratchDirectory directory;
  ScratchDirectory outputs;
  std::string database;
  while (database.size() < 4'000'000) database += LongDatabase();
  directory.Write("QUARVEL.TXT", database);
  const Outcome whole = RunWith(directory.path(), kNoFile, {});
  ASSERT_EQ(whole.status, 0);
  for (const int sent : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(strsignal(sent));
    const std::string log = outputs / "log.txt";
    const std::string report = outputs / "report.txt";
    const std::string errors = outputs / "errors.txt";
    unlink(log.c_str());
    const std::vector<std::string> command = InterposedArguments(
        {{kInterposeLog, log}, {kInterposeSlowRead, "3:2000"}, {"ZAVTOK_READ_AHEAD_FROM", "0"}},
        {});
    const pid_t run = fork();
    if (run == 0) {
      const int input = open("/dev/null", O_RDONLY);
      const int output = open(report.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int error = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (chdir(directory.path().c_str()) != 0 || input < 0 || output < 0 || error < 0) _exit(125);
      dup2(input, STDIN_FILENO);
      dup2(output, STDOUT_FILENO);
      dup2(error, STDERR_FILENO);
      closefrom(STDERR_FILENO + 1);
      std::vector<char*> argv = {const_cast<char*>(kEnvProgram)};
      for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
      argv.push_back(nullptr);
      execv(kEnvProgram, argv.data());
      _exit(127);
    }
    // The third read has begun to wait: the two blocks before it are checked at once, and the
    // check then waits for the third.
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (ReadFile(log).find("read 3 waits") == std::string::npos && Clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_NE(ReadFile(log).find("read 3 waits"), std::string::npos) << "the read never waited";
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    kill(run, sent);
    int status = 0;
    while (waitpid(run, &status, 0) < 0 && errno == EINTR) {
    }
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 255);
    const std::string shown = ReadFile(report);
    EXPECT_TRUE(whole.output.compare(0, shown.size(), shown) == 0) << "not a prefix";
    EXPECT_EQ(ReadFile(errors), "");
    // The lines of the first two blocks of 256 KiB at most, of 54 bytes, each one diagnostic.
    size_t diagnostics = 0;
    for (size_t at = shown.find("Unknown line"); at != std::string::npos;
         at = shown.find("Unknown line", at + 1)) {
      ++diagnostics;
    }
    EXPECT_LE(diagnostics, 2 * 256 * 1024 / 54 + 1) << "a line of the block waited for was checked";
  }
#endif
}

}  // namespace
}  // namespace zavtok
