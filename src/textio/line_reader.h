// The database line reader: owns the database's handle and its block buffer from Open to Close,
// and turns the file's bytes into lines by the rules of DOS text: a line ends at CR LF or at a
// lone CR, a Ctrl-Z ends the text wherever it stands, and a line keeps at most 255 bytes.
#ifndef ZAVTOK_TEXTIO_LINE_READER_H_
#define ZAVTOK_TEXTIO_LINE_READER_H_

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

#include "platform/platform.h"
#include "textio/byte_scan.h"
#include "textio/name_lookup.h"
#include "textio/read_ahead.h"
#include "textio/run_state.h"
#include "textio/word_source.h"

namespace zavtok {

// The longest line kept; the bytes after it, up to the line end, are passed over.
inline constexpr size_t kLineLimit = 255;

// The bytes read from the database per system call. Measured with bench/run.sh: 96 and 120 KiB
// check a database no faster than 64 KiB, which stays in the processor's second-level cache
// between the read and the scan; from 128 KiB on, where the allocator maps a block of its own
// instead of taking it from the heap, a clean run took 1.4 times as long.
inline constexpr size_t kReadBlockSize = 64 * 1024;

// What the text held that its author may not have meant, counted over what was read: the notes
// written after the run. A column counts the bytes of its line from 1, the bytes a long line
// passes over after its 255th included; the LF of a CR LF belongs to no line.
struct TextNotes {
  // The file's first three bytes are a UTF-8 byte order mark.
  bool byte_order_mark = false;
  // LF bytes of the text not directly after a CR: lines that ran together.
  int64_t stray_line_feeds = 0;
  // The number of the line that holds the first of them, and its column; 0 when there is none.
  int64_t first_stray_line = 0;
  int64_t first_stray_column = 0;
  // CR bytes of the text that no LF directly follows, the last byte of the text included: each
  // ends a line of its own. The number of the line the first ends, and its column.
  int64_t lone_carriage_returns = 0;
  int64_t first_lone_cr_line = 0;
  int64_t first_lone_cr_column = 0;
  // Lines that hold a well-formed UTF-8 sequence of two to four bytes, the byte order mark not
  // counted; the number of the first, and the column of the first byte of its first sequence.
  int64_t utf8_lines = 0;
  int64_t first_utf8_line = 0;
  int64_t first_utf8_column = 0;
  // Lines that held more than kLineLimit bytes before their line end, and the number of the first.
  int64_t long_lines = 0;
  int64_t first_long_line = 0;
  // A Ctrl-Z ended the text; the fields below tell of it only then.
  bool ctrl_z = false;
  // The number of the line the Ctrl-Z stands in: the line it cuts, or the line it would begin;
  // and its column there, 1 where it would begin the line.
  int64_t ctrl_z_line = 0;
  int64_t ctrl_z_column = 0;
  // The Ctrl-Z's offset from where reading began: QueryFileSize() - offset - 1 bytes follow it.
  int64_t ctrl_z_offset = 0;
  // Whether a byte came after the Ctrl-Z: in the read that brought it, or, from a pipe, a FIFO or
  // a socket, whose size is not known, in one more read made at the end of the text.
  bool bytes_after_ctrl_z = false;

  bool operator==(const TextNotes&) const = default;
};

// A UTF-8 sequence of two to four bytes as its bytes come one by one, well-formed as Unicode
// has it: a lead byte C2 to F4, then its continuation bytes 80 to BF, with no overlong form
// (E0 needs A0 to BF next, F0 90 to BF), no surrogate (ED needs 80 to 9F next) and nothing above
// U+10FFFF (F4 needs 80 to 8F next).
struct Utf8Sequence {
  // The continuation bytes still to come; 0 while no sequence is begun.
  int needed = 0;
  // The bytes of the sequence taken so far.
  int length = 0;
  // The range the next continuation byte must fall in.
  unsigned char low = kUtf8ContinuationLow;
  unsigned char high = kUtf8ContinuationHigh;

  // Takes the next byte of the text; true when it completes a sequence, of `length` bytes.
  constexpr bool Take(unsigned char byte) {
    if (needed > 0 && byte >= low && byte <= high) {
      ++length;
      low = kUtf8ContinuationLow;
      high = kUtf8ContinuationHigh;
      return --needed == 0;
    }
    // No sequence goes on with this byte; it may begin one.
    needed = 0;
    length = 1;
    low = kUtf8ContinuationLow;
    high = kUtf8ContinuationHigh;
    if (!IsUtf8Lead(byte)) return false;
    if (byte < 0xE0) {
      needed = 1;
    } else if (byte < 0xF0) {
      needed = 2;
      if (byte == 0xE0) low = 0xA0;
      if (byte == 0xED) high = 0x9F;
    } else {
      needed = 3;
      if (byte == 0xF0) low = 0x90;
      if (byte == 0xF4) high = 0x8F;
    }
    return false;
  }
};

// One database line without its line end: any bytes but CR and Ctrl-Z, at most kLineLimit.
struct LineText {
  char bytes[kLineLimit];
  size_t length = 0;

