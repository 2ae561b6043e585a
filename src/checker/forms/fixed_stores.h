// The fast writers' internals: a diagnostic's line as fixed-size stores into the room the channel
// gives, each piece one store of a whole padded slot. Only the fast writers of the report and gcc
// forms include this; message.h states the same bytes plainly. The rule every store here keeps: it
// writes at most its slot past where the line has come, and the longest line, every slot counted,
// fits the channel's line room (each form holds that with a static_assert on LongestStoredLine).
#ifndef ZAVTOK_CHECKER_FORMS_FIXED_STORES_H_
#define ZAVTOK_CHECKER_FORMS_FIXED_STORES_H_

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "checker/entry_kind.h"
#include "checker/entry_layout.h"
#include "checker/forms/form.h"
#include "checker/forms/message.h"
#include "checker/forms/tool_text.h"
#include "checker/number_text.h"
#include "textio/line_reader.h"

namespace zavtok {

// A text held with room after it for one fixed-size store of Size bytes; the bytes past its length
// are zeros.
template <size_t Size>
struct StoredText {
  char bytes[Size];
  size_t length;
};

namespace fixed_stores_detail {

// Called where a text is longer than its slot: not a constant, so such a text does not compile.
inline void TextLongerThanItsSlot() {}

template <size_t Size>
consteval StoredText<Size> Stored(std::string_view text) {
  if (text.size() > Size) TextLongerThanItsSlot();
  StoredText<Size> stored{};
  for (size_t i = 0; i < text.size(); ++i) stored.bytes[i] = text[i];
  stored.length = text.size();
  return stored;
}

// The wording of one kind, each piece ready for one store.
struct StoredWording {
  StoredText<32> error_label;
  StoredText<16> message_word;
  StoredText<16> context[4];
};

consteval std::array<StoredWording, kEntryKindCount> MakeWordings() {
  std::array<StoredWording, kEntryKindCount> wordings{};
  for (size_t kind = 0; kind < kEntryKindCount; ++kind) {
    const EntryLayout layout = LayoutOf(static_cast<EntryKind>(kind));
    wordings[kind].error_label = Stored<32>(layout.error_label);
    wordings[kind].message_word = Stored<16>(layout.message_word);
    for (size_t i = 0; i < layout.context_count; ++i) {
      wordings[kind].context[i] = Stored<16>(layout.context[i].prefix);
    }
  }
  return wordings;
}

inline constexpr std::array<StoredWording, kEntryKindCount> kWordings = MakeWordings();
inline constexpr StoredText<32> kUnknownStored = Stored<32>(kUnknownLabel);

// The endings of an order line, without and with the context's end.
consteval StoredText<16> Ending(bool with_context, std::string_view ending) {
  char text[16] = {};
  size_t length = 0;
  if (with_context) {
    for (const char c : kContextEnd) text[length++] = c;
  }
  for (const char c : ending) {
    if (length == sizeof text) TextLongerThanItsSlot();
    text[length++] = c;
  }
  return Stored<16>(std::string_view(text, length));
}
inline constexpr StoredText<16> kEndings[2][2] = {
    {Ending(false, kDuplicatedEnding), Ending(false, kOutOfOrderEnding)},
    {Ending(true, kDuplicatedEnding), Ending(true, kOutOfOrderEnding)},
};

// One store of the whole padded text; the line goes on after its true length.
template <size_t Size>
[[gnu::always_inline]] inline unsigned char* Store(unsigned char* out,
                                                   const StoredText<Size>& text) {
  std::memcpy(out, text.bytes, Size);
  return out + text.length;
}

// A label, then the echo: as one store of kLineSlack bytes, of which the first kEchoLength count,
// or escaped through `escapes`.
[[gnu::always_inline]] inline unsigned char* StoreEcho(unsigned char* out,
                                                       const StoredText<32>& label,
                                                       std::string_view line,
                                                       const EscapeTable* escapes) {
  out = Store(out, label);
  static_assert(kEchoLength <= LineReader::kLineSlack);
  if (escapes != nullptr) return StoreEscaped(out, line.substr(0, kEchoLength), *escapes);
  std::memcpy(out, line.data(), LineReader::kLineSlack);
  return out + std::min(line.size(), kEchoLength);
}

[[gnu::always_inline]] inline unsigned char* StoreOrder(unsigned char* out,
                                                        const Diagnostic& diagnostic,
                                                        const EscapeTable* escapes) {
  const EntryLayout& layout = Layout(diagnostic.kind);
  const StoredWording& wording = kWordings[static_cast<size_t>(diagnostic.kind)];
  out = Store(out, wording.message_word);
  // The field as it stands, at most the widest ID field of the line, stored as 8 bytes.
  if (escapes == nullptr) {
    std::memcpy(out, diagnostic.text.data(), 8);
    out += diagnostic.text.size();
  } else {
    out = StoreEscaped(out, diagnostic.text, *escapes);
  }
  for (size_t i = 0; i < layout.context_count; ++i) {
    out = Store(out, wording.context[i]);
    std::memcpy(out, ContextIdText(diagnostic.levels[layout.context[i].level]).bytes, 4);
    out += 4;
  }
  return Store(out, kEndings[layout.context_count > 0][diagnostic.what == Finding::OutOfOrder]);
}

}  // namespace fixed_stores_detail

// The report's message of `diagnostic`, message.h's bytes, as fixed-size stores from `out`: the
// database's bytes as they are, or escaped through `escapes` when it is not null. Answers where
// the message ends. The text must have LineReader::kLineSlack bytes readable from its start, as
// the views of NextLine have.
[[gnu::always_inline]] inline unsigned char* StoreMessage(unsigned char* out,
                                                          const Diagnostic& diagnostic,
                                                          const EscapeTable* escapes) {
  using namespace fixed_stores_detail;
  switch (diagnostic.what) {
    case Finding::Unknown:
      return StoreEcho(out, kUnknownStored, diagnostic.text, escapes);
    case Finding::Layout:
      return StoreEcho(out, kWordings[static_cast<size_t>(diagnostic.kind)].error_label,
                       diagnostic.text, escapes);
    case Finding::OutOfOrder:
    case Finding::Duplicate:
      break;
  }
  return StoreOrder(out, diagnostic, escapes);
}

// The most bytes past a message's start that StoreMessage may reach, each store's whole slot
// counted, the database's bytes escaped (`escaped`) or not.
consteval size_t LongestStoredMessage(bool escaped) {
  size_t longest = 0;
  for (size_t kind = 0; kind < kEntryKindCount; ++kind) {
    const EntryLayout layout = LayoutOf(static_cast<EntryKind>(kind));
    const size_t label = std::max(layout.error_label.size(), kUnknownLabel.size());
    const size_t data = escaped ? EscapedRoom(kEchoLength) : LineReader::kLineSlack;
    const size_t echo = std::max(label + data, sizeof(StoredText<32>::bytes));
    size_t order =
        layout.message_word.size() + (escaped ? EscapedRoom(layout.id_width) : size_t{8});
    for (size_t i = 0; i < layout.context_count; ++i) order += layout.context[i].prefix.size() + 4;
    order += sizeof(StoredText<16>::bytes);
    longest = std::max({longest, echo, order});
  }
  return longest;
}

// A database's name and a line's number as fixed-size stores: "<name>:<line>: ", the place that
// opens a line of the report with -n and of the gcc form. Owns the name's bytes as the lines show
// them, at most kLongestShownName, and the text of the line number last placed.
class PlaceStore {
 public:
  // The name the places show from now on.
  void SetName(std::string_view name) {
    const std::string_view shown = name.substr(0, kLongestShownName);
    std::memcpy(place_, shown.data(), shown.size());
    place_length_ = shown.size();
    place_[place_length_++] = ':';
    placed_line_ = -1;
  }

