// The notes of a database: what its text held that its author may not have meant, and that the
// report's lines do not show (a line feed without its carriage return, a carriage return without
// its line feed, UTF-8 text, a line cut at the limit, a Ctrl-Z before the end, no entry at all).
// Made once from what the reader counted, as facts; each form writes them in its own way, with the
// one wording made here.
#ifndef ZAVTOK_CHECKER_NOTES_H_
#define ZAVTOK_CHECKER_NOTES_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "textio/line_reader.h"
#include "textio/message_line.h"

namespace zavtok {

// What a note tells of, in the order the notes are written.
enum class NoteKind {
  ByteOrderMark,
  StrayLineFeeds,
  LoneCarriageReturns,
  Utf8Text,
  LongLines,
  CtrlZ,
  NoEntries
};
inline constexpr size_t kNoteKindCount = static_cast<size_t>(NoteKind::NoEntries) + 1;

// One note, as what it is rather than as text.
struct Note {
  NoteKind kind;
  // The line it is about, counting from 1.
  int64_t line;
  // How many of what it tells of the text holds: lines, line feeds, or (CtrlZ) the bytes after
  // the Ctrl-Z; -1 where that is not known (a Ctrl-Z in a source of unknown size).
  int64_t count;
  // The byte of that line it is about, counting from 1: the stray LF, the lone CR, the first byte
  // of the first UTF-8 sequence, the 256th of a long line, the Ctrl-Z; 1 where the note is about
  // the line as a whole.
  int64_t column;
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

// Hands `sink` the wording of `note` in pieces: sink.Add(std::string_view) for the words,
// sink.AddNumber(int64_t) for a number in decimal, sink.AddName() where the database's name
// stands, so that each form shows the name in its own way.
template <typename Sink>
constexpr void ComposeNoteText(const Note& note, Sink& sink) {
  const bool one = note.count == 1;
  switch (note.kind) {
    case NoteKind::ByteOrderMark:
      sink.AddName();
      sink.Add(" begins with a UTF-8 byte order mark");
      break;
    case NoteKind::StrayLineFeeds:
      sink.AddNumber(note.count);
      sink.Add(one ? " line feed" : " line feeds");
      sink.Add(
          " without a carriage return: this format ends lines with CR LF, so those lines ran "
          "together (unix2dos converts the file)");
      sink.Add(one ? "; it is in line " : "; the first is in line ");
      sink.AddNumber(note.line);
      break;
    case NoteKind::LoneCarriageReturns:
      sink.AddNumber(note.count);
      sink.Add(one ? " line ends" : " lines end");
      sink.Add(
          " with a CR alone, not CR LF (a file converted to DOS line ends twice has CR CR LF)");
      sink.Add(one ? ": line " : "; the first is line ");
      sink.AddNumber(note.line);
      break;
    case NoteKind::Utf8Text:
      sink.AddNumber(note.count);
      sink.Add(one ? " line holds" : " lines hold");
      sink.Add(" UTF-8 text, but this format is code page 437 (iconv -f UTF-8 -t CP437 converts ");
      sink.Add(one ? "it): line " : "them); the first is line ");
      sink.AddNumber(note.line);
      break;
    case NoteKind::LongLines:
      sink.AddNumber(note.count);
      sink.Add(one ? " line longer than 255 bytes was cut: line "
                   : " lines longer than 255 bytes were cut; the first is line ");
      sink.AddNumber(note.line);
      break;
    case NoteKind::CtrlZ:
      sink.Add("a Ctrl-Z at line ");
      sink.AddNumber(note.line);
      sink.Add(" ends the text; the ");
      if (one) {
        sink.Add("byte after it was");
      } else if (note.count > 1) {
        sink.AddNumber(note.count);
        sink.Add(" bytes after it were");
      } else {
        sink.Add("bytes after it were");
      }
      sink.Add(" not checked");
      break;
    case NoteKind::NoEntries:
      sink.AddName();
      sink.Add(" holds no entry line");
      break;
  }
}

// The most bytes a note's text takes when each number takes at most `number_room` and the name
// `name_room`: the longest over every kind and count, counted as ComposeNoteText hands it over.
consteval size_t LongestNoteText(size_t number_room, size_t name_room) {
  struct Counting {
    size_t number_room;
    size_t name_room;
    size_t size = 0;
    constexpr void Add(std::string_view text) { size += text.size(); }
    constexpr void AddNumber(int64_t) { size += number_room; }
    constexpr void AddName() { size += name_room; }
  };
  size_t longest = 0;
  for (size_t kind = 0; kind < kNoteKindCount; ++kind) {
    for (const int64_t count : {int64_t{-1}, int64_t{1}, int64_t{2}}) {
      Counting sink{number_room, name_room};
      ComposeNoteText(Note{static_cast<NoteKind>(kind), 1, count, 1}, sink);
      longest = sink.size > longest ? sink.size : longest;
    }
  }
  return longest;
}

// The wording of `note`, of the database named `name` (its bytes outside printable ASCII shown as
// '?'), appended to `out`: the notes on standard error.
void AddNoteText(const Note& note, std::string_view name, MessageLine& out);

}  // namespace zavtok

#endif  // ZAVTOK_CHECKER_NOTES_H_
