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
// bytes (the echo and the ID field).
template <typename Sink>
void ComposeMessage(const Diagnostic& diagnostic, Sink& sink) {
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
