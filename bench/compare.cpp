// Times zavtok on one QUARVEL.TXT against the yardsticks of the same machine, interleaved: `wc -l`
// on the file, the read() floor (zavtok_floor reading the file in 64 KiB blocks) and, when asked,
// the read-plus-write floor (zavtok_floor reading the file and then copying zavtok's report to a
// file beside it). After one warm-up run of each, every round runs each command once, in turn,
// so that all see the same page cache and the same machine load; the medians of the rounds are
// printed with zavtok's ratio to each yardstick and zavtok's peak resident memory.
//
//   zavtok_compare ZAVTOK FLOOR DIRECTORY RUNS LABEL [with-write-floor] [-- ZAVTOK_OPTION...]
//
// The options after "--" are handed to zavtok, such as --format=gcc.
//
// zavtok runs in DIRECTORY, as a user runs it, with standard input from /dev/null and its report
// redirected to DIRECTORY/report.txt. The report of the warm-up run is kept as report.kept: every
// later report must have its size, and the read-plus-write floor copies it to floor-copy.txt.
// The last lines are for scripts:
//   RESULT LABEL BYTES ZAVTOK_S WC_S READ_S READ_WRITE_S PEAK_RSS_KIB REPORT_BYTES
//   SPREAD LABEL ROUNDS MIN P10 MEDIAN P90 MAX ZAVTOK_CPU_S WC_CPU_S
// (READ_WRITE_S is 0 when that floor was not measured). SPREAD gives the ratio of zavtok to `wc -l`
// of each round, over the rounds, and the medians of the processor time (user and system) each
// took: a run that keeps two threads busy takes more of it than of the clock.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Sample {
  double seconds;
  double cpu_seconds;
  long peak_rss_kib;
  int status;
};

struct Command {
  const char* title;
  std::vector<std::string> argv;
  std::string output;  // standard output, a path
  std::string fresh;   // a file the command creates, removed before its clock starts; or empty
  std::vector<double> seconds;
  std::vector<double> cpu_seconds;
};

long long FileSize(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 ? static_cast<long long>(status.st_size) : -1;
}

// Runs `command` in `directory` and waits for it. The resident memory is the child's own
// (wait4), not the largest of all children so far.
Sample RunOnce(const std::string& directory, const Command& command) {
  // A file left by the last run is removed before the clock starts: truncating it would put the
  // freeing of its pages into the time of this run.
  for (const std::string* path : {&command.output, &command.fresh}) {
    struct stat old {};
    if (!path->empty() && stat(path->c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
      unlink(path->c_str());
    }
  }
  std::vector<char*> argv;
  for (const std::string& word : command.argv) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);

  timespec start{}, end{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  const pid_t child = fork();
  if (child < 0) {
    std::perror("fork");
    std::exit(1);
  }
  if (child == 0) {
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(command.output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || chdir(directory.c_str()) != 0) _exit(126);
    dup2(in, STDIN_FILENO);
    dup2(out, STDOUT_FILENO);
    close(in);
    close(out);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) != child) {
    std::perror("wait4");
    std::exit(1);
  }
  clock_gettime(CLOCK_MONOTONIC, &end);
  const double seconds = static_cast<double>(end.tv_sec - start.tv_sec) +
                         static_cast<double>(end.tv_nsec - start.tv_nsec) * 1e-9;
  const auto cpu = [](const timeval& time) {
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) * 1e-6;
  };
  return {seconds, cpu(usage.ru_utime) + cpu(usage.ru_stime), usage.ru_maxrss,
          WIFEXITED(status) ? WEXITSTATUS(status) : 128};
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The value below which `share` of `values` lie, the nearest one of them.
double Quantile(std::vector<double> values, double share) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const auto at = static_cast<size_t>(share * static_cast<double>(values.size() - 1) + 0.5);
  return values[at];
}

std::string Absolute(const char* path) {
  char resolved[4096];
  if (realpath(path, resolved) == nullptr) {
    std::perror(path);
    std::exit(1);
  }
  return resolved;
}

}  // namespace

