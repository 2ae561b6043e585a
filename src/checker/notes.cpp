#include "checker/notes.h"

#include "checker/number_text.h"

namespace zavtok {

NoteList CollectNotes(const TextNotes& text, int64_t entries, int64_t size, bool reached_end) {
  NoteList notes;
  const auto add = [&notes](NoteKind kind, int64_t line, int64_t count) {
    notes.of[notes.size++] = {kind, line, count};
  };
  if (text.byte_order_mark) add(NoteKind::ByteOrderMark, 1, 1);
  if (text.stray_line_feeds > 0) {
    add(NoteKind::StrayLineFeeds, text.first_stray_line, text.stray_line_feeds);
  }
  if (text.long_lines > 0) add(NoteKind::LongLines, text.first_long_line, text.long_lines);
  if (text.ctrl_z) {
    // A regular file's size tells how many bytes the Ctrl-Z hid; a pipe's says nothing.
    const int64_t after = size > text.ctrl_z_offset ? size - text.ctrl_z_offset - 1 : -1;
    if (after > 0 || (after < 0 && text.bytes_after_ctrl_z)) {
      add(NoteKind::CtrlZ, text.ctrl_z_line, after);
    }
  }
  // Only a text read to its end is known to hold none.
  if (entries == 0 && reached_end) add(NoteKind::NoEntries, 1, 0);
  return notes;
}

void AddNoteText(const Note& note, std::string_view name, MessageLine& out) {
  const bool one = note.count == 1;
  switch (note.kind) {
    case NoteKind::ByteOrderMark:
      out.AddShown(name).Add(" begins with a UTF-8 byte order mark");
      break;
    case NoteKind::StrayLineFeeds:
      out.Add(DecimalText(note.count).View());
      out.Add(one ? " line feed" : " line feeds");
      out.Add(
          " without a carriage return: this format ends lines with CR LF, so those lines ran "
          "together (unix2dos converts the file)");
      out.Add(one ? "; it is in line " : "; the first is in line ");
      out.Add(DecimalText(note.line).View());
      break;
    case NoteKind::LongLines:
      out.Add(DecimalText(note.count).View());
      out.Add(one ? " line longer than 255 bytes was cut: line "
                  : " lines longer than 255 bytes were cut; the first is line ");
      out.Add(DecimalText(note.line).View());
      break;
    case NoteKind::CtrlZ:
      out.Add("a Ctrl-Z at line ").Add(DecimalText(note.line).View());
      out.Add(" ends the text; the ");
      if (one) {
        out.Add("byte after it was");
      } else if (note.count > 1) {
        out.Add(DecimalText(note.count).View()).Add(" bytes after it were");
      } else {
        out.Add("bytes after it were");
      }
      out.Add(" not checked");
      break;
    case NoteKind::NoEntries:
      out.AddShown(name).Add(" holds no entry line");
      break;
  }
}

}  // namespace zavtok
