// The database checker: the one object of the run. Owns the current line, the database size,
// the counters, the last IDs of each level and the per-line flags; reads QUARVEL.TXT through the
// line reader and writes the report through the console channel, which it also owns.
#ifndef ZAVTOK_CHECKER_CHECKER_H_
#define ZAVTOK_CHECKER_CHECKER_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "checker/hex_field.h"
#include "platform/platform.h"
#include "textio/console_channel.h"
#include "textio/line_reader.h"
#include "textio/run_state.h"

namespace zavtok {

// The database, in the current directory.
inline constexpr char kDatabaseName[] = "QUARVEL.TXT";

// How much of a faulty line a diagnostic shows.
inline constexpr size_t kEchoLength = 52;

// The kind of one line, from its length and its first byte alone (case-sensitive).
enum class EntryKind { Blank, Comment, Vendor, Device, Oem, Subsys, Rev, XCode, Unknown };

EntryKind ClassifyLine(std::string_view line);

// How many lines of each kind the run has seen.
struct RunCounters {
  int64_t comment = 0;
  int64_t blank = 0;
  int64_t vendor = 0;
  int64_t device = 0;
  int64_t oem = 0;
  int64_t subsys = 0;
  int64_t rev = 0;
  int64_t xcode = 0;
};

// The ID levels, in the order of the hierarchy.
enum Level { kVendorLevel, kDeviceLevel, kOemLevel, kSubsysLevel, kRevLevel, kLevelCount };

// The last ID of each level; -1 where none has come since the start or the level's last reset.
struct LastIds {
  IdValue level[kLevelCount] = {-1, -1, -1, -1, -1};
};

// The sizes of the run's two buffers; the report does not depend on them.
struct BufferSizes {
  size_t read_block = kReadBlockSize;
  size_t output_buffer = kOutputBufferSize;
};

// What the command line asks of the run.
struct RunOptions {
  // Each diagnostic line opens with "<database>:<line>: ", the place of the line that drew it.
  bool line_numbers = false;
};

// How the run finds, checks and writes its lines: the fast way, or the plain way that states each
// rule in the clearest code. Both give the same report; the tests and the fuzzer compare them.
enum class CheckPath { kFast, kPlain };

// The layout and the wording of one kind of entry line (entry_check.cpp).
struct EntryLayout;

class Checker {
 public:
  explicit Checker(Platform& platform, BufferSizes sizes = {}, RunOptions options = {},
                   CheckPath path = CheckPath::kFast);

  // The whole run, from the banner to the summary. Call once; answers the exit status: 0 when the
  // run reached its end, 1 after a file or output failure, 255 after an interrupt.
  int Run();

 private:
  void HandleLine(std::string_view line);
  // Checks the layout and the ID order of one entry line (kind Vendor to XCode) and writes its
  // diagnostics, at most two.
  void CheckEntryLine(EntryKind kind, std::string_view line);
  // The out-of-order or duplicate line of an entry whose ID field is `field`.
  void WriteOrderLine(const EntryLayout& layout, std::string_view field, bool out_of_order);
  void WriteCountLine(std::string_view label, int64_t count);
  void WriteContextId(IdValue id);
  // Opens a diagnostic line: with line numbers on, the database's name and the line's number.
  void WriteLinePlace();
  // The notes on what the text held, one line each on standard error.
  void WriteNotes();

  Platform& platform_;
  RunOptions options_;
  const CheckPath path_;
  RunState state_;
  ConsoleChannel channel_;
  LineReader reader_;
  LineText line_;
  int64_t database_size_ = 0;
  RunCounters counters_;
  LastIds last_ids_;
  bool lineHandled_ = false;
  bool fieldError_ = false;
};

}  // namespace zavtok

#endif  // ZAVTOK_CHECKER_CHECKER_H_
