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

// The CR bytes of data[0, size) that are directly followed by a byte other than LF; the last byte
// waits for the byte after it.
int64_t CountLoneCrs(const unsigned char* data, size_t size) {
  int64_t count = 0;
  for (size_t i = 0; i + 1 < size; ++i) count += data[i] == kCr && data[i + 1] != kLf;
  return count;
}

// The index of the first of them; `size` when there is none.
size_t FirstLoneCr(const unsigned char* data, size_t size) {
  for (size_t i = 0; i + 1 < size; ++i) {
    if (data[i] == kCr && data[i + 1] != kLf) return i;
  }
  return size;
}

// The index of the last set bit of bits[from, to), counting bit i of word i / 64 as bit i; `to`
// when none is set.
size_t LastBit(const uint64_t* bits, size_t from, size_t to) {
  size_t word = to / 64;
  uint64_t below = to % 64 == 0 ? 0 : bits[word] & ((uint64_t{1} << (to % 64)) - 1);
  while (below == 0 && word > from / 64) below = bits[--word];
  if (below == 0) return to;
  const size_t last = word * 64 + 63 - static_cast<size_t>(std::countl_zero(below));
  return last >= from ? last : to;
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

// The bytes of a buffer for blocks of `block_size`: room for the kept start of a line in front of
// the block, and slack after it, as the window scan reads whole windows and a line's readers
// kLineSlack bytes from its start.
size_t CapacityFor(size_t block_size) {
  return RoundUp(kLongestKept + block_size, kScanWindow) + kScanWindow + LineReader::kLineSlack;
}

// The words of the CR bits of such a buffer: one more than it has, as NextCr looks at two words
// at once.
size_t CrBitWordsFor(size_t capacity) {
  return capacity / 64 + 2;
}

// The words of its list of line ends: an entry for every byte and fill_, and those the list
// writes past its count.
size_t LineEndWordsFor(size_t capacity) {
  return (capacity + 1 + kLineEndsSlack + 1) / 2;
}

unsigned char* BytesOf(uint64_t* words) {
  return reinterpret_cast<unsigned char*>(words);
}

}  // namespace

LineReader::LineReader(Platform& platform, RunState& state, size_t block_size, CodePath path,
                       WordSource words)
    : platform_(platform),
      state_(state),
      path_(path),
      words_(words),
      block_size_(block_size),
      capacity_(CapacityFor(block_size)),
      // Zeroed, so that the slack past the data never holds an undefined byte.
      block_words_(words((capacity_ + sizeof(uint64_t) - 1) / sizeof(uint64_t))),
      own_data_(block_words_ != nullptr ? BytesOf(block_words_.get()) + kLongestKept : nullptr),
      block_(own_data_),
      data_(own_data_),
      read_size_(block_size),
      cr_bit_words_(words(CrBitWordsFor(capacity_))),
      cr_bits_(cr_bit_words_.get()),
      line_end_words_(words(LineEndWordsFor(capacity_))),
      line_ends_(reinterpret_cast<uint32_t*>(line_end_words_.get())),
      ahead_(platform) {
  if (cr_bits_ != nullptr) cr_bits_[0] = 1;
  if (line_ends_ != nullptr) line_ends_[0] = 0;
}

