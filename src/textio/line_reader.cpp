#include "textio/line_reader.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>

namespace zavtok {

namespace {

constexpr unsigned char kCr = 13;
constexpr unsigned char kLf = 10;
constexpr unsigned char kCtrlZ = 26;

// The index of the first CR in data[0, size), or size when there is none. The block never holds a
// Ctrl-Z: Refill cuts it off there.
size_t FindCr(const unsigned char* data, size_t size) {
  const void* cr = std::memchr(data, kCr, size);
  return cr == nullptr ? size : static_cast<size_t>(static_cast<const unsigned char*>(cr) - data);
}

// The tail of CopyToCr: what is left of data[0, size) after its whole windows.
size_t CopyToCrBytewise(const unsigned char* data, size_t size, char* out) {
  const size_t taken = FindCr(data, size);
  std::memcpy(out, data, taken);
  return taken;
}

#if defined(__SSE2__)
constexpr size_t kWindow = 64;

// Copies data[0, 64) to `out` and answers where its CRs stand, one bit per byte.
uint64_t CopyWindow(const unsigned char* data, char* out) {
  const __m128i cr = _mm_set1_epi8(static_cast<char>(kCr));
  const auto quarter = [&](size_t offset) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + offset));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + offset), bytes);
    return static_cast<uint64_t>(
               static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, cr))))
           << offset;
  };
  return quarter(0) | quarter(16) | quarter(32) | quarter(48);
}
#endif

// Copies data[0, size) to `out` up to the first CR and answers the CR's index, or size when there
// is none. Bytes after the CR may be copied too, never more than `size` in all: `out` must have
// room for `size` bytes.
inline size_t CopyToCr(const unsigned char* data, size_t size, char* out) {
  size_t i = 0;
#if defined(__SSE2__)
  // A window of 64 bytes holds nearly every line of a database whole, so the loop is rarely
  // taken twice and its branch is nearly always guessed right.
  for (; i + kWindow <= size; i += kWindow) {
    if (const uint64_t found = CopyWindow(data + i, out + i); found != 0) {
      return i + static_cast<size_t>(std::countr_zero(found));
    }
  }
#endif
  return i + CopyToCrBytewise(data + i, size - i, out + i);
}

// The LF bytes of data[0, size) that do not directly follow a CR; `after_cr` tells whether the
// byte before data[0] was one.
int64_t CountStrayLfsBytewise(const unsigned char* data, size_t size, bool after_cr) {
  int64_t count = 0;
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == kLf && !after_cr) ++count;
    after_cr = data[i] == kCr;
  }
  return count;
}

int64_t CountStrayLfs(const unsigned char* data, size_t size, bool after_cr) {
  int64_t count = 0;
  size_t i = 0;
#if defined(__SSE2__)
  // 16 bytes at a time: an LF is stray unless the byte before it, loaded one byte earlier, is a
  // CR. A clean database has none, so the windows of 64 bytes are tested once each and counted
  // only when one holds a stray LF.
  if (size > kWindow) {
    const __m128i cr = _mm_set1_epi8(static_cast<char>(kCr));
    const __m128i lf = _mm_set1_epi8(static_cast<char>(kLf));
    const auto stray = [&](size_t at) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
      const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at - 1));
      return _mm_andnot_si128(_mm_cmpeq_epi8(before, cr), _mm_cmpeq_epi8(bytes, lf));
    };
    // The first byte has no byte before it in the block.
    count += CountStrayLfsBytewise(data, 1, after_cr);
    for (i = 1; i + kWindow <= size; i += kWindow) {
      const __m128i any = _mm_or_si128(_mm_or_si128(stray(i), stray(i + 16)),
                                       _mm_or_si128(stray(i + 32), stray(i + 48)));
      if (_mm_movemask_epi8(any) != 0) [[unlikely]] {
        count += CountStrayLfsBytewise(data + i, kWindow, data[i - 1] == kCr);
      }
    }
    after_cr = data[i - 1] == kCr;
  }
