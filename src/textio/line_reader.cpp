#include "textio/line_reader.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "textio/byte_scan.h"

namespace zavtok {

namespace {

// How a failure to list the directory the database is looked up in names it.
constexpr char kCurrentDirectory[] = ".";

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

// The index of the first of them; `size` when there is none.
size_t FirstStrayLf(const unsigned char* data, size_t size, bool after_cr) {
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == kLf && !after_cr) return i;
    after_cr = data[i] == kCr;
  }
  return size;
}

// The set bits of bits[from, to), counting bit i of word i / 64 as bit i.
int64_t CountBits(const uint64_t* bits, size_t from, size_t to) {
  int64_t count = 0;
  for (size_t word = from / 64; word * 64 < to; ++word) {
    uint64_t in_range = bits[word];
    if (word == from / 64) in_range &= ~uint64_t{0} << (from % 64);
    if (word == to / 64) in_range &= (uint64_t{1} << (to % 64)) - 1;
    count += std::popcount(in_range);
  }
  return count;
}

size_t RoundUp(size_t size, size_t unit) {
  return (size + unit - 1) / unit * unit;
}

}  // namespace

uint64_t* NewZeroedWords(size_t count) {
  return static_cast<uint64_t*>(std::calloc(count, sizeof(uint64_t)));
}

LineReader::LineReader(Platform& platform, RunState& state, size_t block_size, ReaderPath path,
                       WordSource words)
    : platform_(platform),
      state_(state),
      path_(path),
      block_size_(block_size),
      // The window scan reads whole windows, a line's readers kLineSlack bytes from its start.
      capacity_(RoundUp(kLongestKept + block_size, kScanWindow) + kScanWindow + kLineSlack),
      // Zeroed, so that the slack past the data never holds an undefined byte.
      block_words_(words((capacity_ + sizeof(uint64_t) - 1) / sizeof(uint64_t))),
      block_(reinterpret_cast<unsigned char*>(block_words_.get())),
      // One word more than the block has: NextCr looks at two words at once.
      cr_bits_(words(capacity_ / 64 + 2)) {
  if (cr_bits_ != nullptr) cr_bits_[0] = 1;
}

void LineReader::Open(const char* name, Source source) {
  name_ = name;
  if (block_ == nullptr || cr_bits_ == nullptr) {
    // Without its buffers the reader reads nothing: the run fails as for a file that cannot open.
    state_.SetPendingIoError(Side::Input, name_, ENOMEM);
    reading_ = false;
    return;
  }
  position_ = 0;
  fill_ = 0;
  cr_bits_[0] = 1;
  text_ended_ = false;
  looked_past_ctrl_z_ = false;
  source_ = SourceFacts();
  line_number_ = 0;
  in_line_ = false;
  bytes_read_ = 0;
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
    } else if (lookup_.listing_error() != 0) {
      // The name may be there in another letter case: what failed is the listing.
      state_.SetPendingIoError(Side::Input, kCurrentDirectory, lookup_.listing_error());
      reading_ = false;
      return;
    } else {
      detail = lookup_.note();
    }
  }
  if (error != 0) {
    state_.SetPendingIoError(Side::Input, name_, error, detail);
    reading_ = false;
    return;
  }
  // What the file is decides how its end is looked at; a file that cannot be looked at is a
  // failure like one that cannot be read, and is still closed.
  if (error = platform_.DescribeSource(handle_, &source_); error != 0) {
    state_.SetPendingIoError(Side::Input, name_, error);
  }
}

int64_t LineReader::QueryFileSize() {
  if (!reading_) {
    state_.SetPendingIoError(Side::Input, name_, EBADF);
    return 0;
  }
  return source_.size > 0 ? source_.size : 0;
}