void LineReader::Open(const char* name, Source source) {
  name_ = name;
  if (own_data_ == nullptr || cr_bits_ == nullptr || line_ends_ == nullptr) {
    // Without its buffers the reader reads nothing: the run fails as for a file that cannot open.
    state_.RecordFailure(Side::Input, name_, ENOMEM);
    reading_ = false;
    return;
  }
  position_ = 0;
  fill_ = 0;
  cr_bits_[0] = 1;
  line_ends_[0] = 0;
  next_line_end_ = 0;
  text_ended_ = false;
  looked_past_ctrl_z_ = false;
  source_ = SourceFacts();
  line_number_ = 0;
  in_line_ = false;
  bytes_read_ = 0;
  notes_ = TextNotes();
  scanned_ = 0;
  bom_so_far_ = true;
  after_cr_ = false;
  line_bytes_ = 0;
  pending_cr_column_ = 0;
  utf8_ = Utf8Sequence();
  utf8_line_ = 0;
  reading_ = true;
  int error = source == Source::StandardInput ? platform_.OpenStandardInput(&handle_)
                                              : platform_.OpenForReading(name, &handle_);
  std::string_view detail;
  if (error == ENOENT && source == Source::LookedUp) {
    if (const char* found = lookup_.Find(platform_, name); found != nullptr) {
      name_ = found;
      error = platform_.OpenForReading(name_, &handle_);
    } else if (lookup_.listing_error() != 0) {
      // The name may be there in another letter case: what failed is the listing.
      state_.RecordFailure(Side::Input, kCurrentDirectory, lookup_.listing_error());
      reading_ = false;
      return;
    } else {
      detail = lookup_.note();
    }
  }
  if (error != 0) {
    state_.RecordFailure(Side::Input, name_, error, detail);
    reading_ = false;
    return;
  }
  // What the file is decides how its end is looked at; a file that cannot be looked at is a
  // failure like one that cannot be read, and is still closed.
  if (error = platform_.DescribeSource(handle_, &source_); error != 0) {
    state_.RecordFailure(Side::Input, name_, error);
    return;
  }
  // A FILE's own handle: reading ahead moves no offset that another process shares, as that of
  // standard input may be.
  if (source != Source::StandardInput && source_.size >= 0 && source_.size >= read_ahead_from_) {
    BeginReadingAhead();
  }
}

void LineReader::BeginReadingAhead() {
  const size_t block_size = block_size_ == kReadBlockSize ? kReadAheadBlockSize : block_size_;
  const size_t capacity = CapacityFor(block_size);
  if (!ahead_.reserved()) {
    // Taken once for the reader's life; where memory is short the file is read on one thread.
    ahead_cr_bit_words_.reset(words_(CrBitWordsFor(capacity)));
    ahead_line_end_words_.reset(words_(LineEndWordsFor(capacity)));
    if (ahead_cr_bit_words_ == nullptr || ahead_line_end_words_ == nullptr ||
        !ahead_.Reserve(block_size, kLongestKept, capacity, words_)) {
      ahead_cr_bit_words_.reset();
      ahead_line_end_words_.reset();
      return;
    }
  }
  if (!ahead_.Start(handle_)) return;
  reading_ahead_ = true;
  read_size_ = block_size;
  cr_bits_ = ahead_cr_bit_words_.get();
  line_ends_ = reinterpret_cast<uint32_t*>(ahead_line_end_words_.get());
  cr_bits_[0] = 1;
  line_ends_[0] = 0;
}

int64_t LineReader::QueryFileSize() {
  if (!reading_) {
    state_.RecordFailure(Side::Input, name_, EBADF);
    return 0;
  }
  return source_.size > 0 ? source_.size : 0;
}

bool LineReader::ReadMore(size_t keep_from, size_t keep) {
  // A request to terminate takes effect at the next read, which then sees the end of the data.
  size_t count = 0;
  int error = 0;
  if (platform_.TerminateRequested()) {
    KeepInFrontOf(data_, keep_from, keep);
    state_.SetInterrupted();
  } else if (reading_ahead_) {
    error = TakeBlockAhead(keep_from, keep, &count);
  } else {
    KeepInFrontOf(data_, keep_from, keep);
    error = platform_.Read(handle_, data_, read_size_, &count);
  }
  if (error != 0) {
    state_.RecordFailure(Side::Input, name_, error);
    count = 0;
  }
  position_ = 0;
  fill_ = keep + count;
  bytes_read_ += static_cast<int64_t>(count);
  if (path_ == CodePath::Fast) {
    ScanBlock(keep);
  } else {
    ScanBlockBytewise(keep);
  }
  return fill_ > keep;
}

void LineReader::KeepInFrontOf(unsigned char* data, size_t keep_from, size_t keep) {
  unsigned char* const front = data - keep;
  std::memmove(front, block_ + keep_from, keep);
  block_ = front;
}

