// The built program with one system call made to fail, through strace's fault injection, at each
// of its occurrences in a run in turn: a database of dozens of read blocks, under its own name or
// found by its letter case (so the directory is listed), and a report of many writes. Whatever
// fails, the run ends at once with status 0, 1 or 255; its report is a byte prefix of the faultless
// one, whole when the status is 0; and at most one line names the file and the error. A call cut
// short (EINTR) with no signal of the run behind it is made again: the run ends 0 with the whole
// report.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "e2e/process.h"
#include "e2e/terminal_run.h"
#include "sanitizer.h"

namespace zavtok {
namespace {

using Clock = std::chrono::steady_clock;

// How long one run may take before it counts as hanging.
constexpr std::chrono::seconds kHang(10);
// Runs at a time.
constexpr size_t kParallel = 8;

// The calls whose failures the sweep injects. fstat(2) shows as newfstatat on this system.
const char* const kCalls[] = {"read",  "write", "openat",    "newfstatat",
                              "close", "ioctl", "getdents64"};

struct Injection {
  std::string call;
  int error;
  int occurrence;  // 1 for the first call the program makes itself
};

struct Result {
  int status = -1;  // -1: killed at kHang
  std::string output;
  std::string errors;
};

// Starts `arguments` in `directory`, standard input /dev/null, standard output and error the files
// `output` and `errors`.
pid_t Start(const std::string& directory, const std::vector<std::string>& arguments,
            const std::string& output, const std::string& errors) {
  const pid_t child = fork();
  if (child == 0) {
    signal(SIGPIPE, SIG_DFL);
    const int input = open("/dev/null", O_RDONLY);
    const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (chdir(directory.c_str()) != 0 || input < 0 || out < 0 || err < 0) _exit(125);
    dup2(input, STDIN_FILENO);
    dup2(out, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    closefrom(STDERR_FILENO + 1);
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
      argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  return child;
}

// The exit status of `child`, 128 plus its signal, or -1 when it was killed after `until`.
int Reap(pid_t child, Clock::time_point until) {
  int status = 0;
  while (waitpid(child, &status, WNOHANG) != child) {
    if (Clock::now() >= until) {
      kill(child, SIGKILL);
      waitpid(child, nullptr, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

class FaultInjectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
#ifdef ZAVTOK_ADDRESS_SANITIZER
    GTEST_SKIP() << "the sanitizer's own start-up calls would take the injected faults";
#else
    const std::string trace = outputs_ / "probe.txt";
    const pid_t probe = Start(outputs_.path(), {"strace", "-o", trace, "true"},
                              outputs_ / "probe.out", outputs_ / "probe.err");
    // Given the time it takes: a probe cut off by a loaded machine would skip the sweep.
    const int status = Reap(probe, Clock::time_point::max());
    if (status == 127) GTEST_SKIP() << "strace is not installed";
    if (status != 0) {
      GTEST_SKIP() << "strace cannot trace here (ptrace refused?): "
                   << ReadFile(outputs_ / "probe.err");
    }
    // An entry line first, so that the faultless run draws no note.
    database_ = "V\t0001\tvendor\r\n";
    for (int copy = 0; copy < 2; ++copy) database_ += LongDatabase();
#endif
  }

  // Runs the sweep with the database under `name`: every error when `only_interrupted` is false,
  // else EINTR alone.
  void Sweep(const std::string& name, bool only_interrupted = false);

  // Runs the program with `arguments` under strace with `injections`, kParallel at a time. With
  // `traced`, strace also writes the run's reads, writes and opens to Trace(index).
  std::vector<Result> RunAll(const std::vector<Injection>& injections,
                             const std::vector<std::string>& arguments = {}, bool traced = false) {
    std::vector<Result> results(injections.size());
    struct Running {
      size_t index;
      pid_t pid;
      Clock::time_point until;
    };
    std::vector<Running> running;
    size_t next = 0;
    while (next < injections.size() || !running.empty()) {
      while (next < injections.size() && running.size() < kParallel) {
        const Injection& injection = injections[next];
        const std::string rule = "inject=" + injection.call +
                                 ":error=" + strerrorname_np(injection.error) +
                                 ":when=" + std::to_string(injection.occurrence);
        std::vector<std::string> command = {
            "strace",
            "-f",
            "-qq",
            "-o",
            traced ? Trace(next) : "/dev/null",
            "-e",
            traced ? "trace=read,write,openat" : "trace=" + injection.call,
            "-e",
            rule,
            ZAVTOK_BINARY};
        command.insert(command.end(), arguments.begin(), arguments.end());
        const pid_t pid = Start(directory_.path(), command, Output(next), Errors(next));
        running.push_back({next, pid, Clock::now() + kHang});
        ++next;
      }
      for (size_t i = 0; i < running.size();) {
        int status = 0;
        const pid_t done = waitpid(running[i].pid, &status, WNOHANG);
        if (done != running[i].pid && Clock::now() < running[i].until) {
          ++i;
          continue;
        }
        Result& result = results[running[i].index];
        result.status = done == running[i].pid
                            ? (WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status))
                            : Reap(running[i].pid, running[i].until);
        result.output = ReadFile(Output(running[i].index));
        result.errors = ReadFile(Errors(running[i].index));
        running.erase(running.begin() + static_cast<std::ptrdiff_t>(i));
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return results;
  }

  std::string Output(size_t index) const {
    return outputs_ / ("out-" + std::to_string(index));
  }
  std::string Errors(size_t index) const {
    return outputs_ / ("err-" + std::to_string(index));
  }
  std::string Trace(size_t index) const {
    return outputs_ / ("trace-" + std::to_string(index));
  }

  // Runs the output sweep over several FILEs in the form `form`.
  void SweepOutput(const std::vector<std::string>& form);

  std::string database_;
  ScratchDirectory directory_;
  ScratchDirectory outputs_;
};

// Every line of `errors` but the notes.
std::vector<std::string> FailureLines(const std::string& errors) {
  std::vector<std::string> lines;
  for (size_t at = 0; at < errors.size();) {
    size_t end = errors.find('\n', at);
    if (end == std::string::npos) end = errors.size();
    const std::string line = errors.substr(at, end - at);
    if (line.rfind("zavtok: note: ", 0) != 0) lines.push_back(line);
    at = end + 1;
  }
  return lines;
}

void FaultInjectionTest::Sweep(const std::string& name, bool only_interrupted) {
  directory_.Write(name, database_);
  // The faultless run, and how often it makes each call: those before its first ioctl (the
  // terminal test that opens the run) are the dynamic loader's and are left alone.
  const std::string trace = outputs_ / "trace.txt";
  std::string traced = "trace=";
  for (const char* call : kCalls) traced += std::string(call) + ",";
  const pid_t plain =
      Start(directory_.path(), {"strace", "-f", "-o", trace, "-e", traced, ZAVTOK_BINARY},
            outputs_ / "whole.out", outputs_ / "whole.err");
  ASSERT_EQ(Reap(plain, Clock::now() + kHang), 0);
  const std::string whole = ReadFile(outputs_ / "whole.out");
  ASSERT_EQ(ReadFile(outputs_ / "whole.err"), "");
  std::map<std::string, int> before, total;
  bool started = false;
  const std::string lines = ReadFile(trace);
  for (size_t at = 0; at < lines.size(); at = lines.find('\n', at) + 1) {
    size_t name = lines.find_first_not_of("0123456789 ", at);
    const std::string call = lines.substr(name, lines.find('(', name) - name);
    if (call == "ioctl") started = true;
    ++(started ? total : before)[call];
    if (lines.find('\n', at) == std::string::npos) break;
  }
  // Dozens of blocks of 64 KiB, or ten of the 256 KiB a run that reads ahead reads.
  ASSERT_GT(total["read"], ReadsAhead(database_.size()) ? 8 : 30)
      << "the database is not dozens of blocks";
  ASSERT_GT(total["write"], 10) << "the report is not many writes";
  if (name != "QUARVEL.TXT") {
    ASSERT_GT(total["getdents64"], 0) << "the directory was never listed";
  }

  std::vector<Injection> injections;
  for (const char* call : kCalls) {
    std::vector<int> errors = {EINTR};
    if (!only_interrupted) {
      errors.push_back(EIO);
      if (std::strcmp(call, "openat") == 0 || std::strcmp(call, "getdents64") == 0) {
        errors.push_back(ENOMEM);
      }
    }
    for (int error : errors) {
      for (int n = 1; n <= total[call]; ++n) injections.push_back({call, error, before[call] + n});
    }
  }
  ASSERT_FALSE(injections.empty());
  const std::vector<Result> results = RunAll(injections);
  for (size_t i = 0; i < injections.size(); ++i) {
    const Injection& injection = injections[i];
    const Result& run = results[i];
    SCOPED_TRACE(injection.call + " " + strerrorname_np(injection.error) + " at its call " +
                 std::to_string(injection.occurrence - before[injection.call]));
    ASSERT_NE(run.status, -1) << "the run hung";
    EXPECT_TRUE(run.status == 0 || run.status == 1 || run.status == 255) << run.status;
    EXPECT_EQ(whole.compare(0, run.output.size(), run.output), 0)
        << "the report is not a prefix of the faultless one";
    EXPECT_LE(run.output.size(), whole.size());
    const std::vector<std::string> failures = FailureLines(run.errors);
    if (injection.error == EINTR) {
      EXPECT_EQ(run.status, 0) << run.errors;
    }
    if (run.status == 0) {
      EXPECT_TRUE(run.output == whole)
          << "status 0 with " << run.output.size() << " of " << whole.size() << " bytes";
      EXPECT_TRUE(failures.empty()) << run.errors;
    } else if (run.status == 1) {
      ASSERT_EQ(failures.size(), 1u) << run.errors;
      const std::string& line = failures[0];
      const std::string text = std::string(": ") + std::strerror(injection.error);
      const size_t subject_end = line.find(": ", 8);
      EXPECT_TRUE(
          line.rfind("zavtok: ", 0) == 0 && subject_end != std::string::npos &&
          line.compare(subject_end, text.size(), text) == 0 &&
          (line.size() == subject_end + text.size() || line[subject_end + text.size()] == ' '))
          << line;
    } else {
      EXPECT_TRUE(failures.empty()) << run.errors;
    }
  }
}

TEST_F(FaultInjectionTest, EveryFailingCallEndsTheRunCleanly) {
  Sweep("QUARVEL.TXT");
}

// The database found by its letter case: the directory is opened, its status asked and listed.
TEST_F(FaultInjectionTest, EveryInterruptedCallOfTheLookupIsMadeAgain) {
  Sweep("quarvel.txt", true);
}

TEST_F(FaultInjectionTest, EveryFailingCallOfTheLookupEndsTheRunCleanly) {
  Sweep("quarvel.txt");
}

// Reads each file named on its command line as bytes and parses every line that its LF ends as
// one JSON object. Prints the name of each file with a line that does not parse.
constexpr char kParseJsonLines[] =
    "import json, sys\n"
    "for name in sys.argv[1:]:\n"
    "    data = open(name, 'rb').read()\n"
    "    try:\n"
    "        for line in data.split(b'\\n')[:-1]:\n"
    "            assert isinstance(json.loads(line.decode('ascii')), dict)\n"
    "    except Exception as error:\n"
    "        print(name, error)\n";

// The bytes the reads of strace's `trace` brought, a read cut in two by another thread's line
// counted where it resumes.
size_t BytesRead(const std::string& trace) {
  size_t bytes = 0;
  for (size_t at = 0; at < trace.size();) {
    size_t end = trace.find('\n', at);
    if (end == std::string::npos) end = trace.size();
    const std::string line = trace.substr(at, end - at);
    at = end + 1;
    if (line.find("read(") == std::string::npos &&
        line.find("<... read resumed>") == std::string::npos) {
      continue;
    }
    if (const size_t result = line.rfind(") = "); result != std::string::npos) {
      bytes += std::strtoull(line.c_str() + result + 4, nullptr, 10);
    }
  }
  return bytes;
}

// The occurrences 1 to `total` that the sweep injects: all of them when they are few, else the
// first and last few and an even spread between, so that the sweep keeps its pace on a long
// report.
std::vector<int> Occurrences(int total) {
  constexpr int kMost = 48;
  constexpr int kEnds = 6;
  std::vector<int> chosen;
  for (int n = 1; n <= total; ++n) {
    const bool end = n <= kEnds || n > total - kEnds;
    const int step = std::max(1, (total - 2 * kEnds) / (kMost - 2 * kEnds));
    if (total <= kMost || end || (n - kEnds) % step == 0) chosen.push_back(n);
  }
  return chosen;
}

void FaultInjectionTest::SweepOutput(const std::vector<std::string>& form) {
  // Three FILEs, each a database of many read blocks and an entry line, so that the faultless run
  // draws no note.
  const std::string database = "V\t0001\tvendor\r\n" + LongDatabase();
  const std::vector<std::string> files = {"a.txt", "b.txt", "c.txt"};
  for (const std::string& file : files) directory_.Write(file, database);
  std::vector<std::string> arguments = form;
  arguments.insert(arguments.end(), files.begin(), files.end());

  // The faultless run, and how many writes it makes once it has started.
  const std::string trace = outputs_ / "trace.txt";
  std::vector<std::string> command = {"strace",     "-f", "-o", trace, "-e", "trace=write,ioctl",
                                      ZAVTOK_BINARY};
  command.insert(command.end(), arguments.begin(), arguments.end());
  const pid_t plain =
      Start(directory_.path(), command, outputs_ / "whole.out", outputs_ / "whole.err");
  ASSERT_EQ(Reap(plain, Clock::now() + kHang), 0);
  const std::string whole = ReadFile(outputs_ / "whole.out");
  ASSERT_EQ(ReadFile(outputs_ / "whole.err"), "");
  int before = 0;
  int total = 0;
  bool started = false;
  const std::string lines = ReadFile(trace);
  for (size_t at = 0; at < lines.size(); at = lines.find('\n', at) + 1) {
    const size_t name = lines.find_first_not_of("0123456789 ", at);
    const std::string call = lines.substr(name, lines.find('(', name) - name);
    if (call == "ioctl") started = true;
    if (call == "write") ++(started ? total : before);
    if (lines.find('\n', at) == std::string::npos) break;
  }
  ASSERT_GT(total, 3 * 4) << "the report is not many writes for each FILE";

  std::vector<Injection> injections;
  for (const int error : {EIO, EINTR}) {
    for (const int n : Occurrences(total)) injections.push_back({"write", error, before + n});
  }
  const std::vector<Result> results = RunAll(injections, arguments, true);
  for (size_t i = 0; i < injections.size(); ++i) {
    const Injection& injection = injections[i];
    const Result& run = results[i];
    SCOPED_TRACE("write " + std::string(strerrorname_np(injection.error)) + " at its call " +
                 std::to_string(injection.occurrence - before) + " of " + std::to_string(total));
    ASSERT_NE(run.status, -1) << "the run hung";
    EXPECT_TRUE(whole.compare(0, run.output.size(), run.output) == 0 &&
                run.output.size() <= whole.size())
        << "the report is not a prefix of the faultless one: " << run.output.size() << " of "
        << whole.size() << " bytes";
    if (injection.error == EINTR) {
      EXPECT_EQ(run.status, 0) << run.errors;
      EXPECT_TRUE(run.output == whole) << run.output.size() << " of " << whole.size() << " bytes";
      EXPECT_EQ(run.errors, "");
      continue;
    }
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.errors,
              std::string("zavtok: standard output: ") + std::strerror(injection.error) + "\n");
    // Nothing is opened or written to standard output after the failed write, and nothing is read
    // beyond the blocks a run that reads ahead has read ahead of the one it checks.
    const std::string traced = ReadFile(Trace(i));
    const size_t failed = traced.find("(INJECTED)");
    ASSERT_NE(failed, std::string::npos) << "the write never failed";
    const std::string after = traced.substr(traced.find('\n', failed) + 1);
    EXPECT_LE(BytesRead(after), ReadsAhead(database.size()) ? kBytesReadAhead : 0)
        << after.substr(0, 300);
    EXPECT_EQ(after.find("openat("), std::string::npos) << after.substr(0, 300);
    EXPECT_EQ(after.find("write(1,"), std::string::npos) << after.substr(0, 300);
  }
  if (std::find(form.begin(), form.end(), "--format=json") == form.end()) return;
  // Each cut output is a byte prefix of the faultless one, so that every line its LF ends is one
  // of the faultless output's lines: those are parsed, once. The parser is given the time it
  // takes, which grows with the load of the machine; it has nothing to wait for.
  const std::string python = FindProgram("python3");
  if (python.empty()) GTEST_SKIP() << "python3 is not installed: the json lines are not parsed";
  const pid_t parser =
      Start(outputs_.path(), {python, "-c", kParseJsonLines, outputs_ / "whole.out"},
            outputs_ / "parsed.out", outputs_ / "parsed.err");
  EXPECT_EQ(Reap(parser, Clock::time_point::max()), 0) << ReadFile(outputs_ / "parsed.err");
  const std::string unparsed = ReadFile(outputs_ / "parsed.out");
  EXPECT_TRUE(unparsed.empty()) << "json lines that do not parse:\n" << unparsed.substr(0, 1000);
}

// Standard output failing once, at one of its writes, over several FILEs, in every form: the run
// ends there, with one line naming the failure, status 1, no further FILE opened, read or written,
// and a report that is a byte prefix of the faultless one, its json lines whole objects. A write
// cut short by EINTR with no signal of the run behind it is made again.
TEST_F(FaultInjectionTest, OutputThatFailsOnceEndsARunOverSeveralFilesInEveryForm) {
  const std::vector<std::string> forms[] = {{}, {"-n"}, {"--format=gcc"}, {"--format=json"}};
  for (const std::vector<std::string>& form : forms) {
    SCOPED_TRACE(form.empty() ? "report" : form[0]);
    SweepOutput(form);
  }
}

// An output that fails at every write (a full device) ends the run at its first failure: one
// line names it, whatever the number of FILEs.
TEST(LastingOutputFailureTest, FullDeviceIsNamedOnceOverSeveralFiles) {
  ScratchDirectory directory;
  const std::vector<std::string> files = {"a.txt", "b.txt", "c.txt"};
  for (const std::string& file : files) directory.Write(file, "V\t0001\tvendor\r\n");
  const std::vector<std::string> forms[] = {{}, {"-n"}, {"--format=gcc"}, {"--format=json"}};
  for (const std::vector<std::string>& form : forms) {
    SCOPED_TRACE(form.empty() ? "report" : form[0]);
    Launch launch;
    launch.directory = directory.path();
    launch.output = Path("/dev/full");
    launch.arguments = form;
    launch.arguments.insert(launch.arguments.end(), files.begin(), files.end());
    const Outcome outcome = RunProgram(ZAVTOK_BINARY, launch);
    // The gcc form writes nothing for a clean database: nothing fails.
    if (form == std::vector<std::string>{"--format=gcc"}) {
      EXPECT_EQ(outcome.status, 0);
      EXPECT_EQ(outcome.errors, "");
      continue;
    }
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.errors, "zavtok: standard output: No space left on device\n");
  }
}

// An output that fails after a database failed is named too, on a line of its own after the
// database's, in every form: on a full device, and at the limit on the size of files that prlimit
// sets, where the first write takes what fits. A device takes each line as it comes, so there the
// report's banner and the sarif log's opening fail before the database is opened, and only the
// output's failure is named. The FILE after them is never checked.
TEST(LastingOutputFailureTest, OutputFailingAfterAMissingFileIsNamedToo) {
  ScratchDirectory directory;
  directory.Write("small.txt", "V\t0001\tvendor\r\nV\t0001\tagain\r\n");
  const std::string prlimit = FindProgram("prlimit");
  if (prlimit.empty()) GTEST_SKIP() << "prlimit is not installed";
  struct Form {
    std::vector<std::string> options;
    bool writes_before_opening;  // a line before the first database is open
  };
  const Form forms[] = {{{}, true},
                        {{"-n"}, true},
                        {{"--format=gcc"}, false},
                        {{"--format=json"}, false},
                        {{"--format=github"}, false},
                        {{"--format=sarif"}, true}};
  const std::string missing = "zavtok: nosuch.txt: No such file or directory\n";
  for (const bool device : {true, false}) {
    for (const Form& form : forms) {
      SCOPED_TRACE(std::string(device ? "a full device, " : "a file at its size limit, ") +
                   (form.options.empty() ? "report" : form.options[0]));
      Launch launch;
      launch.directory = directory.path();
      launch.output = Path(device ? "/dev/full" : directory / "report.txt");
      if (!device) launch.arguments = {"--fsize=10", ZAVTOK_BINARY};
      launch.arguments.insert(launch.arguments.end(), form.options.begin(), form.options.end());
      launch.arguments.insert(launch.arguments.end(), {"--", "nosuch.txt", "small.txt"});
      const Outcome outcome = RunProgram(device ? ZAVTOK_BINARY : prlimit, launch);
      EXPECT_EQ(outcome.status, 1);
      if (device) {
        EXPECT_EQ(outcome.errors, (form.writes_before_opening ? "" : missing) +
                                      "zavtok: standard output: No space left on device\n");
      } else {
        EXPECT_EQ(outcome.errors, missing + "zavtok: standard output: File too large\n");
        EXPECT_EQ(ReadFile(directory / "report.txt").size(), 10u);
      }
    }
  }
}

}  // namespace
}  // namespace zavtok
