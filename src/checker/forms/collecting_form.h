// A form that keeps what the check finds instead of writing it, for a caller that shows the
// findings itself: the language server, a test. Each diagnostic and note becomes a record that
// outlives the call that handed it over, with its extent, its reason and its fix, which only such
// a form asks for. Not in the table: --format does not offer it, and the checker runs it as it
// runs any form, fast path included. Owns the records, in memory from the run's word source.
#ifndef ZAVTOK_CHECKER_FORMS_COLLECTING_FORM_H_
#define ZAVTOK_CHECKER_FORMS_COLLECTING_FORM_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <type_traits>

#include "checker/entry_kind.h"
#include "checker/forms/form.h"
#include "checker/forms/message.h"
#include "checker/hex_field.h"
#include "checker/layout_check.h"
#include "checker/notes.h"
#include "textio/word_source.h"

namespace zavtok {

// One diagnostic or one note as a record of its own.
struct KeptFinding {
  // A note (note_kind, count) or a diagnostic (what, kind).
  bool is_note = false;
  Finding what = Finding::Unknown;
  EntryKind kind = EntryKind::Unknown;
  NoteKind note_kind = NoteKind::NoEntries;
  // Which of the run's databases it is of, counting from 0.
  size_t database = 0;
  // The line and the byte of it that it is about, counting from 1, and the column past the last
  // byte of what is wrong (EndColumnOf; a note's is its column plus one).
  int64_t line = 0;
  int64_t column = 0;
  int64_t end_column = 0;
  // A note's count, -1 where it is not known.
  int64_t count = 0;
  // An order or duplicate diagnostic's: the line it is measured against, and the last ID of each
  // level as it stood before the line, as its key (-1 for none).
  int64_t related_line = 0;
  IdKey levels[kLevelCount] = {};
  // The database's bytes the wording shows: the echo of a layout or unknown line (its first
  // kEchoLength bytes), or the ID field of an order or duplicate diagnostic.
  char text[kEchoLength] = {};
  size_t text_length = 0;
  // A layout diagnostic's reason (LayoutReason), empty for the others, and its one safe fix.
  ReasonText reason;
  bool has_fix = false;
  LayoutFix fix;

  // The diagnostic as the forms' wording takes it (ComposeMessage, ComposeRelated); its views
  // are into this record. Only for a diagnostic.
  Diagnostic AsDiagnostic() const {
    return {line, what, kind, {text, text_length}, levels, column, related_line};
  }
  // The note as ComposeNoteText takes it. Only for a note.
  Note AsNote() const { return {note_kind, line, count, column}; }
};

// The records a CollectingForm keeps, in the order the check hands them over: an array that grows
// by doubling, in words from a WordSource, so that a run out of memory fails as any run does.
class KeptFindings {
 public:
  explicit KeptFindings(WordSource words = NewZeroedWords) : words_(words) {}

  std::span<const KeptFinding> View() const { return {records_, size_}; }
  // Appends `record`; false, keeping what it held, when no more memory can be had.
  bool Add(const KeptFinding& record);
  // Forgets every record and keeps the memory, for the next run.
  void Clear() { size_ = 0; }

 private:
  static_assert(std::is_trivially_copyable_v<KeptFinding> && alignof(KeptFinding) <= 8 &&
                    sizeof(KeptFinding) % sizeof(uint64_t) == 0,
                "a record lives in whole words and moves by copying");
  WordSource words_;
  std::unique_ptr<uint64_t[], FreeWords> memory_;
  KeptFinding* records_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

class CollectingForm final : public Form {
 public:
  static constexpr bool kKeepsRelatedLines = true;

  // Keeps into `into`, which must outlive the form.
  CollectingForm(const FormContext& context, KeptFindings& into) : Form(context), into_(into) {}

  void Opened(const DatabaseStart&) override { ++opened_; }
  void FastWriter(const Diagnostic& diagnostic) { Keep(diagnostic); }
  void EndDatabase(const DatabaseEnd& database) override;

 private:
  void WriteDiagnostic(const Diagnostic& diagnostic) override { Keep(diagnostic); }
  void Keep(const Diagnostic& diagnostic);
  // Adds `record`; a run that cannot keep it fails as its output would.
  void Add(const KeptFinding& record);

  KeptFindings& into_;
  // The databases opened so far: the current one is opened_ - 1.
  size_t opened_ = 0;
};

}  // namespace zavtok

#endif  // ZAVTOK_CHECKER_FORMS_COLLECTING_FORM_H_
