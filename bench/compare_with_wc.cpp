// Times zavtok against `wc -l` on the same QUARVEL.TXT: one warm-up run of each, then RUNS runs
// of each, alternating, so that both see the same page cache and the same machine load. Prints
// the median wall time of each, their ratio, the throughput and zavtok's peak resident memory.
//
//   zavtok_compare ZAVTOK DIRECTORY [RUNS] [LABEL]
//
// zavtok runs in DIRECTORY, as a user runs it, with standard input from /dev/null and its report
// redirected to DIRECTORY/report.txt; wc reads DIRECTORY/QUARVEL.TXT and writes to /dev/null.
// The last line is for scripts: RESULT LABEL BYTES ZAVTOK_S WC_S PEAK_RSS_KIB REPORT_BYTES.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Sample {
  double seconds;
  long peak_rss_kib;
  int status;
};

// Runs `argv` in `directory` with the given standard output and waits for it. The resident
// memory is the child's own (wait4), not the largest of all children so far.
Sample RunOnce(const char* directory, const char* output, char* const argv[]) {
  // A report left by the last run is removed before the clock starts: truncating it would put
  // the freeing of its pages into the time of this run.
  struct stat old_report {};
  if (stat(output, &old_report) == 0 && S_ISREG(old_report.st_mode)) unlink(output);
  timespec start{}, end{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  const pid_t child = fork();
  if (child < 0) {
    std::perror("fork");
    std::exit(1);
  }
  if (child == 0) {
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(output, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || chdir(directory) != 0) _exit(126);
    dup2(in, STDIN_FILENO);
    dup2(out, STDOUT_FILENO);
    close(in);
    close(out);
    execvp(argv[0], argv);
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
  return {seconds, usage.ru_maxrss, WIFEXITED(status) ? WEXITSTATUS(status) : 128};
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

long long FileSize(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 ? static_cast<long long>(status.st_size) : -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 5) {
    std::fprintf(stderr, "usage: %s ZAVTOK DIRECTORY [RUNS] [LABEL]\n", argv[0]);
    return 2;
  }
  char zavtok_path[4096];
  if (realpath(argv[1], zavtok_path) == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  const std::string directory = argv[2];
  const int runs = argc >= 4 ? std::max(1, std::atoi(argv[3])) : 7;
  const std::string label = argc >= 5 ? argv[4] : directory;
  const std::string database = directory + "/QUARVEL.TXT";
  const std::string report = directory + "/report.txt";
  const long long bytes = FileSize(database);
  if (bytes < 0) {
    std::perror(database.c_str());
    return 1;
  }

  char wc[] = "wc";
  char lines[] = "-l";
  char name[] = "QUARVEL.TXT";
  char* const zavtok_argv[] = {zavtok_path, nullptr};
  char* const wc_argv[] = {wc, lines, name, nullptr};

  // Warm-up: the file into the page cache, and a check that both commands work here.
  if (const Sample s = RunOnce(directory.c_str(), report.c_str(), zavtok_argv); s.status != 0) {
    std::fprintf(stderr, "zavtok ended with status %d\n", s.status);
    return 1;
  }
  if (const Sample s = RunOnce(directory.c_str(), "/dev/null", wc_argv); s.status != 0) {
    std::fprintf(stderr, "wc ended with status %d\n", s.status);
    return 1;
  }

  std::vector<double> zavtok_times, wc_times;
  long peak_rss = 0;
  for (int i = 0; i < runs; ++i) {
    const Sample z = RunOnce(directory.c_str(), report.c_str(), zavtok_argv);
    const Sample w = RunOnce(directory.c_str(), "/dev/null", wc_argv);
    if (z.status != 0 || w.status != 0) {
      std::fprintf(stderr, "a run failed: zavtok %d, wc %d\n", z.status, w.status);
      return 1;
    }
    zavtok_times.push_back(z.seconds);
    wc_times.push_back(w.seconds);
    peak_rss = std::max(peak_rss, z.peak_rss_kib);
  }

  const double zavtok_s = Median(zavtok_times);
  const double wc_s = Median(wc_times);
  const double megabytes = static_cast<double>(bytes) / 1e6;
  const long long report_bytes = FileSize(report);
  std::printf(
      "%-12s %9.1f MB  zavtok %8.4f s  wc -l %8.4f s  ratio %5.2f  %7.0f MB/s  "
      "(wc %6.0f MB/s)  peak RSS %5ld KiB  report %lld bytes\n",
      label.c_str(), megabytes, zavtok_s, wc_s, zavtok_s / wc_s, megabytes / zavtok_s,
      megabytes / wc_s, peak_rss, report_bytes);
  std::printf("RESULT %s %lld %.6f %.6f %ld %lld\n", label.c_str(), bytes, zavtok_s, wc_s, peak_rss,
              report_bytes);
  return 0;
}
