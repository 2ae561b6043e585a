/*
 * Turns each diagnostic and note into a self-contained record appended to one growing array shared
 * with the caller. Diagnostics arrive one by one, while notes come together when their database
 * ends, so they follow its diagnostics. Running out of memory goes into the run state, not back to
 * the caller.
 */
#include "checker/forms/collecting_form.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace zavtok {

bool KeptFindings::Add(const KeptFinding& record) {
  if (size_ == capacity_) {
    // Capacity goes 0, 64, 128, 256: the floor matters on the first call, where doubling 0 stays
    // 0.
    const size_t capacity = std::max<size_t>(2 * capacity_, 64);
    const size_t words = capacity * sizeof(KeptFinding) / sizeof(uint64_t);
    std::unique_ptr<uint64_t[], FreeWords> memory(words_(words));
    if (memory == nullptr) return false;
    auto* records = reinterpret_cast<KeptFinding*>(memory.get());
    if (size_ > 0) std::memcpy(static_cast<void*>(records), records_, size_ * sizeof(KeptFinding));
    // Releases the old block, so the copy comes first and `record` must not lie inside this array.
    memory_ = std::move(memory);
    records_ = records;
    capacity_ = capacity;
  }
  std::memcpy(static_cast<void*>(records_ + size_), &record, sizeof record);
  ++size_;
  return true;
}

void CollectingForm::Keep(const Diagnostic& diagnostic) {
  KeptFinding record;
  record.what = diagnostic.what;
  record.kind = diagnostic.kind;
  // Opened must have run first, or this wraps below zero.
  record.database = opened_ - 1;
  record.line = diagnostic.line;
  record.column = diagnostic.column;
  record.end_column = EndColumnOf(diagnostic);
  const std::string_view text = diagnostic.text.substr(0, kEchoLength);
  std::memcpy(record.text, text.data(), text.size());
  record.text_length = text.size();
  if (HasRelatedLine(diagnostic)) {
    record.related_line = diagnostic.related_line;
    std::copy_n(diagnostic.levels, kLevelCount, record.levels);
  }
  if (diagnostic.what == Finding::Layout) {
    // Reason and fix are worked out from the whole line, not the clipped echo.
    record.reason = LayoutReason(diagnostic.kind, diagnostic.text);
    record.has_fix = FindLayoutFix(diagnostic.kind, diagnostic.text, &record.fix);
  }
  Add(record);
}

void CollectingForm::EndDatabase(const DatabaseEnd& database) {
  for (const Note& note : database.notes) {
    KeptFinding record;
    record.is_note = true;
    record.note_kind = note.kind;
    record.database = opened_ - 1;
    record.line = note.line;
    record.column = note.column;
    record.end_column = note.column + 1;
    record.count = note.count;
    Add(record);
  }
}

void CollectingForm::Add(const KeptFinding& record) {
  // The record is dropped and the caller carries on.
  if (!into_.Add(record)) state_.RecordFailure(Side::Output, kStandardOutputName, ENOMEM);
}

}  // namespace zavtok
