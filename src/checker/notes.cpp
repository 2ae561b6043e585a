#include "checker/notes.h"

#include "checker/number_text.h"

namespace zavtok {

NoteList CollectNotes(const TextNotes& text, int64_t entries, int64_t size, bool reached_end) {
  NoteList notes;
  const auto add = [&notes](NoteKind kind, int64_t line, int64_t count, int64_t column) {
    notes.of[notes.size++] = {kind, line, count, column};
  };
  if (text.byte_order_mark) add(NoteKind::ByteOrderMark, 1, 1, 1);
  if (text.stray_line_feeds > 0) {
    add(NoteKind::StrayLineFeeds, text.first_stray_line, text.stray_line_feeds,
        text.first_stray_column);
  }
  if (text.lone_carriage_returns > 0) {
    add(NoteKind::LoneCarriageReturns, text.first_lone_cr_line, text.lone_carriage_returns,
        text.first_lone_cr_column);
  }
  if (text.utf8_lines > 0) {
    add(NoteKind::Utf8Text, text.first_utf8_line, text.utf8_lines, text.first_utf8_column);
  }
  // The first byte past the limit is the one the note is about.
  if (text.long_lines > 0) {
    add(NoteKind::LongLines, text.first_long_line, text.long_lines, int64_t{kLineLimit} + 1);
  }
  if (text.ctrl_z) {
    // A regular file's size tells how many bytes the Ctrl-Z hid; a pipe's says nothing.
    const int64_t after = size > text.ctrl_z_offset ? size - text.ctrl_z_offset - 1 : -1;
    if (after > 0 || (after < 0 && text.bytes_after_ctrl_z)) {
      add(NoteKind::CtrlZ, text.ctrl_z_line, after, text.ctrl_z_column);
    }
  }
  // Only a text read to its end is known to hold none.
  if (entries == 0 && reached_end) add(NoteKind::NoEntries, 1, 0, 1);
  return notes;
}

void AddNoteText(const Note& note, std::string_view name, MessageLine& out) {
  struct Shown {
    MessageLine& out;
    std::string_view name;
    void Add(std::string_view text) { out.Add(text); }
    void AddNumber(int64_t n) { out.Add(DecimalText(n).View()); }
    void AddName() { out.AddName(name); }
  } sink{out, name};
  ComposeNoteText(note, sink);
}

}  // namespace zavtok