  std::string_view View() const { return {bytes, length}; }
};

// How the run finds, checks and writes its lines: the fast way it takes, or the plain way that
// states each rule in the clearest code, one byte and one rule after another. Both give the same
// lines, notes and report; the tests and the fuzzer hold the fast way to the plain one.
enum class CodePath { Fast, Plain };

// A run reads its lines either with NextLine (CodePath::Fast) or with ReadLine
// (CodePath::Plain), each after AtEnd answered false; both give the same lines, notes, reads and
// failures.
class LineReader {
 public:
  // `block_size` must be at least 1; it never shows in the lines delivered. When `words` cannot
  // give the buffers, Open fails with ENOMEM. A FILE of at least RunReadAheadFrom() bytes is read
  // ahead (set_read_ahead_from): in blocks of kReadAheadBlockSize by a reader of kReadBlockSize,
  // in blocks of `block_size` by any other, so that a test's block size gives the same reads
  // either way.
  LineReader(Platform& platform, RunState& state, size_t block_size = kReadBlockSize,
             CodePath path = CodePath::Fast, WordSource words = NewZeroedWords);

  // The smallest regular FILE read ahead, by a thread of its own, from the next Open on; a
  // standard input of any size, or a FILE whose ring or thread cannot be had, is read on the
  // run's own thread.
  void set_read_ahead_from(int64_t size) { read_ahead_from_ = size; }

  // How Open finds the file: by its name, and when no entry of the current directory has it, the
  // one entry whose name equals it ignoring ASCII case, as DOS would (LookedUp), a directory that
  // cannot be listed then failing the open under the name "."; exactly as named (Named); or
  // standard input, whatever the name (StandardInput).
  enum class Source { LookedUp, Named, StandardInput };

  // Opens the named existing file for reading, even when the run is already halted. A failure is
  // recorded in `state` and leaves the reader closed. `name` must outlive the reader.
  void Open(const char* name, Source source = Source::LookedUp);

  // The name of the file opened (or that failed to open): the one given to Open, or the entry
  // found in its place. Valid as long as the reader.
  const char* name() const { return name_; }

  // The size in bytes of the text of the open file, taken from the file system: from where its
  // handle stood when it was opened (standard input may stand partway into a file) to its end.
  // 0 when the system cannot tell it (a pipe) or the reader is closed, which is then recorded.
  int64_t QueryFileSize();
  // Whether the file system gave the open file's size: a regular file's, even when it is 0.
  bool SizeKnown() const { return reading_ && source_.size >= 0; }

  // True when no further line is to be read: the data has ended, a Ctrl-Z is next, or the run is
  // halted. Consumes no line; at a Ctrl-Z from a source of unknown size, it reads once more to
  // learn whether bytes follow it.
  bool AtEnd() {
    // A byte left in the block settles it: the block never holds a Ctrl-Z.
    if (position_ < fill_ && !state_.Halted()) [[likely]]
      return false;
    return NoLineLeft();
  }

  // The next line, without its line end, as a view of the block; moves past its line end. Call
  // only when AtEnd has just answered false (CodePath::Fast). The view is valid until the next
  // AtEnd or NextLine, and at least kLineSlack bytes after its start can be read (bytes past its
  // end belong to no line).
  std::string_view NextLine() {
    const size_t cr = NextCr(position_);
    // Nearly every line ends in the block, with the byte after its CR there too.
    if (cr + 1 < fill_ && cr - position_ <= kLineLimit) [[likely]] {
      const char* start = reinterpret_cast<const char*>(block_) + position_;
      const size_t length = cr - position_;
      position_ = cr + 1 + (block_[cr + 1] == kLf ? 1 : 0);
      ++line_number_;
      return {start, length};
    }
    return NextLineAtBlockEnd();
  }

