#include "textio/line_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "textio/byte_scan.h"

namespace zavtok {

namespace {

constexpr unsigned char kCr = 13;
constexpr unsigned char kLf = 10;
constexpr unsigned char kCtrlZ = 26;

// The longest start of a line kept in front of the next block: a whole line and its CR.
constexpr size_t kLongestKept = kLineLimit + 1;

// The LF bytes of data[0, size) that do not directly follow a CR; `after_cr` tells whether the
// byte before data[0] was one.
int64_t CountStrayLfs(const unsigned char* data, size_t size, bool after_cr) {
  int64_t count = 0;
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == kLf && !after_cr) ++count;
    after_cr = data[i] == kCr;
  }
  return count;
}

size_t RoundUp(size_t size, size_t unit) {
  return (size + unit - 1) / unit * unit;
}

}  // namespace

LineReader::LineReader(Platform& platform, RunState& state, size_t block_size, ReaderPath path)
    : platform_(platform),
      state_(state),
      path_(path),
      block_size_(block_size),
      // The window scan reads whole windows, a line's readers kLineSlack bytes from its start.
      capacity_(RoundUp(kLongestKept + block_size, kScanWindow) + kScanWindow + kLineSlack),
      // Zeroed, so that the slack past the data never holds an undefined byte.
      block_(new unsigned char[capacity_]()),
      // One word more than the block has: NextCr looks at two words at once.
      cr_bits_(new uint64_t[capacity_ / 64 + 2]()) {
  cr_bits_[0] = 1;
}

