// An in-memory Platform for tests and the fuzzer: files are strings, read through the MemoryFile
// that the program's own BufferPlatform reads through, standard output and standard error are
// strings, and switches make any open, size query, read or write fail.
#ifndef ZAVTOK_TESTS_PLATFORM_MEMORY_PLATFORM_H_
#define ZAVTOK_TESTS_PLATFORM_MEMORY_PLATFORM_H_

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "platform/memory_file.h"
#include "platform/platform.h"

namespace zavtok {

class MemoryPlatform final : public Platform {
 public:
  // The files of the current directory, by name.
  std::map<std::string, std::string> files;
  // What standard input holds, when a run reads its database from there, and how far into it
  // standard input stands when the run opens it (a file the parent has read partway).
  std::string standard_input;
  size_t standard_input_offset = 0;
  // The name of the current directory.
  std::string current_directory = "/data";
  // The other entries of the current directory, such as a directory or a dangling link: opening
  // one fails with its error.
  std::map<std::string, int> other_entries;

  // Fault switches. A count says which call fails: 0 the first, 1 the second; -1 none.
  int open_error = 0;   // every open fails with this error
  int size_error = 0;   // every look at an open file (DescribeSource) fails with this error
  int close_error = 0;  // every close fails with this error
  int list_error = 0;   // listing the directory fails with this error, before any name
  int fail_read = -1;   // this read fails with read_error
  int read_error = EIO;
  size_t read_limit = SIZE_MAX;  // no read hands over more bytes than this
  int empty_read = -1;           // this read hands over no byte, though the file goes on
  int fail_write = -1;           // this write takes write_taken bytes, then fails with write_error
  int write_error = ENOSPC;
  size_t write_taken = 0;
  int terminate_after_read = -1;     // terminate is requested once this many reads are done
  int terminate_after_write = -1;    // likewise after this many writes
  int break_after_write = -1;        // the interrupt key is pressed once this many writes are done;
                                     // with the handles apart it ends the run as terminate does
  int break_again_after_write = -1;  // the key is pressed a second time once this many writes
                                     // are done, after the first press was taken
  bool break_shown_by_terminal = false;  // the terminal echoed the key as ^C itself

  // How the databases look: as pipes (no size; the bytes come only as they are read), or as
  // terminals (no size either, and what is read is what the user typed); regular files otherwise.
  bool sources_are_pipes = false;
  bool sources_are_terminals = false;

  // How standard input and output look.
  bool output_is_character_device = false;
  bool handles_differ = true;

  // Threads. Every StartThread fails with `thread_error` where it is not 0. A read of a thread
  // StartThread made waits, unless `reads_run_ahead`, until the run's own thread waits for it
  // (WaitWhile), one read for each wait, so that the reads come in the order and at the points
  // a run on one thread makes them; a read still waiting when the thread is joined is never made.
  int thread_error = 0;
  bool reads_run_ahead = false;

  // What the run did.
  std::string output;
  std::string errors;
  int reads = 0;
  int writes = 0;
  int open_handles = 0;
  int opens = 0;  // opens asked for, of files and of standard input, whether they failed or not
  int clears = 0;
  int discards = 0;
  bool hooks_installed = false;
  int threads_started = 0;
  // `reads` while a thread may be reading.
  int ReadsSoFar();

  int OpenForReading(const char* name, int* handle) override;
  int OpenStandardInput(int* handle) override;
  int Read(int handle, unsigned char* buffer, size_t capacity, size_t* count) override;
  int DescribeSource(int handle, SourceFacts* facts) override;
  int Close(int handle) override;
  int ListCurrentDirectory(NameVisitor& visitor) override;
  int CurrentDirectoryName(char* out, size_t capacity) override;
  // The error's symbolic name ("ENOENT"), or "error <n>" for a number it does not know: never
  // the C library's wording, which tests must not depend on.
  const char* ErrorText(int error) override;
  int WriteOutput(const unsigned char* data, size_t size, size_t* written) override;
  bool OutputIsCharacterDevice() override { return output_is_character_device; }
  void WriteErrorLine(std::string_view text) override;
  bool StandardHandlesDiffer() override { return handles_differ; }
  void ClearTerminal() override { ++clears; }
  void DiscardTypedInput() override { ++discards; }
  void InstallSignalHooks() override { hooks_installed = true; }
  bool TakeBreakPending() override;
  bool TerminalShowedBreak() override { return break_shown_by_terminal; }
  bool TerminateRequested() override;
  int StartThread(ThreadWork& work, ThreadId* thread) override;
  void JoinThread(ThreadId thread) override;
  int WaitWhile(const std::atomic<uint32_t>& word, uint32_t value) override;
  void Wake(std::atomic<uint32_t>& word) override;

 private:
  // What the run's thread and the thread StartThread made share, under `mutex`: the reads a
  // waiting run lets the thread make, and the thread's end. A copy of the platform starts with
  // a state of its own and no thread.
  struct Threads {
    std::mutex mutex;
    std::condition_variable changed;
    std::thread thread;
    std::thread::id run;
    bool running = false;
    std::atomic<bool> joining = false;
    std::atomic<int> reads_let = 0;
    // The threads waiting on `changed`, or about to.
    std::atomic<int> sleepers = 0;

    Threads() = default;
    Threads(const Threads&) {}
    Threads& operator=(const Threads&) { return *this; }
  };
  // Waits until `ready()`: a short spin, as a hand-over a block takes no longer on a machine with
  // a processor free for each thread, then on `changed`.
  template <typename Ready>
  void WaitUntil(Ready ready);
  // Wakes what waits on `changed`; call after changing what it waits for.
  void WakeSleepers();
  // Whether the caller is the thread StartThread made.
  bool OnMadeThread() const {
    return threads_.running && std::this_thread::get_id() != threads_.run;
  }
  // Read's work, under the lock of `threads_` when the thread may read.
  int ReadFile(unsigned char* buffer, size_t capacity, size_t* count);

  Threads threads_;
  MemoryFile open_file_;
  bool break_taken_ = false;
  bool second_break_taken_ = false;
  char error_text_[32] = "";
};

}  // namespace zavtok

#endif  // ZAVTOK_TESTS_PLATFORM_MEMORY_PLATFORM_H_
