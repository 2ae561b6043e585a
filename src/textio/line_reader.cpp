#include "textio/line_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace zavtok {

namespace {

constexpr unsigned char kCr = 13;
constexpr unsigned char kLf = 10;
constexpr unsigned char kCtrlZ = 26;

// The index of the first CR or Ctrl-Z in data[0, size), or size when there is none.
size_t FindLineStop(const unsigned char* data, size_t size) {
  size_t i = 0;
  while (i < size && data[i] != kCr && data[i] != kCtrlZ) ++i;
  return i;
}

}  // namespace

LineReader::LineReader(Platform& platform, RunState& state, size_t block_size)
    : platform_(platform),
      state_(state),
      block_(new unsigned char[block_size]),
      block_size_(block_size) {}

void LineReader::Open(const char* name) {
  name_ = name;
  position_ = 0;
  fill_ = 0;
  reading_ = true;
  if (int error = platform_.OpenForReading(name, &handle_); error != 0) {
    state_.SetPendingIoError(name_, error);
    reading_ = false;
  }
}

int64_t LineReader::QueryFileSize() {
  if (!reading_) {
    state_.SetPendingIoError(name_, EBADF);
    return 0;
  }
  int64_t size = 0;
  if (int error = platform_.FileSize(handle_, &size); error != 0) {
    state_.SetPendingIoError(name_, error);
    return 0;
  }
  return size;
}

void LineReader::Refill() {
  position_ = 0;
  fill_ = 0;
  // A request to terminate takes effect at the next read, which then sees the end of the data.
  if (platform_.TerminateRequested()) {
    state_.SetInterrupted();
    return;
  }
  size_t count = 0;
  if (int error = platform_.Read(handle_, block_.get(), block_size_, &count); error != 0) {
    state_.SetPendingIoError(name_, error);
    return;
  }
  fill_ = count;
}

bool LineReader::Available() {
  if (state_.Halted()) return false;
  if (!reading_) {
    state_.SetPendingIoError(name_, EBADF);
    return false;
  }
  if (position_ == fill_) Refill();
  return position_ < fill_;
}

bool LineReader::AtEnd() {
  return !Available() || block_[position_] == kCtrlZ;
}

void LineReader::ReadLine(LineText& line) {
  line.length = 0;

  // Copy up to the line end, a Ctrl-Z or the line limit, leaving the byte that stopped it.
  while (line.length < kLineLimit && Available()) {
    const unsigned char* data = block_.get() + position_;
    const size_t size = std::min(fill_ - position_, kLineLimit - line.length);
    const size_t taken = FindLineStop(data, size);
    std::memcpy(line.bytes + line.length, data, taken);
    line.length += taken;
    position_ += taken;
    if (taken < size) break;
  }

  // Skip what is left of the line up to and including its CR, and an LF right after that CR,
  // even when the LF opens the next block. A Ctrl-Z stays unconsumed: the text ends there.
  while (Available()) {
    const unsigned char* data = block_.get() + position_;
    const size_t size = fill_ - position_;
    const size_t skipped = FindLineStop(data, size);
    position_ += skipped;
    if (skipped == size) continue;
    if (data[skipped] == kCtrlZ) return;
    ++position_;
    if (Available() && block_[position_] == kLf) ++position_;
    return;
  }
}

void LineReader::Close() {
  if (!reading_) {
    state_.SetPendingIoError(name_, EBADF);
    return;
  }
  if (int error = platform_.Close(handle_); error != 0) state_.SetPendingIoError(name_, error);
  reading_ = false;
  handle_ = -1;
}

}  // namespace zavtok
