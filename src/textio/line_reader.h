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

 private:
  // True when an unconsumed byte is in the buffer, refilling it when it is used up.
  bool Available();
  void Refill();
  // Consumes the LF of a CR LF whose CR has just been consumed.
  void SkipLfAfterCr();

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
};

}  // namespace zavtok

#endif  // ZAVTOK_TEXTIO_LINE_READER_H_
