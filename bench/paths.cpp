// Times, on one database held in memory, the whole run the fast way and the plain way, and each
// window scan kernel alone over the database's bytes block by block, so that the gain of every
// trick can be measured again. The run reads the database from memory and its report is dropped:
// what is timed is ZAVTOK's own work, without the system's reads and writes. After one warm-up
// run of each, every round runs each once, in turn; the medians of the rounds are printed, the
// runs as ratios to the fast run and the kernels as ratios to the bytewise scan. The two runs'
// reports and statuses must be equal, or the driver fails.
//
//   zavtok_paths DATABASE [ROUNDS]      (default 11 rounds)
//
// Built with the other benchmark tools (bench/run.sh builds them into build/bench):
//   cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZAVTOK_BENCH=ON
//   cmake --build build/bench
//   build/bench/bench/zavtok_generate /dev/shm/QUARVEL.TXT 100000000 0
//   build/bench/bench/zavtok_paths /dev/shm/QUARVEL.TXT
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "checker/checker.h"
#include "platform/platform.h"
#include "textio/byte_scan.h"
#include "textio/line_reader.h"

namespace zavtok {
namespace {

// The database served from memory, the report dropped (or kept once, to compare the paths).
class MemoryDatabase final : public Platform {
 public:
  explicit MemoryDatabase(const std::string& bytes) : bytes_(bytes) {}

  // What the next run writes is kept, for comparison.
  void KeepReport(bool keep) {
    keep_ = keep;
    report_.clear();
  }
  const std::string& report() const { return report_; }

  int OpenForReading(const char* name, int* handle) override {
    if (std::strcmp(name, kDatabaseName) != 0) return ENOENT;
    position_ = 0;
    *handle = 3;
    return 0;
  }
  int Read(int, unsigned char* buffer, size_t capacity, size_t* count) override {
    *count = std::min(capacity, bytes_.size() - position_);
    std::memcpy(buffer, bytes_.data() + position_, *count);
    position_ += *count;
    return 0;
  }
  int DescribeSource(int, SourceFacts* facts) override {
    *facts = SourceFacts();
    facts->size = static_cast<int64_t>(bytes_.size());
    return 0;
  }
  int OpenStandardInput(int*) override { return EBADF; }
  int Close(int) override { return 0; }
  int CurrentDirectoryName(char* out, size_t capacity) override {
    if (capacity < 2) return ERANGE;
    std::strcpy(out, "/");
    return 0;
  }
  int ListCurrentDirectory(NameVisitor& visitor) override {
    visitor.Visit(kDatabaseName);
    return 0;
  }
  const char* ErrorText(int error) override { return std::strerror(error); }
  int WriteOutput(const unsigned char* data, size_t size, size_t* written) override {
    if (keep_) report_.append(reinterpret_cast<const char*>(data), size);
    *written = size;
    return 0;
  }
  bool OutputIsCharacterDevice() override { return false; }
  void WriteErrorLine(std::string_view text) override {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
  }
  bool StandardHandlesDiffer() override { return true; }
  void ClearTerminal() override {}
  void DiscardTypedInput() override {}
  void InstallSignalHooks() override {}
  bool TakeBreakPending() override { return false; }
  bool TerminalShowedBreak() override { return false; }
  bool TerminateRequested() override { return false; }
  // One thread: what is timed is the check, not a hand-over between threads.
  int StartThread(ThreadWork&, ThreadId*) override { return EAGAIN; }
  void JoinThread(ThreadId) override {}
  int WaitWhile(const std::atomic<uint32_t>&, uint32_t) override { return 0; }
  void Wake(std::atomic<uint32_t>&) override {}

 private:
  const std::string& bytes_;
  size_t position_ = 0;
  bool keep_ = false;
  std::string report_;
};

double Now() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// One thing timed: a run of the checker or a kernel over the whole database.
struct Timed {
  Timed(std::string title, CodePath path, WindowsScan scan = nullptr)
      : title(std::move(title)), path(path), scan(scan) {}

