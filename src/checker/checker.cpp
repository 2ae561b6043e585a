/*
 * Drives a run over the databases one after another and turns the outcome into an exit status. Run
 * brackets the databases between the channel's and the form's begin and end calls; CheckDatabase
 * opens one, clears the state kept per database, and walks its lines by the fast or the plain
 * path. HandleLine is the plain path's step, sorting a line by kind. Both paths feed the same
 * counters and form, so the closing notes are gathered in one place.
 */
#include "checker/checker.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "checker/entry_layout.h"
#include "checker/forms/form_table.h"
#include "checker/notes.h"

namespace zavtok {

Checker::Checker(const RunOptions& options, CodePath path, RunState& state, ConsoleChannel& channel,
                 LineReader& reader, Form& form, FastWalk fast_walk)
    : options_(options),
      path_(path),
      state_(state),
      channel_(channel),
      reader_(reader),
      form_(form),
      fast_walk_(fast_walk) {}

int Checker::Run(std::span<char* const> files) {
  // The hooks are held from here to EndRun, whatever the number of databases.
  channel_.Start(form_.DrawsOnScreen());
  form_.BeginRun({files});
  if (files.empty()) {
    CheckDatabase(nullptr);
  } else {
    for (const char* file : files) {
      CheckDatabase(file);
      // Tested only after CheckDatabase returns, so a database cut short still gets its closing
      // calls.
      if (state_.RunEnding()) break;
    }
  }
  form_.EndRun();
  int status = channel_.EndRun(kStatusDone);
  // Only a run that otherwise succeeded becomes kStatusFindings; a failure or an interrupt keeps
  // its own status.
  if (status == kStatusDone && options_.strict && findings_) status = kStatusFindings;
  return status;
}

void Checker::CheckDatabase(const char* file) {
  channel_.BeginDatabase();
  form_.BeginDatabase();
  if (file == nullptr) {
    reader_.Open(kDatabaseName);
  } else if (std::strcmp(file, kStandardInputOperand) == 0) {
    reader_.Open(options_.label != nullptr ? options_.label : kStandardInputName,
                 LineReader::Source::StandardInput);
  } else {
    reader_.Open(file, LineReader::Source::Named);
  }
  const int64_t size = reader_.QueryFileSize();
  form_.Opened({reader_.name(), file != nullptr, size, reader_.SizeKnown()});

  // Without these resets the first entry of a database would be compared with the last IDs of the
  // one before. findings_ is left alone, as it speaks for the whole run.
  counters_ = RunCounters{};
  last_ids_ = LastIds{};
  std::fill(std::begin(last_lines_), std::end(last_lines_), 0);
  // The form's count runs on across databases: 4 before and 7 after means 3 for this one.
  const int64_t diagnostics_before = form_.diagnostics();
  if (path_ == CodePath::Fast) {
    fast_walk_(*this, form_);
  } else {
    while (!reader_.AtEnd()) {
      reader_.ReadLine(line_);
      HandleLine(line_.View());
    }
  }
  reader_.Close();

  const bool reached_end = !state_.Halted();
  // An interrupted run says nothing more: what it read is not the whole text.
  const NoteList notes =
      state_.interrupted() ? NoteList()
                           : CollectNotes(reader_.notes(), counters_.Entries(), size, reached_end);
  const DatabaseEnd end = {counters_, notes.View(), form_.diagnostics() - diagnostics_before,
                           reached_end, state_.input_failure()};
  form_.EndDatabase(end);
  channel_.EndDatabase();
  if (!state_.interrupted()) form_.AfterOutput(end);
  if (end.diagnostics > 0 || !end.notes.empty()) findings_ = true;
}

void Checker::HandleLine(std::string_view line) {
  // The per-line flag of the classification: set by whichever step takes the line.
  bool lineHandled = false;
  const EntryKind kind = ClassifyLine(line);
  // Counted before the entry checks, so an entry with a bad layout still counts towards its kind.
  ++counters_[kind];
  if (kind != EntryKind::Unknown) {
    lineHandled = true;
    if (kind != EntryKind::Blank && kind != EntryKind::Comment) CheckEntryLine(kind, line);
  }
  if (!lineHandled) {
    const LevelKeys levels = KeysOfLevels();
    form_.Write({reader_.line_number(), Finding::Unknown, EntryKind::Unknown, line, levels.data(),
                 kLineColumn, 0});
  }
}

int CheckDatabases(Platform& platform, const RunOptions& options, std::span<char* const> files,
                   RunSetup setup) {
  // Turns the form chosen at run time into a compile-time type, which the fast walk is built for.
  return WithFormType(options.form, [&]<typename FormType>() {
    return CheckDatabasesAs<FormType>(platform, options, files, setup);
  });
}

}  // namespace zavtok
