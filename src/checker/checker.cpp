#include "checker/checker.h"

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

int Checker::Run() {
  channel_.Start();
  form_.WriteBanner();

  reader_.Open(kDatabaseName);
  form_.SetDatabase(reader_.name());
  database_size_ = reader_.QueryFileSize();
  form_.WriteSizeLine(database_size_);

  counters_ = RunCounters{};
  last_ids_ = LastIds{};
  last_keys_ = LastKeys{};
  if (path_ == CheckPath::kFast) {
    CheckLinesFast();
  } else {
    while (!reader_.AtEnd()) {
      reader_.ReadLine(line_);
      HandleLine(line_.View());
    }
  }
  reader_.Close();

  form_.WriteSummary(counters_);
  const int status = channel_.EndRun(kStatusDone);
  // An interrupted run says nothing more: what it read is not the whole text.
  if (!state_.interrupted()) form_.WriteNotes(reader_.notes());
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

}  // namespace zavtok
