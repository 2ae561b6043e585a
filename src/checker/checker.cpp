#include "checker/checker.h"

#include <cstring>

#include "checker/entry_layout.h"

namespace zavtok {

Checker::Checker(Platform& platform, BufferSizes sizes, RunOptions options, CheckPath path)
    : platform_(platform),
      options_(options),
      path_(path),
      channel_(platform, state_, sizes.output_buffer),
      form_(channel_, platform, options_),
      reader_(platform, state_, sizes.read_block,
              path == CheckPath::kFast ? ReaderPath::kFast : ReaderPath::kPlain) {}

int Checker::Run(const char* file, bool clear_screen) {
  // The forms made for tools are lines for a tool or a log, never a screen to draw.
  channel_.Start(clear_screen && options_.form == FormKind::kReport);
  form_.WriteBanner();

  if (file == nullptr) {
    reader_.Open(kDatabaseName);
  } else if (std::strcmp(file, kStandardInputOperand) == 0) {
    reader_.Open(kStandardInputName, LineReader::Source::kStandardInput);
  } else {
    reader_.Open(file, LineReader::Source::kNamed);
  }
  form_.SetDatabase(reader_.name(), file != nullptr);
  database_size_ = reader_.QueryFileSize();
  form_.WriteSizeLine(database_size_);

  counters_ = RunCounters{};
  last_ids_ = LastIds{};
  if (path_ == CheckPath::kFast) {
    CheckLinesFast();
  } else {
    while (!reader_.AtEnd()) {
      reader_.ReadLine(line_);
      HandleLine(line_.View());
    }
  }
  reader_.Close();

  const bool reached_end = !state_.Halted();
  // An interrupted run says nothing more: what it read is not the whole text.
  const TextNotes notes = state_.interrupted() ? TextNotes() : reader_.notes();
  const int64_t note_count =
      state_.interrupted() ? 0 : form_.NoteCount(counters_, notes, database_size_, reached_end);
  form_.WriteEnd(counters_, notes, database_size_, reached_end);
  int status = channel_.EndRun(kStatusDone);
  if (!state_.interrupted())
    form_.WriteNotesAfterRun(counters_, notes, database_size_, reached_end);
  if (status == kStatusDone && options_.strict && (form_.diagnostics() > 0 || note_count > 0)) {
    status = kStatusFindings;
  }
  return status;
}

void Checker::HandleLine(std::string_view line) {
  lineHandled_ = false;
  const EntryKind kind = ClassifyLine(line);
  ++counters_[kind];
  if (kind != EntryKind::Unknown) {
    lineHandled_ = true;
    if (kind != EntryKind::Blank && kind != EntryKind::Comment) CheckEntryLine(kind, line);
  }
  if (!lineHandled_) {
    form_.Write({reader_.line_number(), Finding::kUnknown, EntryKind::Unknown, line, nullptr});
  }
}

int CheckDatabases(Platform& platform, const RunOptions& options, char* const* files, int count) {
  // Which status wins over several runs: an interrupt, then a failure, then findings.
  const auto rank = [](int status) {
    switch (status) {
      case kStatusInterrupted:
        return 3;
      case kStatusIoFailure:
        return 2;
      case kStatusFindings:
        return 1;
      default:
        return 0;
    }
  };
  if (count == 0) return Checker(platform, {}, options).Run();
  int status = kStatusDone;
  for (int i = 0; i < count; ++i) {
    const int run = Checker(platform, {}, options).Run(files[i], i == 0);
    if (rank(run) > rank(status)) status = run;
    if (run == kStatusInterrupted) break;
  }
  return status;
}

}  // namespace zavtok