  // Hands `usual` each line of the block that NextLine would deliver without reading more, in
  // order, and moves past it; the line at the block's end is left to NextLine. A line `usual`
  // answers false for is handed to `unusual` next, and the walk ends after any line `unusual`
  // answers false for. The walk keeps its place and its count in registers and stores the line
  // number only before it calls `unusual`, which may ask for it; `usual` must not. Call only when
  // AtEnd has just answered false (CodePath::Fast).
  template <typename Usual, typename Unusual>
  void EachLineInBlock(Usual&& usual, Unusual&& unusual) {
    const unsigned char* const block = block_;
    // A line taken here has the byte after its CR in the block too.
    const size_t last = fill_ - 1;
    size_t position = position_;
    int64_t number = line_number_;
    // Each line's end is the next entry of the block's list, which ends with fill_: no branch on
    // the bytes finds it. The entries before the line at hand (a CR kept in front of the block,
    // or the end of a line NextLine took) are passed first.
    const uint32_t* end = line_ends_ + next_line_end_;
    while (*end < position) ++end;
    for (;; ++end) {
      const size_t cr = *end;
      if (cr >= last || cr - position > kLineLimit) break;
      const std::string_view line(reinterpret_cast<const char*>(block) + position, cr - position);
      position = cr + 1 + (block[cr + 1] == kLf ? 1 : 0);
      ++number;
      if (!usual(line)) [[unlikely]] {
        line_number_ = number;
        if (!unusual(line)) {
          ++end;
          break;
        }
      }
    }
    next_line_end_ = static_cast<size_t>(end - line_ends_);
    position_ = position;
    line_number_ = number;
  }

  // The bytes that can be read from the start of a line NextLine delivered.
  static constexpr size_t kLineSlack = 64;

  // Stores the next line in `line` and moves past its line end, one byte after another
  // (CodePath::Plain). While the run is halted the line is empty and nothing is consumed.
  void ReadLine(LineText& line);

  // Releases the file, even when the run is halted.
  void Close();

  // The number of the last line delivered, counting from 1; 0 before the first.
  int64_t line_number() const { return line_number_; }

  // What the bytes read so far held that the notes tell of.
  const TextNotes& notes() const { return notes_; }

 private:
  // True when an unconsumed byte is in the block, reading the next block when it is used up.
  bool Available();
  // AtEnd once the block is used up. Only here, where the last line has been handled whichever
  // way the lines were taken, is the source asked for a byte past a Ctrl-Z.
  bool NoLineLeft();
  // Learns whether a byte follows the Ctrl-Z that ended the text, where the read that brought it
  // cannot tell and the source's size does not: one read more, which gives way to a signal as
  // every read does.
  void LookPastCtrlZ();
  // Keeps block bytes [keep_from, keep_from + keep) at the front, reads the next block after them
  // and scans it. Answers whether any byte came; the kept bytes stay either way.
  bool ReadMore(size_t keep_from, size_t keep);
  // Moves block bytes [keep_from, keep_from + keep) to end where `data` begins: the block begins
  // with them.
  void KeepInFrontOf(unsigned char* data, size_t keep_from, size_t keep);
  // ReadMore's read, where the file is read ahead: the next block of the ring, the kept bytes in
  // front of it. Answers the error of its read, or EINTR where a signal ended the wait for it.
  int TakeBlockAhead(size_t keep_from, size_t keep, size_t* count);
  // Begins to read the file just opened ahead, where its ring and a thread can be had.
  void BeginReadingAhead();
  // Marks the line ends of the block and cuts it at a Ctrl-Z; counts the notes of the bytes from
  // `fresh` on, which have just been read (CodePath::Fast).
  void ScanBlock(size_t fresh);
  // The same, one byte after another (CodePath::Plain).
  void ScanBlockBytewise(size_t fresh);
  // The notes of the bytes from `fresh` on that both scans count alike.
  void CountByteOrderMark(size_t fresh);
  // ScanBlock's count of the stray LF and lone CR bytes from `fresh` on, for a block that may
  // hold some.
  void CountOddLineEnds(size_t fresh);
  // ScanBlock's count of the lines that hold UTF-8 from `fresh` on, for a block that may hold
  // some, or where a sequence began before it.
  void CountUtf8Lines(size_t fresh);
  // The number of the line that block_[fresh], just read, stands in.
  int64_t LineOfFreshBytes() const { return line_number_ + (in_line_ ? 0 : 1); }
  // The column of block_[at], at or after `fresh`, from the CR bits (CodePath::Fast); for
  // `at` fill_, one more than the bytes of the line at the block's end.
  int64_t ColumnOf(size_t fresh, size_t at) const;
  // Notes the Ctrl-Z at block_[at], before the block is cut there: it stands in line `line`, at
  // `column`.
  void NoteCtrlZ(size_t at, int64_t line, int64_t column);
  // Notes a CR no LF follows, ending line `line` at `column`.
  void NoteLoneCr(int64_t line, int64_t column);
  // Whether the UTF-8 sequence utf8_ completed at block_[at] is the byte order mark, which has a
  // note of its own. Call only after CountByteOrderMark for the block.
  bool IsByteOrderMark(size_t fresh, size_t at) const {
    return notes_.byte_order_mark && scanned_ + static_cast<int64_t>(at - fresh) == 2;
  }
  // Notes that line `line` holds UTF-8, its first sequence beginning at `column`; that column is
  // looked at only for the first such line.
  void NoteUtf8Line(int64_t line, int64_t column);
  // The index of the first CR of the block at or after `from`, or fill_ when there is none.
  size_t NextCr(size_t from) const {
    static_assert(std::endian::native == std::endian::little,
                  "the bytes of the CR bits hold them in the order of the block's bytes");
    // The bits from `from` on, as one unaligned load of the 8 bytes of bits that hold it: the bit
    // of byte i is bit i % 8 of byte i / 8 of the words, which are little-endian. At least 57 bits
    // are then ahead, so nearly every line, shorter than that, has its CR found without a branch
    // on where a word ends, which lines cross at random.
    uint64_t ahead;
    std::memcpy(&ahead, reinterpret_cast<const unsigned char*>(cr_bits_) + from / 8, sizeof ahead);
    ahead >>= from % 8;
    if (ahead != 0) [[likely]]
      return from + static_cast<size_t>(std::countr_zero(ahead));
    // The bit at fill_ is always set, so the walk ends within the block; bits past it are never
    // reached. The load covered the rest of the word that holds `from`.
    size_t next = from / 64 + 1;
    while (cr_bits_[next] == 0) ++next;
    return next * 64 + static_cast<size_t>(std::countr_zero(cr_bits_[next]));
  }
  // NextLine for a line that runs to the block's end or past the limit.
  std::string_view NextLineAtBlockEnd();
  // Counts a line cut at the limit.
  void NoteLongLine();