void LineReader::Open(const char* name, Source source) {
  name_ = name;
  position_ = 0;
  fill_ = 0;
  cr_bits_[0] = 1;
  text_ended_ = false;
  line_number_ = 0;
  notes_ = TextNotes();
  text_bytes_ = 0;
  bom_so_far_ = true;
  after_cr_ = false;
  reading_ = true;
  int error = source == Source::kStandardInput ? platform_.OpenStandardInput(&handle_)
                                               : platform_.OpenForReading(name, &handle_);
  std::string_view detail;
  if (error == ENOENT && source == Source::kLookedUp) {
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

bool LineReader::ReadMore(size_t keep_from, size_t keep) {
  std::memmove(block_.get(), block_.get() + keep_from, keep);
  position_ = 0;
  fill_ = keep;
  // A request to terminate takes effect at the next read, which then sees the end of the data.
  size_t count = 0;
  if (platform_.TerminateRequested()) {
    state_.SetInterrupted();
  } else if (int error = platform_.Read(handle_, block_.get() + keep, block_size_, &count);
             error != 0) {
    state_.SetPendingIoError(name_, error);
    count = 0;
  }
  fill_ = keep + count;
  if (path_ == ReaderPath::kFast) {
    ScanBlock(keep);
  } else {
    ScanBlockBytewise(keep);
  }
  return fill_ > keep;
}

void LineReader::ScanBlock(size_t fresh) {
  // Every window whose bytes all lie in the block in one pass; the CR bits are kept, Ctrl-Z and
  // stray LF bytes only noticed, as a clean database has none. An LF counts as stray here unless
  // the byte before it in the block is a CR; the count below settles it.
  const size_t whole = fill_ / kScanWindow;
  const WindowsSeen seen = ScanWindows(block_.get(), whole, cr_bits_.get());
  // The window that holds the block's end, its bits past the end cleared, and the mark at fill_.
  const uint64_t inside = (uint64_t{1} << (fill_ % kScanWindow)) - 1;
  const WindowBits bits = ScanWindow(block_.get() + whole * kScanWindow);
  const uint64_t cr_before = whole > 0 ? cr_bits_[whole - 1] >> 63 : 0;
  cr_bits_[whole] = (bits.cr & inside) | (inside + 1);
  const bool ctrl_z = seen.ctrl_z || (bits.ctrl_z & inside) != 0;
  const bool stray = seen.stray_lf || (bits.lf & inside & ~((bits.cr << 1) | cr_before)) != 0;

  if (ctrl_z) [[unlikely]] {
    // A Ctrl-Z ends the text: the block ends before it, and nothing after it is ever read.
    if (const void* at = std::memchr(block_.get() + fresh, kCtrlZ, fill_ - fresh); at != nullptr) {
      fill_ = static_cast<size_t>(static_cast<const unsigned char*>(at) - block_.get());
      text_ended_ = true;
      const size_t word = fill_ / 64;
      cr_bits_[word] =
          (cr_bits_[word] & ((uint64_t{1} << (fill_ % 64)) - 1)) | (uint64_t{1} << (fill_ % 64));
    }
  }
  CountByteOrderMark(fresh);
  if (stray) [[unlikely]] {
    notes_.stray_line_feeds += CountStrayLfs(block_.get() + fresh, fill_ - fresh, after_cr_);
  }
  if (fill_ > fresh) after_cr_ = block_[fill_ - 1] == kCr;
}

void LineReader::ScanBlockBytewise(size_t fresh) {
  for (size_t i = fresh; i < fill_; ++i) {
    if (block_[i] == kCtrlZ) {
      fill_ = i;
      text_ended_ = true;
    }
  }
  CountByteOrderMark(fresh);
  notes_.stray_line_feeds += CountStrayLfs(block_.get() + fresh, fill_ - fresh, after_cr_);
  if (fill_ > fresh) after_cr_ = block_[fill_ - 1] == kCr;
}

void LineReader::CountByteOrderMark(size_t fresh) {
  static constexpr unsigned char kByteOrderMark[] = {0xEF, 0xBB, 0xBF};
  for (size_t i = fresh; i < fill_ && text_bytes_ < 3; ++i) {
    bom_so_far_ = bom_so_far_ && block_[i] == kByteOrderMark[text_bytes_];
    ++text_bytes_;
  }
  notes_.byte_order_mark = bom_so_far_ && text_bytes_ >= 3;
}

bool LineReader::Available() {
  if (state_.Halted()) return false;
  if (!reading_) {
    state_.SetPendingIoError(name_, EBADF);
    return false;
  }
  if (position_ == fill_ && !text_ended_) ReadMore(position_, 0);
  return position_ < fill_;
}

void LineReader::NoteLongLine() {
  if (notes_.long_lines++ == 0) notes_.first_long_line = line_number_;
}

std::string_view LineReader::NextLineAtBlockEnd() {
  ++line_number_;
  // Whenever more is read, the bytes kept of the line move to the block's front: `start` is then 0.
  size_t start = position_;
  size_t cr = NextCr(start);
  // More blocks until the line's CR is in, or more bytes than the limit, or the data ends. A
  // failed read ends the data too: the line is then what came before the failure.
  while (cr == fill_ && fill_ - start <= kLineLimit && !text_ended_ && !state_.Halted()) {
    const bool more = ReadMore(start, fill_ - start);
    start = 0;
    cr = NextCr(start);
    if (!more) break;
  }
  const size_t length = std::min(cr - start, kLineLimit);
  if (cr - start > kLineLimit) {
    NoteLongLine();
    // The rest of a long line is passed over up to its CR; only its first bytes are kept.
    while (cr == fill_ && !text_ended_ && !state_.Halted()) {
      const bool more = ReadMore(start, length);
      start = 0;
      cr = NextCr(length);
      if (!more) break;
    }
  }
  position_ = cr;
  if (cr < fill_) {
    // Past the CR, and past an LF right after it, which may open the next block.
    position_ = cr + 1;
    if (position_ == fill_ && !text_ended_ && !state_.Halted()) {
      // The CR stays behind a line that is kept whole, so that an LF opening the next block
      // follows a CR in the block too and is not taken for a stray one.
      const size_t kept = cr == start + length ? length + 1 : length;
      ReadMore(start, kept);
      start = 0;
      position_ = kept;
    }
    if (position_ < fill_ && block_[position_] == kLf) ++position_;
  }
  return {reinterpret_cast<const char*>(block_.get()) + start, length};
}

void LineReader::ReadLine(LineText& line) {
  line.length = 0;
  if (!Available()) return;
  ++line_number_;
  // The line's bytes, up to its CR or the end of the data, at most the limit. Once the data has
  // ended, nothing more is asked of it for this line.
  bool more = true;
  while (line.length < kLineLimit && (more = Available()) && block_[position_] != kCr) {
    line.bytes[line.length++] = static_cast<char>(block_[position_++]);
  }
  // The rest of the line passed over up to its CR; a line with bytes left there was cut.
  bool cut = false;
  while (more && (more = Available()) && block_[position_] != kCr) {
    ++position_;
    cut = true;
  }
  if (cut) NoteLongLine();
  // At the CR: past it, and past an LF right after it, which may open the next block.
  if (more) {
    ++position_;
    if (Available() && block_[position_] == kLf) ++position_;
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
  position_ = 0;
  fill_ = 0;
  cr_bits_[0] = 1;
}

}  // namespace zavtok
