// The database line reader: owns the database's handle and its block buffer from Open to Close,
// and turns the file's bytes into lines by the rules of DOS text: a line ends at CR LF or at a
// lone CR, a Ctrl-Z ends the text wherever it stands, and a line keeps at most 255 bytes.
#ifndef ZAVTOK_TEXTIO_LINE_READER_H_
#define ZAVTOK_TEXTIO_LINE_READER_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/platform.h"
#include "textio/name_lookup.h"
#include "textio/run_state.h"

namespace zavtok {

// The longest line kept; the bytes after it, up to the line end, are passed over.
inline constexpr size_t kLineLimit = 255;

// The bytes read from the database per system call. Measured with bench/run.sh from 16 to
// 256 KiB: no size checks a database faster than 64 KiB, which stays in the processor's
// second-level cache between the read and the scan.
inline constexpr size_t kReadBlockSize = 64 * 1024;

// What the text held that its author may not have meant, counted over what was read: the notes
// written after the run.
struct TextNotes {
  // The file's first three bytes are a UTF-8 byte order mark.
  bool byte_order_mark = false;
  // LF bytes of the text not directly after a CR: lines that ran together.
  int64_t stray_line_feeds = 0;
  // Lines that held more than kLineLimit bytes before their line end, and the number of the first.
  int64_t long_lines = 0;
  int64_t first_long_line = 0;
};

// One database line without its line end: any bytes but CR and Ctrl-Z, at most kLineLimit.
struct LineText {
  char bytes[kLineLimit];
  size_t length = 0;

  std::string_view View() const { return {bytes, length}; }
};

class LineReader {
 public:
  // `block_size` must be at least 1; it never shows in the lines delivered.
  LineReader(Platform& platform, RunState& state, size_t block_size = kReadBlockSize);

  // Opens the named existing file for reading, even when the run is already halted. When no
  // entry of the current directory has that name, the one entry whose name equals it ignoring
  // ASCII case is opened instead, as DOS would. A failure is recorded in `state` and leaves the
  // reader closed. `name` must outlive the reader.
  void Open(const char* name);

  // The name of the file opened (or that failed to open): the one given to Open, or the entry
  // found in its place. Valid as long as the reader.
  const char* name() const { return name_; }

  // The size in bytes of the open file, taken from the file system; 0 when the reader is closed or
  // the query fails, which is then recorded.
  int64_t QueryFileSize();

  // True when no further line is to be read: the data has ended, a Ctrl-Z is next, or the run is
  // halted. Consumes nothing.
  bool AtEnd() {
    // A byte left in the block settles it: the block never holds a Ctrl-Z.
    if (position_ < fill_ && !state_.Halted()) return false;
    return !Available();
  }

  // Stores the next line in `line` and moves past its line end. While the run is halted the line
  // is empty and nothing is consumed.
  void ReadLine(LineText& line);

  // Releases the file, even when the run is halted.
  void Close();

  // The number of the last line ReadLine delivered, counting from 1; 0 before the first.
  int64_t line_number() const { return line_number_; }

  // What the bytes read so far held that the notes tell of.
  const TextNotes& notes() const { return notes_; }

 private:
  // True when an unconsumed byte is in the buffer, refilling it when it is used up.
  bool Available();
  void Refill();
  // Consumes the LF of a CR LF whose CR has just been consumed.
  void SkipLfAfterCr();
  // Counts what the notes tell of in the text's next `size` bytes, just read.
  void CountNotes(const unsigned char* data, size_t size);
  // Counts a line cut at the limit.
  void NoteLongLine();

  Platform& platform_;
  RunState& state_;
  const char* name_ = "";
  NameLookup lookup_;
  int handle_ = -1;
  bool reading_ = false;
  std::unique_ptr<unsigned char[]> block_;
  size_t block_size_;
  size_t position_ = 0;
  size_t fill_ = 0;
  // A Ctrl-Z has been met: the block ends before it and no further block is read.
  bool text_ended_ = false;
  int64_t line_number_ = 0;
  TextNotes notes_;
  // The bytes of the text read so far, whether they began as a byte order mark, and whether the
  // last of them was a CR (an LF opening the next block follows it directly).
  int64_t text_bytes_ = 0;
  bool bom_so_far_ = true;
  bool after_cr_ = false;
};

}  // namespace zavtok

#endif  // ZAVTOK_TEXTIO_LINE_READER_H_
