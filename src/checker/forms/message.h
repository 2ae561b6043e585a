// The message of a diagnostic as the report words it, in pieces: the one statement of the wording
// that every form's plain writer composes from, and that the fast stores of fixed_stores.h must
// match byte for byte.
#ifndef ZAVTOK_CHECKER_FORMS_MESSAGE_H_
#define ZAVTOK_CHECKER_FORMS_MESSAGE_H_

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "checker/entry_layout.h"
#include "checker/forms/form.h"
#include "checker/hex_field.h"

namespace zavtok {

// The text of a context ID: its key's four digits, or kNoIdText for a level with none.
inline HexWordText ContextIdText(IdKey key) {
  HexWordText text;
  if (key < 0) {
    std::memcpy(text.bytes, kNoIdText.data(), sizeof text.bytes);
  } else {
    const uint32_t digits = __builtin_bswap32(static_cast<uint32_t>(key));
    std::memcpy(text.bytes, &digits, sizeof text.bytes);
  }
  return text;
}

// Hands `sink` the pieces of the report's message of `diagnostic`, as its line shows it after any
// place: sink.Add(std::string_view) for the report's own words, sink.AddData for the database's
// bytes (the echo and the ID field). Inlined into each writer, so that a sink's constant choices
// (escaped a run at a time or one byte after another) fold into it.
template <typename Sink>
[[gnu::always_inline]] inline void ComposeMessage(const Diagnostic& diagnostic, Sink& sink) {
  const EntryLayout& layout = Layout(diagnostic.kind);
  switch (diagnostic.what) {
    case Finding::Unknown:
    case Finding::Layout:
      sink.Add(diagnostic.what == Finding::Unknown ? kUnknownLabel : layout.error_label);
      sink.AddData(diagnostic.text.substr(0, kEchoLength));
      break;
    case Finding::OutOfOrder:
    case Finding::Duplicate:
      sink.Add(layout.message_word);
      sink.AddData(diagnostic.text);
      for (size_t i = 0; i < layout.context_count; ++i) {
        sink.Add(layout.context[i].prefix);
        sink.Add(ContextIdText(diagnostic.levels[layout.context[i].level]).View());
      }
      if (layout.context_count > 0) sink.Add(kContextEnd);
      sink.Add(diagnostic.what == Finding::OutOfOrder ? kOutOfOrderEnding : kDuplicatedEnding);
      break;
  }
}

// The words of the note at the line an order or duplicate diagnostic is measured against: "the
// same ID as line L" for a duplicate, "the DEVICE before it, 0046" for an order fault.
inline constexpr std::string_view kSameIdAsLine = "the same ID as line ";
inline constexpr std::string_view kRelatedOrderStart = "the ";
inline constexpr std::string_view kRelatedOrderBefore = " before it, ";

// The word that names a kind in its order line, without the blank after it: "DEVICE".
constexpr std::string_view KindWord(const EntryLayout& layout) {
  return layout.message_word.substr(0, layout.message_word.size() - 1);
}

// The last ID of the kind's own level as its digits, of the kind's width: what an order or
// duplicate diagnostic was measured against.
inline std::string_view OwnIdText(const Diagnostic& diagnostic, HexWordText& text) {
  const EntryLayout& layout = Layout(diagnostic.kind);
  text = ContextIdText(diagnostic.levels[layout.own_level]);
  return text.View().substr(0, layout.id_width);
}

// Hands `sink` the text of the note at diagnostic.related_line, for an order or duplicate
// diagnostic: sink.Add(std::string_view) for the words and the ID, sink.AddNumber for the line.
template <typename Sink>
void ComposeRelated(const Diagnostic& diagnostic, Sink& sink) {
  if (diagnostic.what == Finding::Duplicate) {
    sink.Add(kSameIdAsLine);
    sink.AddNumber(diagnostic.line);
    return;
  }
  HexWordText id;
  sink.Add(kRelatedOrderStart);
  sink.Add(KindWord(Layout(diagnostic.kind)));
  sink.Add(kRelatedOrderBefore);
  sink.Add(OwnIdText(diagnostic, id));
}

// The most bytes the text of a related note takes when its number takes `number_room`.
constexpr size_t LongestRelated(size_t number_room) {
  size_t longest = kSameIdAsLine.size() + number_room;
  for (size_t kind = 0; kind < kEntryKindCount; ++kind) {
    const EntryLayout layout = LayoutOf(static_cast<EntryKind>(kind));
    if (layout.message_word.empty()) continue;
    longest = std::max(longest, kRelatedOrderStart.size() + layout.message_word.size() +
                                    kRelatedOrderBefore.size() + layout.id_width);
  }
  return longest;
}

// Whether a diagnostic is measured against an earlier line.
constexpr bool HasRelatedLine(const Diagnostic& diagnostic) {
  return diagnostic.what == Finding::OutOfOrder || diagnostic.what == Finding::Duplicate;
}

// The most bytes a message takes when the database's bytes in it take at most `data_room(size)`
// for `size` bytes of them: the longest over every kind and finding.
template <typename DataRoom>
constexpr size_t LongestMessage(DataRoom data_room) {
  size_t longest = 0;
  for (size_t kind = 0; kind < kEntryKindCount; ++kind) {
    const EntryLayout layout = LayoutOf(static_cast<EntryKind>(kind));
    const size_t label = std::max(layout.error_label.size(), kUnknownLabel.size());
    size_t order = layout.message_word.size() + data_room(layout.id_width);
    for (size_t i = 0; i < layout.context_count; ++i) order += layout.context[i].prefix.size() + 4;
    order += kContextEnd.size() + std::max(kOutOfOrderEnding.size(), kDuplicatedEnding.size());
    longest = std::max({longest, label + data_room(kEchoLength), order});
  }
  return longest;
}

}  // namespace zavtok

#endif  // ZAVTOK_CHECKER_FORMS_MESSAGE_H_