  // The place of line `line` from `out`; answers where it ends.
  [[gnu::always_inline]] unsigned char* Store(unsigned char* out, int64_t line) {
    // A short name, as nearly every one is, as one store of a whole slot.
    if (place_length_ <= kShortPlace) {
      std::memcpy(out, place_, kShortPlace);
    } else {
      std::memcpy(out, place_, place_length_);
    }
    out += place_length_;
    // A line's two diagnostics share its number: it is made once.
    if (line != placed_line_) [[likely]] {
      placed_number_ = DecimalText(line);
      placed_line_ = line;
    }
    std::memcpy(out, placed_number_.bytes, sizeof placed_number_.bytes);
    out += placed_number_.length;
    std::memcpy(out, ": ", 2);
    return out + 2;
  }

  // The most bytes a place may reach past its start: the name and its ":", a whole NumberText,
  // and ": ".
  static constexpr size_t kRoom = kLongestShownName + 1 + sizeof(NumberText::bytes) + 2;

 private:
  // "<name>:", with room for one store of kShortPlace bytes.
  static constexpr size_t kShortPlace = 32;
  char place_[std::max(kLongestShownName + 2, kShortPlace)] = {};
  size_t place_length_ = 0;
  // The number of the line last placed, as its text.
  int64_t placed_line_ = -1;
  NumberText placed_number_;
};

}  // namespace zavtok

#endif  // ZAVTOK_CHECKER_FORMS_FIXED_STORES_H_
