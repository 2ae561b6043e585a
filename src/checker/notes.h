// The notes of a database: what its text held that its author may not have meant, and that the
// report's lines do not show (a line feed without its carriage return, a line cut at the limit, a
// Ctrl-Z before the end, no entry at all). Made once from what the reader counted, as facts; each
// form writes them in its own way, with the one wording made here.
#ifndef ZAVTOK_CHECKER_NOTES_H_
#define ZAVTOK_CHECKER_NOTES_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/message_line.h"
#include "textio/line_reader.h"

namespace zavtok {

// What a note tells of, in the order the notes are written.
enum class NoteKind { ByteOrderMark, StrayLineFeeds, LongLines, CtrlZ, NoEntries };
inline constexpr size_t kNoteKindCount = static_cast<size_t>(NoteKind::NoEntries) + 1;

// One note, as what it is rather than as text.
struct Note {
  NoteKind kind;
  // The line it is about, counting from 1.
  int64_t line;
  // How many of what it tells of the text holds: lines, line feeds, or (CtrlZ) the bytes after
  // the Ctrl-Z; -1 where that is not known (a Ctrl-Z in a source of unknown size).
  int64_t count;
};

// The notes of one database, at most one of each kind.
struct NoteList {
  Note of[kNoteKindCount];
  size_t size = 0;

  std::span<const Note> View() const { return {of, size}; }
};

// The notes of a database whose reader counted `text`, that showed `entries` entry lines and whose
// size is `size` bytes (0 when unknown); `reached_end`: it was read to its end.
NoteList CollectNotes(const TextNotes& text, int64_t entries, int64_t size, bool reached_end);

// The wording of `note`, of the database named `name` as the output shows it, appended to `out`.
void AddNoteText(const Note& note, std::string_view name, MessageLine& out);

}  // namespace zavtok

#endif  // ZAVTOK_CHECKER_NOTES_H_