int main(int argc, char** argv) {
  int fixed = argc;
  for (int i = 6; i < argc; ++i) {
    if (std::strcmp(argv[i], "--") == 0) {
      fixed = i;
      break;
    }
  }
  if (fixed != 6 && !(fixed == 7 && std::strcmp(argv[6], "with-write-floor") == 0)) {
    std::fprintf(stderr,
                 "usage: %s ZAVTOK FLOOR DIRECTORY RUNS LABEL [with-write-floor] "
                 "[-- ZAVTOK_OPTION...]\n",
                 argv[0]);
    return 2;
  }
  const std::string zavtok = Absolute(argv[1]);
  const std::string floor = Absolute(argv[2]);
  const std::string directory = Absolute(argv[3]);
  const int runs = std::max(1, std::atoi(argv[4]));
  const std::string label = argv[5];
  const bool with_write_floor = fixed == 7;
  std::vector<std::string> zavtok_command = {zavtok};
  for (int i = fixed + 1; i < argc; ++i) zavtok_command.push_back(argv[i]);
  const std::string report = directory + "/report.txt";
  const std::string kept = directory + "/report.kept";
  const long long bytes = FileSize(directory + "/QUARVEL.TXT");
  if (bytes < 0) {
    std::perror("QUARVEL.TXT");
    return 1;
  }

  std::vector<Command> commands = {
      {"zavtok", zavtok_command, report, "", {}, {}},
      {"wc -l", {"wc", "-l", "QUARVEL.TXT"}, "/dev/null", "", {}, {}},
      {"read() floor", {floor, "QUARVEL.TXT"}, "/dev/null", "", {}, {}},
  };
  if (with_write_floor) {
    commands.push_back({"read+write floor",
                        {floor, "QUARVEL.TXT", kept, directory + "/floor-copy.txt"},
                        "/dev/null",
                        directory + "/floor-copy.txt",
                        {},
                        {}});
  }

  // Warm-up: the file into the page cache, the report to compare with and to copy, and a check
  // that every command works here.
  long peak_rss = 0;
  for (size_t round = 0; round <= static_cast<size_t>(runs); ++round) {
    for (size_t c = 0; c < commands.size(); ++c) {
      Command& command = commands[c];
      const Sample s = RunOnce(directory, command);
      if (s.status != 0) {
        std::fprintf(stderr, "%s: %s ended with status %d\n", label.c_str(), command.title,
                     s.status);
        return 1;
      }
      if (c == 0 && round == 0 && rename(report.c_str(), kept.c_str()) != 0) {
        std::perror(kept.c_str());
        return 1;
      }
      if (c == 0 && round > 0 && FileSize(report) != FileSize(kept)) {
        std::fprintf(stderr, "%s: the report of run %zu differs in size from the first\n",
                     label.c_str(), round);
        return 1;
      }
      if (round == 0) continue;
      command.seconds.push_back(s.seconds);
      command.cpu_seconds.push_back(s.cpu_seconds);
      if (c == 0) peak_rss = std::max(peak_rss, s.peak_rss_kib);
    }
  }

  const double megabytes = static_cast<double>(bytes) / 1e6;
  const long long report_bytes = FileSize(kept);
  const double zavtok_s = Median(commands[0].seconds);
  std::printf("%s: %.1f MB, report %lld bytes; medians of %d interleaved runs\n", label.c_str(),
              megabytes, report_bytes, runs);
  for (const Command& command : commands) {
    const double s = Median(command.seconds);
    std::printf("  %-17s %10.3f ms  %7.0f MB/s", command.title, s * 1e3, megabytes / s);
    if (&command == &commands[0]) {
      std::printf("  peak RSS %ld KiB\n", peak_rss);
    } else {
      std::printf("  zavtok %5.2fx this\n", zavtok_s / s);
    }
  }
  // The ratio to `wc -l` round by round: what the machine's moods do to it.
  std::vector<double> ratios;
  for (size_t round = 0; round < commands[0].seconds.size(); ++round) {
    ratios.push_back(commands[0].seconds[round] / commands[1].seconds[round]);
  }
  const double zavtok_cpu = Median(commands[0].cpu_seconds);
  const double wc_cpu = Median(commands[1].cpu_seconds);
  std::printf(
      "  ratio to wc -l over the %zu rounds: %.2f to %.2f, 80%% of them %.2f to %.2f;"
      " processor time %.3f ms, %.2fx wc -l's\n",
      ratios.size(), Quantile(ratios, 0), Quantile(ratios, 1), Quantile(ratios, 0.1),
      Quantile(ratios, 0.9), zavtok_cpu * 1e3, wc_cpu > 0 ? zavtok_cpu / wc_cpu : 0.0);
  std::printf("RESULT %s %lld %.6f %.6f %.6f %.6f %ld %lld\n", label.c_str(), bytes, zavtok_s,
              Median(commands[1].seconds), Median(commands[2].seconds),
              with_write_floor ? Median(commands[3].seconds) : 0.0, peak_rss, report_bytes);
  std::printf("SPREAD %s %zu %.4f %.4f %.4f %.4f %.4f %.6f %.6f\n", label.c_str(), ratios.size(),
              Quantile(ratios, 0), Quantile(ratios, 0.1), Median(ratios), Quantile(ratios, 0.9),
              Quantile(ratios, 1), zavtok_cpu, wc_cpu);
  return 0;
}
