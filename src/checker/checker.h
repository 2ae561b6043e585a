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

// How many kinds there are; Unknown stays the last.
inline constexpr size_t kEntryKindCount = static_cast<size_t>(EntryKind::Unknown) + 1;

// The kind of a line that holds at least one byte, by its first byte.
constexpr EntryKind KindOfFirstByte(unsigned char byte) {
  switch (byte) {
    case ';':
      return EntryKind::Comment;
    case 'V':
      return EntryKind::Vendor;
    case 'D':
      return EntryKind::Device;
    case 'O':
      return EntryKind::Oem;
    case 'S':
      return EntryKind::Subsys;
    case 'R':
      return EntryKind::Rev;
    case 'X':
      return EntryKind::XCode;
    default:
      return EntryKind::Unknown;
  }
}

EntryKind ClassifyLine(std::string_view line);

// How many lines of each kind the run has seen; Unknown lines are counted too, but never shown.
struct RunCounters {
  int64_t of[kEntryKindCount] = {};

  int64_t& operator[](EntryKind kind) { return of[static_cast<size_t>(kind)]; }
  int64_t operator[](EntryKind kind) const { return of[static_cast<size_t>(kind)]; }
};

// The ID levels, in the order of the hierarchy, and a slot that no kind reads: lines without a
// level of their own store into it, so that every line takes the same steps.
enum Level { kVendorLevel, kDeviceLevel, kOemLevel, kSubsysLevel, kRevLevel, kLevelCount };
inline constexpr Level kNoLevel = kLevelCount;

// The last ID of each level, as a value (the plain check) or as a key (the fast one); -1 where
// none has come since the start or the level's last reset.
template <typename Id>
struct LevelIds {
  Id level[kLevelCount + 1];

  LevelIds() {
    for (Id& id : level) id = -1;
  }
};
using LastIds = LevelIds<IdValue>;
using LastKeys = LevelIds<IdKey>;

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

// The layout and the wording of one kind of entry line (entry_layout.h).
struct EntryLayout;

class Checker {
 public:
  explicit Checker(Platform& platform, BufferSizes sizes = {}, RunOptions options = {},
                   CheckPath path = CheckPath::kFast);

  // The whole run, from the banner to the summary. Call once; answers the exit status: 0 when the
  // run reached its end, 1 after a file or output failure, 255 after an interrupt.
  int Run();

 private:
  // The plain path: the rules as they read, one line after another.
  void HandleLine(std::string_view line);
  // Checks the layout and the ID order of one entry line (kind Vendor to XCode) and writes its
  // diagnostics, at most two.
  void CheckEntryLine(EntryKind kind, std::string_view line);
  // The out-of-order or duplicate line of an entry whose ID field is `field`.
  void WriteOrderLine(const EntryLayout& layout, std::string_view field, bool out_of_order);
  void WriteContextId(IdValue id);
  // Opens a diagnostic line: with line numbers on, the database's name and the line's number.
  void WriteLinePlace();

  // The fast path (fast_check.cpp): every line of the database, each with one table entry by its
  // first byte and one look at its head; a line that is not plainly right goes to
  // CheckUnusualLine. CheckLineFast takes a view from the reader, followed by its CR when
  // kCrAfterLine, and answers false once the run is halted.
  void CheckLinesFast();
  template <bool kCrAfterLine>
  bool CheckLineFast(std::string_view line);
  // `tabs_ok`, `digits_ok`: the TABs and the upper-case digits stand where the kind wants them,
  // as far as the line reaches; `key`: the key of its ID field, when those digits are upper case.
  void CheckUnusualLine(EntryKind kind, std::string_view line, bool tabs_ok, bool digits_ok,
                        IdKey key);
  // Each writes one whole report line as fixed-size stores into the room BeginLine gives.
  unsigned char* StoreLinePlace(unsigned char* out);
  void StoreEchoLine(std::string_view label, std::string_view line);
  void StoreOrderLine(const EntryLayout& layout, std::string_view field, bool out_of_order);

  void WriteCountLine(std::string_view label, int64_t count);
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
  LastKeys last_keys_;
  // "<name>:" for the line-number prefix, made once the database is open.
  char place_[kLongestName + 2] = {};
  size_t place_length_ = 0;
  bool lineHandled_ = false;
  bool fieldError_ = false;
};

}  // namespace zavtok

#endif  // ZAVTOK_CHECKER_CHECKER_H_