  Platform& platform_;
  RunState& state_;
  const CodePath path_;
  const char* name_ = "";
  NameLookup lookup_;
  int handle_ = -1;
  bool reading_ = false;
  const WordSource words_;
  const size_t block_size_;
  // Room for the kept start of a line, a block, and slack for the scans' reads past the end.
  const size_t capacity_;
  std::unique_ptr<uint64_t[], FreeWords> block_words_;
  // Where the reader's own reads land: the kept start of a line goes in front of it.
  unsigned char* const own_data_;
  // The block: the kept start of a line, then the bytes of the last read. Where the next read of
  // the run's own thread lands, and how many bytes it asks for.
  unsigned char* block_;
  unsigned char* data_;
  size_t read_size_;
  // One bit per byte of the block, set where a CR stands, and at fill_.
  std::unique_ptr<uint64_t[], FreeWords> cr_bit_words_;
  uint64_t* cr_bits_;
  // The same as a list, in order, fill_ last (CodePath::Fast): the index of every CR of the
  // block, and the entry the walk of the block takes next.
  std::unique_ptr<uint64_t[], FreeWords> line_end_words_;
  uint32_t* line_ends_;
  size_t next_line_end_ = 0;
  // A FILE read ahead: its ring, with the CR bits and the list of line ends of blocks of its size,
  // taken once, at the first such FILE. The blocks are taken from the ring while reading_ahead_;
  // after the last block the thread read (the end of the data, or a failed read) the reader reads
  // on by itself, into that block.
  int64_t read_ahead_from_ = RunReadAheadFrom();
  ReadAhead ahead_;
  std::unique_ptr<uint64_t[], FreeWords> ahead_cr_bit_words_;
  std::unique_ptr<uint64_t[], FreeWords> ahead_line_end_words_;
  bool reading_ahead_ = false;
  size_t position_ = 0;
  size_t fill_ = 0;
  // What the system told of the open file.
  SourceFacts source_;
  // A Ctrl-Z has been met: the block ends before it and no further block is read.
  bool text_ended_ = false;
  // The source has been asked whether a byte follows the Ctrl-Z (or needed not be).
  bool looked_past_ctrl_z_ = false;
  int64_t line_number_ = 0;
  // A line has been begun and its end not yet passed: the bytes read next continue it. Every CR
  // read before is then passed, so that the line of a fresh byte follows from line_number_.
  bool in_line_ = false;
  // The bytes the reads have handed over so far.
  int64_t bytes_read_ = 0;
  TextNotes notes_;
  // What the scans carry from the bytes of the text scanned so far to the next ones: how many
  // there were, whether they began as a byte order mark, whether the last of them was a CR (an
  // LF opening the next block follows it directly), and the bytes of the line in progress.
  int64_t scanned_ = 0;
  bool bom_so_far_ = true;
  bool after_cr_ = false;
  int64_t line_bytes_ = 0;
  // The column of the CR that was the last byte scanned, while the byte after it is to come; 0
  // when there is none.
  int64_t pending_cr_column_ = 0;
  // The UTF-8 sequence the bytes scanned end in, and the last line counted as holding UTF-8.
  Utf8Sequence utf8_;
  int64_t utf8_line_ = 0;
};

}  // namespace zavtok

#endif  // ZAVTOK_TEXTIO_LINE_READER_H_