bool LineReader::ReadMore(size_t keep_from, size_t keep) {
  std::memmove(block_, block_ + keep_from, keep);
  position_ = 0;
  fill_ = keep;
  // A request to terminate takes effect at the next read, which then sees the end of the data.
  size_t count = 0;
  if (platform_.TerminateRequested()) {
    state_.SetInterrupted();
  } else if (int error = platform_.Read(handle_, block_ + keep, block_size_, &count); error != 0) {
    state_.SetPendingIoError(Side::Input, name_, error);
    count = 0;
  }
  fill_ = keep + count;
  bytes_read_ += static_cast<int64_t>(count);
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
  const WindowsSeen seen = ScanWindows(block_, whole, cr_bits_.get());
  // The window that holds the block's end, its bits past the end cleared, and the mark at fill_.
  const uint64_t inside = (uint64_t{1} << (fill_ % kScanWindow)) - 1;
  const WindowBits bits = ScanWindow(block_ + whole * kScanWindow);
  const uint64_t cr_before = whole > 0 ? cr_bits_[whole - 1] >> 63 : 0;
  cr_bits_[whole] = (bits.cr & inside) | (inside + 1);
  const bool ctrl_z = seen.ctrl_z || (bits.ctrl_z & inside) != 0;
  const bool stray = seen.stray_lf || (bits.lf & inside & ~((bits.cr << 1) | cr_before)) != 0;

  if (ctrl_z) [[unlikely]] {
    // A Ctrl-Z ends the text: the block ends before it, and nothing after it is ever read.
    if (const void* at = std::memchr(block_ + fresh, kCtrlZ, fill_ - fresh); at != nullptr) {
      const auto z = static_cast<size_t>(static_cast<const unsigned char*>(at) - block_);
      NoteCtrlZ(z, LineOfFreshBytes() + CountBits(cr_bits_.get(), fresh, z));
      fill_ = z;
      const size_t word = fill_ / 64;
      cr_bits_[word] =
          (cr_bits_[word] & ((uint64_t{1} << (fill_ % 64)) - 1)) | (uint64_t{1} << (fill_ % 64));
    }
  }
  CountByteOrderMark(fresh);
  if (stray) [[unlikely]] {
    // A database with LF line ends has strays in every block: the count is one branchless pass,
    // the first is looked for once.
    const int64_t strays = CountStrayLfs(block_ + fresh, fill_ - fresh, after_cr_);
    if (strays > 0 && notes_.stray_line_feeds == 0) {
      const size_t first = fresh + FirstStrayLf(block_ + fresh, fill_ - fresh, after_cr_);
      notes_.first_stray_line = LineOfFreshBytes() + CountBits(cr_bits_.get(), fresh, first);
    }
    notes_.stray_line_feeds += strays;
  }
  if (fill_ > fresh) after_cr_ = block_[fill_ - 1] == kCr;
}

void LineReader::ScanBlockBytewise(size_t fresh) {
  // The line of each byte is that of the first fresh byte and one more for each CR before it.
  int64_t line = LineOfFreshBytes();
  bool after_cr = after_cr_;
  for (size_t i = fresh; i < fill_; ++i) {
    const unsigned char byte = block_[i];
    if (byte == kCtrlZ) {
      NoteCtrlZ(i, line);
      fill_ = i;
      break;
    }
    if (byte == kLf && !after_cr && notes_.stray_line_feeds++ == 0) notes_.first_stray_line = line;
    if (byte == kCr) ++line;
    after_cr = byte == kCr;
  }
  CountByteOrderMark(fresh);
  if (fill_ > fresh) after_cr_ = block_[fill_ - 1] == kCr;
}

void LineReader::NoteCtrlZ(size_t at, int64_t line) {
  text_ended_ = true;
  notes_.ctrl_z = true;
  notes_.ctrl_z_line = line;
  notes_.ctrl_z_offset = bytes_read_ - static_cast<int64_t>(fill_ - at);
  notes_.bytes_after_ctrl_z = at + 1 < fill_;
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
    state_.SetPendingIoError(Side::Input, name_, EBADF);
    return false;
  }
  if (position_ == fill_ && !text_ended_) ReadMore(position_, 0);
  return position_ < fill_;
}

bool LineReader::NoLineLeft() {
  if (Available()) return false;
  if (text_ended_ && !looked_past_ctrl_z_) LookPastCtrlZ();
  return true;
}

void LineReader::LookPastCtrlZ() {
  looked_past_ctrl_z_ = true;
  // A file's size tells what follows the Ctrl-Z, and at a terminal the text ends at it as the user
  // typed it: only a pipe, a FIFO or a socket is asked whether a byte comes after it.
  if (notes_.bytes_after_ctrl_z || source_.size >= 0 || source_.terminal || state_.Halted()) {
    return;
  }
  if (platform_.TerminateRequested()) {
    state_.SetInterrupted();
    return;
  }
  unsigned char byte;
  size_t count = 0;
  if (int error = platform_.Read(handle_, &byte, 1, &count); error != 0) {
    state_.SetPendingIoError(Side::Input, name_, error);
    return;
  }
  notes_.bytes_after_ctrl_z = count > 0;
}

void LineReader::NoteLongLine() {
  if (notes_.long_lines++ == 0) notes_.first_long_line = line_number_;
}

std::string_view LineReader::NextLineAtBlockEnd() {
  ++line_number_;
  in_line_ = true;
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
  // Ended by its CR or by the end of the data: what is read next begins a line of its own.
  in_line_ = false;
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
  return {reinterpret_cast<const char*>(block_) + start, length};
}

void LineReader::ReadLine(LineText& line) {
  line.length = 0;
  if (!Available()) return;
  ++line_number_;
  in_line_ = true;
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
  in_line_ = false;
  // At the CR: past it, and past an LF right after it, which may open the next block.
  if (more) {
    ++position_;
    if (Available() && block_[position_] == kLf) ++position_;
  }
}

void LineReader::Close() {
  if (!reading_) {
    state_.SetPendingIoError(Side::Input, name_, EBADF);
    return;
  }
  if (int error = platform_.Close(handle_); error != 0)
    state_.SetPendingIoError(Side::Input, name_, error);
  reading_ = false;
  handle_ = -1;
  position_ = 0;
  fill_ = 0;
  cr_bits_[0] = 1;
}

}  // namespace zavtok
