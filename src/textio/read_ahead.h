// Reading ahead of the check: a thread of its own reads a large database's blocks into a ring of a
// few, in order, while the run's own thread checks the one it took last, so that the system's
// copy of each block overlaps the check of the one before. Owns the ring and the thread; the line
// reader decides which files it reads so and keeps everything else of the text.
#ifndef ZAVTOK_TEXTIO_READ_AHEAD_H_
#define ZAVTOK_TEXTIO_READ_AHEAD_H_

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/platform.h"
#include "textio/word_source.h"

namespace zavtok {

// The bytes of each read of a file read ahead. A block of 256 KiB is checked in some 70 us, which
// covers a hand-over: measured on a clean 1 GB database of the real shape, three of them kept
// the run within 1.04 to 1.08 times `wc -l` over five sets of runs, where blocks of 64 KiB, handed
// over four times as often, left the run anywhere from 0.97 to 2.7 times as the two threads came
// onto one processor or not. bench/run.sh gives the spread of that database round by round.
inline constexpr size_t kReadAheadBlockSize = 256 * 1024;

// The smallest regular FILE read ahead. Below it the thread and its ring cost more than the
// overlap brings: on the loaded machine of doc/DEVELOPMENT.md, databases of the real shape of
// 1.5, 4 and 16 MB took 9.0, 9.4 and 12.4 ms read ahead against 6.5, 7.7 and 11.1 ms on one
// thread, and 64 MB about as long either way (24 ms), with 1.5 times the processor time.
inline constexpr int64_t kReadAheadFrom = 32 * 1024 * 1024;

// The size from which a FILE is read ahead in this process: kReadAheadFrom, or the number of bytes
// the environment variable ZAVTOK_READ_AHEAD_FROM gives (ReadAheadFromText), read once, so that
// the tests, the fuzzer and the fault-injection sweep can make every FILE be read ahead ("0").
int64_t RunReadAheadFrom();

// The size `text` gives: decimal digits alone, at most 18 of them; kReadAheadFrom for no text or
// any other.
int64_t ReadAheadFromText(const char* text);

class ReadAhead final : private ThreadWork {
 public:
  // The blocks of the ring: the one the check holds and the two read after it. While the check
  // holds block k, nothing past block k + 2 has been read.
  static constexpr uint32_t kBlocks = 3;

  // A block as it was read: its bytes from `data`, `count` of them, and the error of the read
  // that brought it (0, or the error of a read that failed, with no byte).
  struct Block {
    unsigned char* data = nullptr;
    size_t count = 0;
    int error = 0;
  };

  explicit ReadAhead(Platform& platform) : platform_(platform) {}
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;
  // Stops the thread, if one is reading.
  ~ReadAhead() { Stop(); }

  // Takes the ring from `words`, once for the reader's life: kBlocks buffers of `capacity` bytes,
  // each read into `room` bytes after its start, `block_size` bytes a read. False, and nothing
  // taken, where the memory cannot be had.
  bool Reserve(size_t block_size, size_t room, size_t capacity, WordSource words);
  bool reserved() const { return slots_[0].words != nullptr; }

  // Begins to read `handle`, from where it stands, on a thread of its own. False, and nothing
  // begun, where no thread can be made. Call only after Reserve, and not while reading.
  bool Start(int handle);
  bool started() const { return started_; }

  // The next block, in order, once it has been read: waits for it. 0, or EINTR where a signal
  // ended the run meanwhile; nothing is taken then. The thread reads no block after one that
  // failed or ended the data (a count of 0).
  int Take(Block* block);

  // The blocks before the one Take answered last may be read into again: the caller has copied
  // what it keeps of them.
  void Release();

  // Makes the thread read no further block, and waits for it to end; the ring is then empty.
  void Stop();

 private:
  // The thread's work: the reads, one block after another, each into a block the check has
  // released, until one fails or ends the data, or the check stops it.
  void Run() override;

  // Set in released_ by Stop: the thread reads no further block.
  static constexpr uint32_t kStopped = uint32_t{1} << 31;

  struct Slot {
    std::unique_ptr<uint64_t[], FreeWords> words;
    unsigned char* data = nullptr;
    size_t count = 0;
    int error = 0;
  };

  Platform& platform_;
  Slot slots_[kBlocks];
  size_t block_size_ = 0;
  int handle_ = -1;
  ThreadId thread_ = 0;
  bool started_ = false;
  // The blocks the thread has read, and those the check has released (with kStopped); each
  // written by one thread only and waited on by the other.
  std::atomic<uint32_t> filled_ = 0;
  std::atomic<uint32_t> released_ = 0;
  // The blocks the check has taken.
  uint32_t taken_ = 0;
};

}  // namespace zavtok

#endif  // ZAVTOK_TEXTIO_READ_AHEAD_H_