int LineReader::TakeBlockAhead(size_t keep_from, size_t keep, size_t* count) {
  ReadAhead::Block block;
  if (const int error = ahead_.Take(&block); error != 0) {
    KeepInFrontOf(data_, keep_from, keep);
    return error;
  }
  KeepInFrontOf(block.data, keep_from, keep);
  // The kept bytes are out of the block before: the thread may read into it again.
  ahead_.Release();
  data_ = block.data;
  if (block.error != 0 || block.count == 0) reading_ahead_ = false;
  *count = block.count;
  return block.error;
}

void LineReader::ScanBlock(size_t fresh) {
  // Every window whose bytes all lie in the block in one pass; the CR bits are kept, the rest only
  // noticed, as a clean database has none of it. An LF counts as stray here unless the byte
  // before it in the block is a CR, a CR as lone unless the byte after it is an LF, and a UTF-8
  // pair by the byte before it in the block; the counts below settle each.
  const size_t whole = fill_ / kScanWindow;
  const WindowsSeen seen = ScanWindows(block_, whole, cr_bits_);
  // The window that holds the block's end, its bits past the end cleared, and the mark at fill_.
  const uint64_t inside = (uint64_t{1} << (fill_ % kScanWindow)) - 1;
  const WindowBits bits = ScanWindow(block_ + whole * kScanWindow);
  const uint64_t cr_before = whole > 0 ? cr_bits_[whole - 1] >> 63 : 0;
  const uint64_t lead_before =
      whole > 0 && IsUtf8Lead(block_[whole * kScanWindow - 1]) ? uint64_t{1} : 0;
  cr_bits_[whole] = (bits.cr & inside) | (inside + 1);
  const bool ctrl_z = seen.ctrl_z || (bits.ctrl_z & inside) != 0;
  // Where the byte before is a CR and the byte is no LF, or the other way round; the block's last
  // CR has the byte after it outside.
  const uint64_t after_a_cr = (bits.cr << 1) | cr_before;
  const bool odd_line_ends =
      seen.stray_lf || seen.lone_cr || ((bits.lf ^ after_a_cr) & inside) != 0;
  // A sequence begun before the block may go on in it.
  const bool utf8 = seen.utf8_pair || utf8_.needed > 0 ||
                    (bits.utf8_continuation & ((bits.utf8_lead << 1) | lead_before) & inside) != 0;

  // The CR that ended what was scanned before ends its line alone unless an LF opens the block.
  if (pending_cr_column_ > 0 && fill_ > fresh) {
    if (block_[fresh] != kLf) NoteLoneCr(LineOfFreshBytes() - 1, pending_cr_column_);
    pending_cr_column_ = 0;
  }
  if (ctrl_z) [[unlikely]] {
    // A Ctrl-Z ends the text: the block ends before it, and nothing after it is ever read.
    if (const void* at = std::memchr(block_ + fresh, kCtrlZ, fill_ - fresh); at != nullptr) {
      const auto z = static_cast<size_t>(static_cast<const unsigned char*>(at) - block_);
      NoteCtrlZ(z, LineOfFreshBytes() + CountBits(cr_bits_, fresh, z), ColumnOf(fresh, z));
      fill_ = z;
      const size_t word = fill_ / 64;
      cr_bits_[word] =
          (cr_bits_[word] & ((uint64_t{1} << (fill_ % 64)) - 1)) | (uint64_t{1} << (fill_ % 64));
    }
  }
  CountByteOrderMark(fresh);
  if (odd_line_ends) [[unlikely]]
    CountOddLineEnds(fresh);
  if (utf8) [[unlikely]]
    CountUtf8Lines(fresh);
  if (fill_ > fresh) {
    // Where no pair was seen, a sequence can only begin at the block's last byte.
    if (!utf8) utf8_.Take(block_[fill_ - 1]);
    if (block_[fill_ - 1] == kCr) pending_cr_column_ = ColumnOf(fresh, fill_ - 1);
    line_bytes_ = ColumnOf(fresh, fill_) - 1;
    after_cr_ = block_[fill_ - 1] == kCr;
  }
  // A CR right before the Ctrl-Z is the last byte of the text.
  if (text_ended_ && pending_cr_column_ > 0) {
    NoteLoneCr(notes_.ctrl_z_line - 1, pending_cr_column_);
    pending_cr_column_ = 0;
  }
  scanned_ += static_cast<int64_t>(fill_ - fresh);
  // The words up to the one of fill_, whose bits past it are clear.
  ListLineEnds(cr_bits_, fill_ / 64 + 1, line_ends_);
  next_line_end_ = 0;
}

