// The fast writers' internals: a diagnostic's line as fixed-size stores into the room the channel
// gives, each piece one store of a whole padded slot; message.h states the same bytes plainly. The
// rule every store here keeps: it writes at most its slot past where the line has come, and the
// longest line, every slot counted, fits the channel's line room (each form that stores a line
// holds that with a static_assert over LongestStoredMessage).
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

// The words of a related note before an order fault's ID, by kind: "the DEVICE before it, ".
consteval std::array<StoredText<32>, kEntryKindCount> MakeRelatedBefore() {
  std::array<StoredText<32>, kEntryKindCount> stores{};
  for (size_t kind = 0; kind < kEntryKindCount; ++kind) {
    const EntryLayout layout = LayoutOf(static_cast<EntryKind>(kind));
    if (layout.message_word.empty()) continue;
    char text[32] = {};
    size_t length = 0;
    for (const std::string_view piece :
         {kRelatedOrderStart, KindWord(layout), kRelatedOrderBefore}) {
      for (const char c : piece) {
        if (length == sizeof text) TextLongerThanItsSlot();
        text[length++] = c;
      }
    }
    stores[kind] = Stored<32>(std::string_view(text, length));
  }
  return stores;
}
inline constexpr std::array<StoredText<32>, kEntryKindCount> kRelatedBefore = MakeRelatedBefore();
inline constexpr StoredText<32> kSameIdStored = Stored<32>(kSameIdAsLine);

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
// opens a line of the report with -n, or any fixed prefix and the number after it, as the lines of
// the forms for tools open. Owns the prefix's bytes as the lines show them, at most
// kLongestPrefix, and the text of the line number last placed.
class PlaceStore {
 public:
  // The most bytes of a prefix: a name as the lines show it, and the words around it.
  static constexpr size_t kLongestPrefix = kLongestShownName + 32;

  // The name the places show from now on, as "<name>:" before the number.
  void SetName(std::string_view name) {
    const std::string_view shown = name.substr(0, kLongestShownName);
    std::memcpy(place_, shown.data(), shown.size());
    place_length_ = shown.size();
    place_[place_length_++] = ':';
    placed_line_ = -1;
  }

  // The bytes before the number from now on, whole; at most kLongestPrefix of them.
  void SetPrefix(std::string_view prefix) {
    const std::string_view shown = prefix.substr(0, kLongestPrefix);
    std::memcpy(place_, shown.data(), shown.size());
    place_length_ = shown.size();
    placed_line_ = -1;
  }

  // The place of line `line` from `out`, "<name>:<line>: "; answers where it ends.
  [[gnu::always_inline]] unsigned char* Store(unsigned char* out, int64_t line) {
    out = StoreNumbered(out, line);
    std::memcpy(out, ": ", 2);
    return out + 2;
  }

  // The prefix and the number of line `line` from `out`, nothing after them; answers where they
  // end.
  [[gnu::always_inline]] unsigned char* StoreNumbered(unsigned char* out, int64_t line) {
    // A short prefix, as nearly every one is, as one store of a whole slot.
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
    return out + placed_number_.length;
  }

  // The most bytes a place may reach past its start: the prefix, a whole NumberText, and ": ".
  static constexpr size_t kRoom = kLongestPrefix + sizeof(NumberText::bytes) + 2;

 private:
  // The prefix, with room for one store of kShortPlace bytes.
  static constexpr size_t kShortPlace = 32;
  char place_[std::max(kLongestPrefix, kShortPlace)] = {};
  size_t place_length_ = 0;
  // The number of the line last placed, as its text.
  int64_t placed_line_ = -1;
  NumberText placed_number_;
};

// The largest column of a diagnostic: a layout fault is found at most one byte past the kind's
// shortest line.
consteval int64_t LargestDiagnosticColumn() {
  size_t largest = kIdColumn;
  for (size_t kind = 0; kind < kEntryKindCount; ++kind) {
    largest = std::max(largest, LayoutOf(static_cast<EntryKind>(kind)).min_length() + 1);
  }
  return static_cast<int64_t>(largest);
}

// A column and the words after it, for each column a diagnostic may have, ready for one store:
// "12: error: " from `after` = ": error: ".
template <size_t Size>
struct ColumnStores {
  StoredText<Size> of[LargestDiagnosticColumn() + 1];
};

template <size_t Size>
consteval ColumnStores<Size> MakeColumnStores(std::string_view before, std::string_view after) {
  ColumnStores<Size> stores{};
  for (int64_t column = 0; column <= LargestDiagnosticColumn(); ++column) {
    char text[Size] = {};
    size_t length = 0;
    for (const char c : before) text[length++] = c;
    if (column >= 10) text[length++] = static_cast<char>('0' + column / 10);
    text[length++] = static_cast<char>('0' + column % 10);
    for (const char c : after) {
      if (length == Size) fixed_stores_detail::TextLongerThanItsSlot();
      text[length++] = c;
    }
    stores.of[column] = fixed_stores_detail::Stored<Size>(std::string_view(text, length));
  }
  return stores;
}
static_assert(LargestDiagnosticColumn() < 100, "a column store has room for two digits");

// The text of the note at an order or duplicate diagnostic's related line, message.h's bytes, as
// fixed-size stores from `out`; answers where it ends.
[[gnu::always_inline]] inline unsigned char* StoreRelated(unsigned char* out,
                                                          const Diagnostic& diagnostic) {
  using namespace fixed_stores_detail;
  if (diagnostic.what == Finding::Duplicate) {
    out = Store(out, kSameIdStored);
    const NumberText number = DecimalText(diagnostic.line);
    std::memcpy(out, number.bytes, sizeof number.bytes);
    return out + number.length;
  }
  const EntryLayout& layout = Layout(diagnostic.kind);
  out = Store(out, kRelatedBefore[static_cast<size_t>(diagnostic.kind)]);
  std::memcpy(out, ContextIdText(diagnostic.levels[layout.own_level]).bytes, 4);
  return out + layout.id_width;
}

// The most bytes past its start that StoreRelated may reach.
inline constexpr size_t kLongestStoredRelated =
    std::max(sizeof(StoredText<32>::bytes) + 4, kSameIdAsLine.size() + sizeof(NumberText::bytes));

}  // namespace zavtok

#endif  // ZAVTOK_CHECKER_FORMS_FIXED_STORES_H_
