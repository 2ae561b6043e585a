/*
 * Hands blocks from a reading thread to the checking one through two counters, with no lock. The
 * thread fills slot block % kBlocks, then raises filled_, for which Take waits; Release raises
 * released_, for which the thread waits before it reuses a slot. Reserve comes before Start, and
 * Stop before another Start, which sets the counters back to 0.
 */
#include "textio/read_ahead.h"

#include <cstdlib>

namespace zavtok {

int64_t ReadAheadFromText(const char* text) {
  if (text == nullptr || *text == '\0') return kReadAheadFrom;
  int64_t size = 0;
  int digits = 0;
  for (const char* at = text; *at != '\0'; ++at) {
    // Eighteen digits stay below 10^18, so size cannot overflow an int64_t.
    if (*at < '0' || *at > '9' || ++digits > 18) return kReadAheadFrom;
    size = size * 10 + (*at - '0');
  }
  return size;
}

int64_t RunReadAheadFrom() {
  // Asked once per process, as the scan kernel is: a knob of the tests, read here rather than
  // through the platform since reading it calls no system.
  static const int64_t size = ReadAheadFromText(std::getenv("ZAVTOK_READ_AHEAD_FROM"));
  return size;
}

bool ReadAhead::Reserve(size_t block_size, size_t room, size_t capacity, WordSource words) {
  for (Slot& slot : slots_) {
    slot.words.reset(words((capacity + sizeof(uint64_t) - 1) / sizeof(uint64_t)));
    if (slot.words == nullptr) {
      for (Slot& each : slots_) each.words.reset();
      return false;
    }
    slot.data = reinterpret_cast<unsigned char*>(slot.words.get()) + room;
  }
  block_size_ = block_size;
  return true;
}

bool ReadAhead::Start(int handle) {
  handle_ = handle;
  filled_ = 0;
  released_ = 0;
  taken_ = 0;
  started_ = platform_.StartThread(*this, &thread_) == 0;
  return started_;
}

void ReadAhead::Run() {
  for (uint32_t block = 0;; ++block) {
    // A block to read into: one the check has released, or none yet read into.
    for (;;) {
      const uint32_t released = released_.load();
      if ((released & kStopped) != 0) return;
      // With none released, blocks 0 to 2 pass; block 3 waits, as its slot still holds block 0.
      if (block - released < kBlocks) break;
      if (platform_.WaitWhile(released_, released) != 0) return;
    }
    Slot& slot = slots_[block % kBlocks];
    slot.count = 0;
    slot.error = platform_.Read(handle_, slot.data, block_size_, &slot.count);
    // Raised only once the slot is complete, and for a failed or empty read too, so that Take sees
    // the end.
    filled_.store(block + 1);
    platform_.Wake(filled_);
    if (slot.error != 0 || slot.count == 0) return;
  }
}

int ReadAhead::Take(Block* block) {
  while (filled_.load() == taken_) {
    if (const int error = platform_.WaitWhile(filled_, taken_); error != 0) return error;
  }
  const Slot& slot = slots_[taken_ % kBlocks];
  *block = {slot.data, slot.count, slot.error};
  ++taken_;
  return 0;
}

void ReadAhead::Release() {
  if (taken_ < 2) return;
  // The block taken last stays held: after three Takes this stores 2, which lets block 4 be read.
  released_.store(taken_ - 1);
  platform_.Wake(released_);
}

void ReadAhead::Stop() {
  if (!started_) return;
  released_.fetch_or(kStopped);
  platform_.Wake(released_);
  platform_.JoinThread(thread_);
  started_ = false;
}

}  // namespace zavtok
