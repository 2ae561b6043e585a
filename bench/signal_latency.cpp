// Times how soon a request to terminate ends a run of zavtok on a large database: each round
// starts zavtok in DIRECTORY (its report to /dev/null), sends it SIGTERM, or SIGINT every other
// round (which ends a run not drawn on the screen as SIGTERM does), at a random moment of the
// first three quarters of its usual time, and takes the time from the kill(2) to the end of the
// process, which must end with status 255 (or 0, where the run had ended by itself).
//
//   zavtok_signal_latency ZAVTOK DIRECTORY ROUNDS
//
// The last line is for scripts:
//   LATENCY ROUNDS INTERRUPTED MEDIAN_MS P90_MS MAX_MS
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

double Now() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

pid_t Start(const char* zavtok, const char* directory) {
  const pid_t child = fork();
  if (child < 0) {
    std::perror("fork");
    std::exit(1);
  }
  if (child == 0) {
    const int in = open("/dev/null", O_RDONLY);
    const int out = open("/dev/null", O_WRONLY);
    if (in < 0 || out < 0 || chdir(directory) != 0) _exit(126);
    dup2(in, STDIN_FILENO);
    dup2(out, STDOUT_FILENO);
    execl(zavtok, zavtok, static_cast<char*>(nullptr));
    _exit(127);
  }
  return child;
}

int Wait(pid_t child) {
  int status = 0;
  if (waitpid(child, &status, 0) != child) {
    std::perror("waitpid");
    std::exit(1);
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

double Quantile(std::vector<double> values, double share) {
  std::sort(values.begin(), values.end());
  return values[static_cast<size_t>(share * static_cast<double>(values.size() - 1) + 0.5)];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s ZAVTOK DIRECTORY ROUNDS\n", argv[0]);
    return 2;
  }
  char zavtok[4096];
  if (realpath(argv[1], zavtok) == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  const char* directory = argv[2];
  const int rounds = std::max(1, std::atoi(argv[3]));
  // The usual time of a run, the median of three whole ones.
  std::vector<double> whole;
  for (int i = 0; i < 3; ++i) {
    const double start = Now();
    if (const int status = Wait(Start(zavtok, directory)); status != 0) {
      std::fprintf(stderr, "zavtok ended with status %d\n", status);
      return 1;
    }
    whole.push_back(Now() - start);
  }
  const double usual = Quantile(whole, 0.5);
  std::mt19937 random(31);
  std::uniform_real_distribution<double> moment(0.05 * usual, 0.75 * usual);
  std::vector<double> latencies;
  int interrupted = 0;
  for (int round = 0; round < rounds; ++round) {
    const pid_t child = Start(zavtok, directory);
    const timespec pause = {0, static_cast<long>(moment(random) * 1e9)};
    nanosleep(&pause, nullptr);
    const double sent = Now();
    kill(child, round % 2 == 0 ? SIGTERM : SIGINT);
    const int status = Wait(child);
    const double ended = Now();
    if (status == 255) {
      ++interrupted;
      latencies.push_back(ended - sent);
    } else if (status != 0) {
      std::fprintf(stderr, "zavtok ended with status %d after the signal\n", status);
      return 1;
    }
  }
  if (latencies.empty()) {
    std::fprintf(stderr, "no run was still going when the signal came\n");
    return 1;
  }
  std::printf(
      "SIGTERM in the first three quarters of a run of %.0f ms: %d of %d rounds ended"
      " with 255, %.2f ms after the signal (median), %.2f ms (90%%), %.2f ms at most\n",
      usual * 1e3, interrupted, rounds, Quantile(latencies, 0.5) * 1e3,
      Quantile(latencies, 0.9) * 1e3, Quantile(latencies, 1) * 1e3);
  std::printf("LATENCY %d %d %.3f %.3f %.3f\n", rounds, interrupted, Quantile(latencies, 0.5) * 1e3,
              Quantile(latencies, 0.9) * 1e3, Quantile(latencies, 1) * 1e3);
  return 0;
}