void LineReader::CountOddLineEnds(size_t fresh) {
  // A database with LF line ends has strays in every block: each count is one branchless pass,
  // its first looked for once.
  const int64_t strays = CountStrayLfs(block_ + fresh, fill_ - fresh, after_cr_);
  if (strays > 0 && notes_.stray_line_feeds == 0) {
    const size_t first = fresh + FirstStrayLf(block_ + fresh, fill_ - fresh, after_cr_);
    notes_.first_stray_line = LineOfFreshBytes() + CountBits(cr_bits_, fresh, first);
    notes_.first_stray_column = ColumnOf(fresh, first);
  }
  notes_.stray_line_feeds += strays;
  const int64_t lone = CountLoneCrs(block_ + fresh, fill_ - fresh);
  if (lone > 0 && notes_.lone_carriage_returns == 0) {
    const size_t first = fresh + FirstLoneCr(block_ + fresh, fill_ - fresh);
    notes_.first_lone_cr_line = LineOfFreshBytes() + CountBits(cr_bits_, fresh, first);
    notes_.first_lone_cr_column = ColumnOf(fresh, first);
  }
  notes_.lone_carriage_returns += lone;
}

void LineReader::CountUtf8Lines(size_t fresh) {
  // Only the bytes from 128 on go through the sequence: an ASCII byte ends a sequence and begins
  // none, so the bytes are looked at eight at a time for their high bits, and a sequence is ended
  // wherever a byte came between two high ones. The words past fill_ lie in the block's slack,
  // their bits cleared. The line is followed only where a sequence ends, one CR at a time.
  Utf8Sequence sequence = utf8_;
  int64_t line = LineOfFreshBytes();
  // The CR that ends `line`, or fill_.
  size_t line_end = NextCr(fresh);
  // Where the next high byte must stand to go on with the sequence.
  size_t next = fresh;
  for (size_t at = fresh; at < fill_; at += 8) {
    uint64_t eight;
    std::memcpy(&eight, block_ + at, sizeof eight);
    uint64_t high = eight & 0x8080808080808080u;
    if (fill_ - at < 8) high &= (uint64_t{1} << (8 * (fill_ - at))) - 1;
    for (; high != 0; high &= high - 1) {
      const size_t i = at + static_cast<size_t>(std::countr_zero(high)) / 8;
      if (i != next) sequence.needed = 0;
      next = i + 1;
      if (!sequence.Take(block_[i])) continue;
      // A sequence has no CR or LF in it: its first byte stands in the line of its last.
      for (; line_end < i; line_end = NextCr(line_end + 1)) ++line;
      if (line != utf8_line_ && !IsByteOrderMark(fresh, i)) {
        NoteUtf8Line(line, notes_.utf8_lines == 0 ? ColumnOf(fresh, i) - (sequence.length - 1) : 0);
      }
    }
  }
  if (next != fill_) sequence.needed = 0;
  utf8_ = sequence;
}

int64_t LineReader::ColumnOf(size_t fresh, size_t at) const {
  const size_t cr = LastBit(cr_bits_, fresh, at);
  if (cr < at) {
    size_t start = cr + 1;
    if (start < at && block_[start] == kLf) ++start;
    return static_cast<int64_t>(at - start) + 1;
  }
  // The line began before the fresh bytes; an LF opening them after a CR belongs to no line.
  const size_t line_end_lf = after_cr_ && fresh < at && block_[fresh] == kLf ? 1 : 0;
  return line_bytes_ + static_cast<int64_t>(at - fresh - line_end_lf) + 1;
}

