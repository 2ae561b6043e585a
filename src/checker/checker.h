// The database checker: the run over every database its caller names, from the first banner to
// the exit status. Owns, for the whole run, the current line, the database's size, the counters,
// the last IDs of each level and the choice of path; reads each database through the line reader
// and hands each finding to the form, which writes it through the console channel or keeps it.
// The reader, the channel, the form and the run's state are made once for the run and are the
// caller's. The command line, the language server and the tests all run it the same way.
#ifndef ZAVTOK_CHECKER_CHECKER_H_
#define ZAVTOK_CHECKER_CHECKER_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>

#include "checker/database_names.h"
#include "checker/entry_kind.h"
#include "checker/fast_check.h"
#include "checker/forms/form.h"
#include "checker/hex_field.h"
#include "platform/platform.h"
#include "textio/console_channel.h"
#include "textio/line_reader.h"
#include "textio/run_state.h"

namespace zavtok {

// The last ID of each level, as the plain check holds it; -1 where none has come since the start
// or the level's last reset.
struct LastIds {
  IdValue level[kLevelCount];

  LastIds() {
    for (IdValue& id : level) id = -1;
  }
};

// The sizes of the run's two buffers; the report does not depend on them.
struct BufferSizes {
  size_t read_block = kReadBlockSize;
  size_t output_buffer = kOutputBufferSize;
};

// How a run is made, beyond what the command line asks: for tests, the fuzzer and the benchmark.
struct RunSetup {
  BufferSizes sizes;
  CodePath path = CodePath::Fast;
  // Where the reader's buffers and a form's memory for the run come from.
  WordSource words = NewZeroedWords;
};

class Checker {
 public:
  // A run over the caller's objects, writing through `form`, of any FastForm type: the fast walk
  // is built for that type.
  template <FastForm FormType>
  Checker(const RunOptions& options, CodePath path, RunState& state, ConsoleChannel& channel,
          LineReader& reader, FormType& form)
      : Checker(options, path, state, channel, reader, form, [](Checker& checker, Form& any) {
          CheckLinesFast(checker.reader_, checker.state_, checker.counters_,
                         static_cast<FormType&>(any));
        }) {}

  // The whole run: each of `files` in turn (as named, "-" for standard input), or QUARVEL.TXT in
  // the current directory with the letter-case lookup when there is none. Stops after an
  // interrupt or a failed output. Call once; answers the exit status: 255 after an interrupt, 1
  // after any file or output failure, 3 with --strict when a database drew any diagnostic or note,
  // 0 otherwise.
  int Run(std::span<char* const> files);

 private:
  // The fast path over the database the reader has open, for the form's own type (fast_check.h).
  using FastWalk = void (*)(Checker& checker, Form& form);

  Checker(const RunOptions& options, CodePath path, RunState& state, ConsoleChannel& channel,
          LineReader& reader, Form& form, FastWalk fast_walk);

  // One database, from its banner to its notes: `file` as named, or QUARVEL.TXT when null.
  void CheckDatabase(const char* file);
  // The plain path: each rule in the clearest code, one line after another.
  void HandleLine(std::string_view line);
  // Checks the layout and the ID order of one entry line (kind Vendor to XCode) and reports its
  // findings, at most two.
  void CheckEntryLine(EntryKind kind, std::string_view line);
  // The plain path's order or duplicate finding of an entry whose ID field is `field`.
  void ReportOrder(EntryKind kind, std::string_view field, Finding what);
  // The last ID of every level as a diagnostic hands them to the form: each value's digits as the
  // key of its level's width, four digits or a revision's two, -1 for a level with none.
  using LevelKeys = std::array<IdKey, kLevelCount>;
  LevelKeys KeysOfLevels() const;

  const RunOptions options_;
  const CodePath path_;
  RunState& state_;
  ConsoleChannel& channel_;
  LineReader& reader_;
  Form& form_;
  const FastWalk fast_walk_;
  LineText line_;
  RunCounters counters_;
  LastIds last_ids_;
  // The plain path's line of the entry that holds each level's last ID.
  int64_t last_lines_[kLevelCount] = {};
  // A database drew a diagnostic or a note: with --strict the run ends with kStatusFindings.
  bool findings_ = false;
};

// Checks each of `files`, as Checker::Run does, with the reader, the channel and a form of type
// FormType made for the run from its context and `extra`, which the caller may use to learn what
// the form kept (options.form is not read). Answers the exit status.
template <FastForm FormType, typename... Extra>
int CheckDatabasesAs(Platform& platform, const RunOptions& options, std::span<char* const> files,
                     RunSetup setup, Extra&&... extra) {
  RunState state;
  ConsoleChannel channel(platform, state, setup.sizes.output_buffer);
  LineReader reader(platform, state, setup.sizes.read_block, setup.path, setup.words);
  FormType form({channel, platform, state, options, setup.words}, std::forward<Extra>(extra)...);
  return Checker(options, setup.path, state, channel, reader, form).Run(files);
}

// Checks each of `files` in the form of the table that options.form names. Answers the exit
// status.
int CheckDatabases(Platform& platform, const RunOptions& options, std::span<char* const> files,
                   RunSetup setup = {});

}  // namespace zavtok

#endif  // ZAVTOK_CHECKER_CHECKER_H_