  std::string title;
  CodePath path;
  WindowsScan scan;  // a kernel, or nullptr for a run
  std::vector<double> seconds;
  // What the kernel noticed in the last pass: the blocks with a Ctrl-Z or a stray LF.
  int noticed = 0;
  int status = 0;
  std::string report;
};

// The database's bytes block by block, as the reader hands them to its scan, the CR bits into
// `cr_bits`. Answers what was noticed, so that the scan cannot be optimised away.
int ScanAll(const std::string& bytes, WindowsScan scan, std::vector<uint64_t>& cr_bits) {
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t windows_per_block = kReadBlockSize / kScanWindow;
  int noticed = 0;
  for (size_t start = 0; start + kScanWindow <= bytes.size(); start += kReadBlockSize) {
    const size_t windows = std::min(windows_per_block, (bytes.size() - start) / kScanWindow);
    const WindowsSeen seen = scan(data + start, windows, cr_bits.data());
    noticed += seen.ctrl_z + seen.stray_lf;
  }
  return noticed;
}

void RunOnce(MemoryDatabase& database, const std::string& bytes, std::vector<uint64_t>& cr_bits,
             Timed& timed, bool keep) {
  if (timed.scan != nullptr) {
    const double start = Now();
    timed.noticed = ScanAll(bytes, timed.scan, cr_bits);
    timed.seconds.push_back(Now() - start);
    return;
  }
  database.KeepReport(keep);
  const double start = Now();
  const int status = CheckDatabases(database, RunOptions{}, {}, {BufferSizes{}, timed.path});
  const double elapsed = Now() - start;
  if (keep) {
    timed.status = status;
    timed.report = database.report();
  } else {
    timed.seconds.push_back(elapsed);
  }
}

}  // namespace
}  // namespace zavtok

int main(int argc, char** argv) {
  using namespace zavtok;
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: zavtok_paths DATABASE [ROUNDS]\n");
    return 2;
  }
  const int rounds = argc == 3 ? std::atoi(argv[2]) : 11;
  if (rounds < 1) {
    std::fprintf(stderr, "zavtok_paths: ROUNDS must be at least 1\n");
    return 2;
  }
  std::string bytes;
  if (FILE* file = std::fopen(argv[1], "rb"); file != nullptr) {
    char buffer[1 << 16];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) bytes.append(buffer, n);
    std::fclose(file);
  } else {
    std::fprintf(stderr, "zavtok_paths: %s: %s\n", argv[1], std::strerror(errno));
    return 1;
  }

  std::vector<Timed> timed;
  timed.push_back({"run, the fast path", CodePath::Fast});
  timed.push_back({"run, the plain path", CodePath::Plain});
  // Each kernel this processor runs, by its name; those it does not are said so.
  for (const ScanKernel& kernel : ScanKernels()) {
    if (const char* why = kernel.why_not_here()) {
      std::printf("the %s kernel is not timed: %s\n", kernel.name, why);
    } else {
      timed.push_back(
          {std::string("scan, the ") + kernel.name + " kernel", CodePath::Fast, kernel.scan});
    }
  }
  timed.push_back({"scan the run takes", CodePath::Fast, ScanWindows});

  MemoryDatabase database(bytes);
  std::vector<uint64_t> cr_bits(kReadBlockSize / kScanWindow + 1);
  // The warm-up run of each keeps the runs' reports.
  for (Timed& t : timed) RunOnce(database, bytes, cr_bits, t, true);
  if (timed[0].status != timed[1].status || timed[0].report != timed[1].report) {
    std::fprintf(stderr, "zavtok_paths: the fast and the plain path disagree on %s\n", argv[1]);
    return 1;
  }
  for (Timed& t : timed) t.seconds.clear();
  for (int round = 0; round < rounds; ++round) {
    for (Timed& t : timed) RunOnce(database, bytes, cr_bits, t, false);
  }

  std::printf("database: %s, %zu bytes, report %zu bytes; %d rounds, medians\n", argv[1],
              bytes.size(), timed[0].report.size(), rounds);
  const double fast = Median(timed[0].seconds);
  const Timed& bytewise_scan = timed[2];  // the first kernel of the list, the rule
  const double bytewise = Median(bytewise_scan.seconds);
  for (const Timed& t : timed) {
    const double median = Median(t.seconds);
    std::printf("%-28s %9.4f s %8.1f MB/s", t.title.c_str(), median,
                static_cast<double>(bytes.size()) / median * 1e-6);
    if (t.scan == nullptr) {
      std::printf("   %5.2fx the fast path\n", median / fast);
    } else {
      std::printf("   %5.2fx the bytewise scan, %4.1f%% of the fast path\n", median / bytewise,
                  100 * median / fast);
      if (t.noticed != bytewise_scan.noticed) {
        std::fprintf(stderr, "zavtok_paths: %s and the bytewise scan disagree\n", t.title.c_str());
        return 1;
      }
    }
  }
  return 0;
}