void LineReader::ScanBlockBytewise(size_t fresh) {
  CountByteOrderMark(fresh);
  // The line of each byte is that of the first fresh byte and one more for each CR before it; its
  // column one more than the bytes of its line before it.
  int64_t line = LineOfFreshBytes();
  int64_t column = line_bytes_;
  bool after_cr = after_cr_;
  for (size_t i = fresh; i < fill_; ++i) {
    const unsigned char byte = block_[i];
    // A CR ends its line alone unless an LF comes right after it.
    if (pending_cr_column_ > 0) {
      if (byte != kLf) NoteLoneCr(line - 1, pending_cr_column_);
      pending_cr_column_ = 0;
    }
    if (byte == kCtrlZ) {
      NoteCtrlZ(i, line, column + 1);
      fill_ = i;
      break;
    }
    // The LF of a CR LF belongs to no line.
    if (!(after_cr && byte == kLf)) ++column;
    if (byte == kLf && !after_cr && notes_.stray_line_feeds++ == 0) {
      notes_.first_stray_line = line;
      notes_.first_stray_column = column;
    }
    if (utf8_.Take(byte) && line != utf8_line_ && !IsByteOrderMark(fresh, i)) {
      NoteUtf8Line(line, column - (utf8_.length - 1));
    }
    if (byte == kCr) {
      ++line;
      pending_cr_column_ = column;
      column = 0;
    }
    after_cr = byte == kCr;
  }
  line_bytes_ = column;
  if (fill_ > fresh) after_cr_ = block_[fill_ - 1] == kCr;
  scanned_ += static_cast<int64_t>(fill_ - fresh);
}

void LineReader::NoteCtrlZ(size_t at, int64_t line, int64_t column) {
  text_ended_ = true;
  notes_.ctrl_z = true;
  notes_.ctrl_z_line = line;
  notes_.ctrl_z_column = column;
  notes_.ctrl_z_offset = bytes_read_ - static_cast<int64_t>(fill_ - at);
  notes_.bytes_after_ctrl_z = at + 1 < fill_;
}

void LineReader::NoteLoneCr(int64_t line, int64_t column) {
  if (notes_.lone_carriage_returns++ == 0) {
    notes_.first_lone_cr_line = line;
    notes_.first_lone_cr_column = column;
  }
}

void LineReader::NoteUtf8Line(int64_t line, int64_t column) {
  utf8_line_ = line;
  if (notes_.utf8_lines++ == 0) {
    notes_.first_utf8_line = line;
    notes_.first_utf8_column = column;
  }
}

void LineReader::CountByteOrderMark(size_t fresh) {
  static constexpr unsigned char kByteOrderMark[] = {0xEF, 0xBB, 0xBF};
  for (size_t i = fresh; i < fill_ && scanned_ + static_cast<int64_t>(i - fresh) < 3; ++i) {
    bom_so_far_ = bom_so_far_ && block_[i] == kByteOrderMark[scanned_ + (i - fresh)];
  }
  notes_.byte_order_mark = bom_so_far_ && scanned_ + static_cast<int64_t>(fill_ - fresh) >= 3;
}

bool LineReader::Available() {
  if (state_.Halted()) return false;
  if (!reading_) {
    state_.RecordFailure(Side::Input, name_, EBADF);
    return false;
  }
  if (position_ == fill_ && !text_ended_) ReadMore(position_, 0);
  return position_ < fill_;
}

bool LineReader::NoLineLeft() {
  if (Available()) return false;
  // The text has ended: a CR that was its last byte has no LF after it.
  if (pending_cr_column_ > 0 && !state_.Halted()) {
    NoteLoneCr(LineOfFreshBytes() - 1, pending_cr_column_);
    pending_cr_column_ = 0;
  }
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
    state_.RecordFailure(Side::Input, name_, error);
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
    state_.RecordFailure(Side::Input, name_, EBADF);
    return;
  }
  // The thread reads the handle: it ends first.
  ahead_.Stop();
  reading_ahead_ = false;
  if (int error = platform_.Close(handle_); error != 0)
    state_.RecordFailure(Side::Input, name_, error);
  reading_ = false;
  handle_ = -1;
  block_ = own_data_;
  data_ = own_data_;
  read_size_ = block_size_;
  cr_bits_ = cr_bit_words_.get();
  line_ends_ = reinterpret_cast<uint32_t*>(line_end_words_.get());
  position_ = 0;
  fill_ = 0;
  cr_bits_[0] = 1;
  line_ends_[0] = 0;
  next_line_end_ = 0;
}

}  // namespace zavtok