#endif
  return count + CountStrayLfsBytewise(data + i, size - i, after_cr);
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
  text_ended_ = false;
  line_number_ = 0;
  notes_ = TextNotes();
  text_bytes_ = 0;
  bom_so_far_ = true;
  after_cr_ = false;
  reading_ = true;
  int error = platform_.OpenForReading(name, &handle_);
  const char* detail = "";
  if (error == ENOENT) {
    if (const char* found = lookup_.Find(platform_, name); found != nullptr) {
      name_ = found;
      error = platform_.OpenForReading(name_, &handle_);
    } else {
      detail = lookup_.note();
    }
  }
  if (error != 0) {
    state_.SetPendingIoError(name_, error, detail);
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
  // A Ctrl-Z ends the text: the block ends before it, and nothing after it is ever read.
  if (const void* ctrl_z = std::memchr(block_.get(), kCtrlZ, count); ctrl_z != nullptr) {
    count = static_cast<size_t>(static_cast<const unsigned char*>(ctrl_z) - block_.get());
    text_ended_ = true;
  }
  fill_ = count;
  CountNotes(block_.get(), count);
}

void LineReader::CountNotes(const unsigned char* data, size_t size) {
  if (size == 0) return;
  static constexpr unsigned char kByteOrderMark[] = {0xEF, 0xBB, 0xBF};
  for (size_t i = 0; i < size && text_bytes_ + static_cast<int64_t>(i) < 3; ++i) {
    bom_so_far_ = bom_so_far_ && data[i] == kByteOrderMark[text_bytes_ + static_cast<int64_t>(i)];
  }
  text_bytes_ += static_cast<int64_t>(size);
  notes_.byte_order_mark = bom_so_far_ && text_bytes_ >= 3;
  notes_.stray_line_feeds += CountStrayLfs(data, size, after_cr_);
  after_cr_ = data[size - 1] == kCr;
}

void LineReader::NoteLongLine() {
  if (notes_.long_lines++ == 0) notes_.first_long_line = line_number_;
}

bool LineReader::Available() {
  if (state_.Halted()) return false;
  if (!reading_) {
    state_.SetPendingIoError(name_, EBADF);
    return false;
  }
  if (position_ == fill_ && !text_ended_) Refill();
  return position_ < fill_;
}

void LineReader::ReadLine(LineText& line) {
#if defined(__SSE2__)
  // Nearly every line ends within the next 64 bytes, and the byte after its CR is in the block
  // too: one window copied and tested, no loop.
  if (fill_ - position_ > kWindow && !state_.Halted()) {
    if (const uint64_t found = CopyWindow(block_.get() + position_, line.bytes); found != 0) {
      const size_t taken = static_cast<size_t>(std::countr_zero(found));
      line.length = taken;
      ++line_number_;
      position_ += taken + 1;
      position_ += block_[position_] == kLf ? 1 : 0;
      return;
    }
  }
#endif
  line.length = 0;
  if (!Available()) return;
  ++line_number_;

  // Copy up to the line end, the end of the text or the line limit, leaving the byte that
  // stopped it.
  while (line.length < kLineLimit && Available()) {
    const unsigned char* data = block_.get() + position_;
    const size_t room = std::min(fill_ - position_, kLineLimit - line.length);
    const size_t taken = CopyToCr(data, room, line.bytes + line.length);
    line.length += taken;
    position_ += taken;
    if (taken < room) break;
  }

  // Skip what is left of the line up to and including its CR. The end of the text (a Ctrl-Z)
  // stops the skip like the end of the data. A line that has bytes to skip was longer than the
  // limit.
  bool cut = false;
  bool at_cr = false;
  while (!at_cr && Available()) {
    const unsigned char* data = block_.get() + position_;
    const size_t skipped = FindCr(data, fill_ - position_);
    position_ += skipped;
    cut = cut || skipped > 0;
    if (position_ == fill_) continue;
    ++position_;
    at_cr = true;
  }
  if (cut) NoteLongLine();
  if (at_cr) SkipLfAfterCr();
}

void LineReader::SkipLfAfterCr() {
  // The LF of a CR LF may open the next block.
  if (Available() && block_[position_] == kLf) ++position_;
}

void LineReader::Close() {
  if (!reading_) {
    state_.SetPendingIoError(name_, EBADF);
    return;
  }
  if (int error = platform_.Close(handle_); error != 0) state_.SetPendingIoError(name_, error);
  reading_ = false;
  handle_ = -1;
  position_ = 0;
  fill_ = 0;
}

}  // namespace zavtok
