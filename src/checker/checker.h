// The database checker: the one object of the run. Owns the current line, the database size,
// the counters, the last IDs of each level and the per-line flags; reads QUARVEL.TXT through the
// line reader and hands each finding to the report form, which writes it through the console
// channel; it owns all three.
#ifndef ZAVTOK_CHECKER_CHECKER_H_
#define ZAVTOK_CHECKER_CHECKER_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "checker/entry_kind.h"
#include "checker/hex_field.h"
#include "checker/report_form.h"
#include "platform/platform.h"
#include "textio/console_channel.h"
#include "textio/line_reader.h"
#include "textio/run_state.h"

namespace zavtok {

// The database, in the current directory.
inline constexpr char kDatabaseName[] = "QUARVEL.TXT";

// The FILE that names standard input, and the name the output gives it.
inline constexpr char kStandardInputOperand[] = "-";
inline constexpr char kStandardInputName[] = "(standard input)";

// The last ID of each level, as the plain check holds it; -1 where none has come since the start
// or the level's last reset.
struct LastIds {
  IdValue level[kLevelCount + 1];

  LastIds() {
    for (IdValue& id : level) id = -1;
  }
};

// The sizes of the run's two buffers; the report does not depend on them.
struct BufferSizes {
  size_t read_block = kReadBlockSize;
  size_t output_buffer = kOutputBufferSize;
};

// How the run finds, checks and writes its lines: the fast way, or the plain way that states each
// rule in the clearest code. Both give the same report; the tests and the fuzzer compare them.
enum class CheckPath { kFast, kPlain };

class Checker {
 public:
  explicit Checker(Platform& platform, BufferSizes sizes = {}, RunOptions options = {},
                   CheckPath path = CheckPath::kFast);

  // The whole run over one database, from the banner to the summary: `file` as named ("-" for
  // standard input), or QUARVEL.TXT in the current directory with the letter-case lookup when it
  // is null. The screen is cleared only when `clear_screen`. Call once; answers the exit status:
  // 0 when the run reached its end (3 with --strict when it drew any diagnostic or note), 1 after
  // a file or output failure, 255 after an interrupt.
  int Run(const char* file = nullptr, bool clear_screen = true);

 private:
  // The plain path: each rule in the clearest code, one line after another.
  void HandleLine(std::string_view line);
  // Checks the layout and the ID order of one entry line (kind Vendor to XCode) and reports its
  // findings, at most two.
  void CheckEntryLine(EntryKind kind, std::string_view line);
  // The plain path's order or duplicate finding of an entry whose ID field is `field`.
  void ReportOrder(EntryKind kind, std::string_view field, Finding what);

  // The fast path (fast_check.cpp): every line of the database, each with one table entry by its
  // first byte and one look at its head, the last keys of the levels in registers and on the
  // stack; a line that is not plainly right goes the slow way, which writes its findings through
  // the form's fast writer.
  void CheckLinesFast();

  Platform& platform_;
  RunOptions options_;
  const CheckPath path_;
  RunState state_;
  ConsoleChannel channel_;
  ReportForm form_;
  LineReader reader_;
  LineText line_;
  int64_t database_size_ = 0;
  RunCounters counters_;
  LastIds last_ids_;
  bool lineHandled_ = false;
  bool fieldError_ = false;
};

// Checks files[0, count) one after another, each as a whole run of its own with the screen cleared
// once at most; QUARVEL.TXT in the current directory when count is 0. Stops after an interrupt.
// Answers the first of 255, 1, 3 and 0 that any run answered.
int CheckDatabases(Platform& platform, const RunOptions& options, char* const* files, int count);

}  // namespace zavtok

#endif  // ZAVTOK_CHECKER_CHECKER_H_
