// The console channel: the one output of the run, over all its databases. Owns the output buffer
// until EndRun, chooses once where the report goes (the terminal it owns, or standard output as
// plain bytes), installs the signal hooks at Start for the rest of the process's life, carries the
// break check, names each
// failure on standard error and ends the run. It never reads standard input.
#ifndef ZAVTOK_TEXTIO_CONSOLE_CHANNEL_H_
#define ZAVTOK_TEXTIO_CONSOLE_CHANNEL_H_

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

#include "platform/platform.h"
#include "textio/run_state.h"

namespace zavtok {

// The bytes collected before they are handed to standard output in one write. Measured with
// bench/run.sh from 16 to 256 KiB: a report many times the size of its database is written
// fastest from 128 KiB on.
inline constexpr size_t kOutputBufferSize = 128 * 1024;

// The name under which a failed write of the report is reported.
inline constexpr char kStandardOutputName[] = "standard output";

enum class ChannelMode { Console, StandardOutput };

// The room BeginLine gives: more than the longest report line, line end included, with the bytes
// that its writer's fixed-size stores may write past the line's end.
inline constexpr size_t kLineRoom = 2048;

class ConsoleChannel {
 public:
  // `buffer_size` must be at least 1; the bytes that reach standard output do not depend on it.
  // When the buffer cannot be had, the run fails as standard output does, with ENOMEM.
  ConsoleChannel(Platform& platform, RunState& state, size_t buffer_size = kOutputBufferSize);

  // Chooses the mode for the whole run: Console when standard input and output are one open file
  // (the terminal the run owns, cleared here when `clear_screen`, each line shown at its end),
  // StandardOutput otherwise. Installs the signal hooks, which stay to the process's exit: a signal
  // at any moment of the run, between two databases or after the last write too, ends it as the
  // hooks say, never by the signal. Call once, first.
  void Start(bool clear_screen = true);

  // Appends the bytes of `text` unchanged, emitting the buffer whenever it becomes full. Dropped
  // while the run is halted.
  void Write(std::string_view text) {
    // An empty text may have no bytes at all behind it (a default string_view holds a null
    // pointer), and memcpy must not be handed one even for a count of 0.
    if (state_.Halted() || text.empty()) return;
    // Nearly every text fits in the room left, with room to spare: copied here, with no call.
    // A text that fills the buffer or runs past it goes through Append, which emits.
    if (text.size() < buffer_size_ - fill_) {
      std::memcpy(buffer_.get() + fill_, text.data(), text.size());
      fill_ += text.size();
      return;
    }
    Append(text.data(), text.size());
  }

  // Appends CR LF, then emits the buffer when each line is to be shown at once. Dropped while the
  // run is halted.
  void EndLine() {
    if (state_.Halted()) return;
    if (2 < buffer_size_ - fill_) {
      buffer_[fill_] = '\r';
      buffer_[fill_ + 1] = '\n';
      fill_ += 2;
    } else {
      Append("\r\n", 2);
    }
    if (flush_each_line_ && !state_.Halted()) Emit();
  }

  // Ends a line whose LF the caller wrote, as the forms made for tools end theirs: emits the
  // buffer when each line is to be shown at once. Dropped while the run is halted.
  void EndToolLine() {
    if (flush_each_line_ && !state_.Halted()) Emit();
  }

  // Writes `line`, its LF included, as the forms made for tools close the output of a database:
  // as Write and EndToolLine do, and after a failure of the database still, once the buffer is
  // emitted, as long as the output itself works. Dropped after an interrupt or a failed output.
  void WriteClosingLine(std::string_view line);

  // Room for one whole report line of at most kLineRoom bytes, to be written as plain stores and
  // ended by EndLineAt. The same bytes as that line's Write calls and EndLine; the room is in the
  // buffer itself when it has that much left, so the line is written where it stays.
  unsigned char* BeginLine() {
    if (buffer_size_ - fill_ >= kLineRoom) [[likely]]
      return buffer_.get() + fill_;
    return line_room_;
  }

  // Ends the line begun by BeginLine, whose bytes, its CR LF included, end just before `end`.
  // Dropped while the run is halted.
  void EndLineAt(const unsigned char* end) {
    if (state_.Halted()) return;
    if (buffer_size_ - fill_ >= kLineRoom) [[likely]] {
      fill_ = static_cast<size_t>(end - buffer_.get());
    } else {
      Append(reinterpret_cast<const char*>(line_room_), static_cast<size_t>(end - line_room_));
    }
    if (flush_each_line_ && !state_.Halted()) Emit();
  }

  // Begins a database: whatever failed in reading the last one is behind the run.
  void BeginDatabase() {
    state_.BeginDatabase();
    input_failure_named_ = false;
  }
  // Ends the output of one database: emits what the buffer holds (in Console mode followed by a
  // break check), then names on standard error each failure not named yet, once: the database's,
  // then the output's.
  void EndDatabase();

  // Ends the run: emits what the buffer holds (in Console mode followed by a last break check),
  // names a failure not named yet, and answers the exit status: `status`, or 1
  // after a file or output failure, or 255 after an interrupt.
  int EndRun(int status);

  ChannelMode mode() const { return mode_; }

  // True while the run is halted: Write, EndLine and the line stores drop what they are given.
  bool Dropping() const { return state_.Halted(); }

 private:
  void Append(const char* data, size_t size);
  // Hands the buffer to standard output; then, in Console mode, the break check.
  void Emit();
  // When the interrupt key was pressed: discards typed-ahead input, shows ^C (unless the terminal
  // echoed it) and a line end, and interrupts the run.
  void BreakCheck();
  // Records a failed write of standard output.
  void OutputFailed(int error) { state_.RecordFailure(Side::Output, kStandardOutputName, error); }
  // Writes "zavtok: <subject>: <reason>[ <detail>]" on standard error for each failure not named
  // yet: the database's, then the output's, which may follow it.
  void NameFailures();
  void NameFailure(const Failure& failure);

  Platform& platform_;
  RunState& state_;
  ChannelMode mode_ = ChannelMode::StandardOutput;
  bool flush_each_line_ = false;
  bool break_taken_ = false;
  // The database's failure and the output's have been named: each is named once, the output's
  // however many databases follow.
  bool input_failure_named_ = false;
  bool output_failure_named_ = false;
  struct FreeBytes {
    void operator()(unsigned char* bytes) const { std::free(bytes); }
  };
  std::unique_ptr<unsigned char[], FreeBytes> buffer_;
  size_t buffer_size_;
  size_t fill_ = 0;
  // Where BeginLine's line goes when the buffer has too little room left.
  unsigned char line_room_[kLineRoom];
};

}  // namespace zavtok

#endif  // ZAVTOK_TEXTIO_CONSOLE_CHANNEL_H_
