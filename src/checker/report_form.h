// The report's form: how a run's findings become the bytes of its output. Either path of the check
// produces each diagnostic once, as a Diagnostic, and the form writes it: the plain path through
// the channel's Write calls, the fast path as fixed-size stores into the room the channel gives.
// The two writers of each line stand side by side here, so that a wording is changed in one
// place. The form also writes the banner, the size line, the summary and the notes. It owns only
// the database's name as the diagnostics show it; the channel and the platform are the caller's.
#ifndef ZAVTOK_CHECKER_REPORT_FORM_H_
#define ZAVTOK_CHECKER_REPORT_FORM_H_

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "checker/entry_kind.h"
#include "checker/entry_layout.h"
#include "checker/hex_field.h"
#include "checker/number_text.h"
#include "platform/command_line.h"
#include "platform/platform.h"
#include "textio/console_channel.h"
#include "textio/line_reader.h"
#include "textio/name_lookup.h"

namespace zavtok {

// How many lines of each kind the run has seen, Unknown lines included (no line of the report
// shows their count).
struct RunCounters {
  int64_t of[kEntryKindCount] = {};

  int64_t& operator[](EntryKind kind) { return of[static_cast<size_t>(kind)]; }
  int64_t operator[](EntryKind kind) const { return of[static_cast<size_t>(kind)]; }
};

// What one diagnostic says of its line.
enum class Finding : uint8_t { kLayout, kOutOfOrder, kDuplicate, kUnknown };

// One diagnostic, as what it is rather than as text.
struct Diagnostic {
  // The number of the database line that drew it, counting from 1.
  int64_t line;
  Finding what;
  // The kind of that line; Unknown for a line of no known kind.
  EntryKind kind;
  // kLayout and kUnknown: the line as delivered, of which the echo is the first kEchoLength bytes.
  // kOutOfOrder and kDuplicate: the ID field exactly as the line holds it.
  std::string_view text;
  // kOutOfOrder and kDuplicate: the last ID of every level by Level, as its key (-1 for none),
  // as they stood before the line changed any; the form shows those above the kind's own.
  const IdKey* levels;
};

// What the command line asks of the report.
struct RunOptions {
  // Each diagnostic line opens with "<database>:<line>: ", the place of the line that drew it.
  bool line_numbers = false;
  FormKind form = FormKind::kReport;
  // A run that reached its end with any diagnostic or note ends with kStatusFindings.
  bool strict = false;
};

// A text held with room after it for one fixed-size store of Size bytes; the bytes past its length
// are zeros.
template <size_t Size>
struct StoredText {
  char bytes[Size];
  size_t length;
};

namespace report_form_detail {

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

// The bytes one store of the line's place may reach: the name and its ":", a whole NumberText,
// and ": ".
inline constexpr size_t kPlaceRoom = kLongestName + 1 + sizeof(NumberText::bytes) + 2;

// The most bytes past a line's start that any store of its place and its text may reach: each
// store's whole slot counted, the CR LF included.
consteval size_t LongestStore() {
  size_t longest = 0;
  for (size_t kind = 0; kind < kEntryKindCount; ++kind) {
    const EntryLayout layout = LayoutOf(static_cast<EntryKind>(kind));
    const size_t label = std::max(layout.error_label.size(), kUnknownLabel.size());
    const size_t echo = std::max(label + LineReader::kLineSlack, sizeof(StoredText<32>::bytes));
    size_t order = layout.message_word.size() + 8;
    for (size_t i = 0; i < layout.context_count; ++i) order += layout.context[i].prefix.size() + 4;
    order += sizeof(StoredText<16>::bytes);
    longest = std::max({longest, echo, order});
  }
  return kPlaceRoom + longest;
}

}  // namespace report_form_detail

class ReportForm {
 public:
  // Writes the report through `channel` and the notes through `platform`, as `options` ask.
  ReportForm(ConsoleChannel& channel, Platform& platform, const RunOptions& options);

  // The name of the database the lines come from, as the diagnostics and the notes show it; at
  // most kLongestName bytes of it in a diagnostic. Call before the first diagnostic; `name` must
  // outlive the form.
  void SetDatabase(const char* name);

  // The banner line and the empty line after it.
  void WriteBanner();
  // The size line of a database of `size` bytes and the empty line after it.
  void WriteSizeLine(int64_t size);

  // The plain writer of a diagnostic: its pieces through the channel's Write calls.
  void Write(const Diagnostic& diagnostic);
  // The fast writer: the same bytes as one whole line of fixed-size stores, at most
  // kLongestStore bytes of them. The text must have LineReader::kLineSlack bytes readable from its
  // start, as the views of NextLine have.
  void Store(const Diagnostic& diagnostic);
  static constexpr size_t kLongestStore = report_form_detail::LongestStore();

  // The summary of the counts, from the empty line that opens it.
  void WriteSummary(const RunCounters& counters);
  // The notes on what the text held, one line each on standard error; call after the channel's
  // EndRun.
  void WriteNotes(const TextNotes& notes);

 private:
  void WritePlace(int64_t line);
  unsigned char* StorePlace(unsigned char* out, int64_t line) const;
  unsigned char* StoreOrder(unsigned char* out, const Diagnostic& diagnostic) const;
  void WriteCountLine(std::string_view label, int64_t count);

  ConsoleChannel& channel_;
  Platform& platform_;
  const bool line_numbers_;
  const char* name_ = "";
  // "<name>:" for the line-number prefix.
  char place_[kLongestName + 2] = {};
  size_t place_length_ = 0;
};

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

namespace report_form_detail {

// One store of the whole padded text; the line goes on after its true length.
template <size_t Size>
[[gnu::always_inline]] inline unsigned char* Store(unsigned char* out,
                                                   const StoredText<Size>& text) {
  std::memcpy(out, text.bytes, Size);
  return out + text.length;
}

// A label, then the echo as one store of kLineSlack bytes, of which the first kEchoLength count.
[[gnu::always_inline]] inline unsigned char* StoreEcho(unsigned char* out,
                                                       const StoredText<32>& label,
                                                       std::string_view line) {
  out = Store(out, label);
  static_assert(kEchoLength <= LineReader::kLineSlack);
  std::memcpy(out, line.data(), LineReader::kLineSlack);
  return out + std::min(line.size(), kEchoLength);
}

}  // namespace report_form_detail

// --- The diagnostic lines, each plain writer beside its fast one. ---

inline void ReportForm::Write(const Diagnostic& diagnostic) {
  WritePlace(diagnostic.line);
  const EntryLayout& layout = Layout(diagnostic.kind);
  switch (diagnostic.what) {
    case Finding::kUnknown:
    case Finding::kLayout:
      channel_.Write(diagnostic.what == Finding::kUnknown ? kUnknownLabel : layout.error_label);
      channel_.Write(diagnostic.text.substr(0, kEchoLength));
      break;
    case Finding::kOutOfOrder:
    case Finding::kDuplicate:
      channel_.Write(layout.message_word);
      channel_.Write(diagnostic.text);
      for (size_t i = 0; i < layout.context_count; ++i) {
        channel_.Write(layout.context[i].prefix);
        channel_.Write(ContextIdText(diagnostic.levels[layout.context[i].level]).View());
      }
      if (layout.context_count > 0) channel_.Write(kContextEnd);
      channel_.Write(diagnostic.what == Finding::kOutOfOrder ? kOutOfOrderEnding
                                                             : kDuplicatedEnding);
      break;
  }
  channel_.EndLine();
}

// Inlined into the fast path's calls: a call per report line costs a tenth of its instructions.
[[gnu::always_inline]] inline void ReportForm::Store(const Diagnostic& diagnostic) {
  unsigned char* out = StorePlace(channel_.BeginLine(), diagnostic.line);
  switch (diagnostic.what) {
    case Finding::kUnknown:
      out = report_form_detail::StoreEcho(out, report_form_detail::kUnknownStored, diagnostic.text);
      break;
    case Finding::kLayout:
      out = report_form_detail::StoreEcho(
          out, report_form_detail::kWordings[static_cast<size_t>(diagnostic.kind)].error_label,
          diagnostic.text);
      break;
    case Finding::kOutOfOrder:
    case Finding::kDuplicate:
      out = StoreOrder(out, diagnostic);
      break;
  }
  std::memcpy(out, "\r\n", 2);
  channel_.EndLineAt(out + 2);
}

inline void ReportForm::WritePlace(int64_t line) {
  if (!line_numbers_) return;
  channel_.Write(name_);
  channel_.Write(":");
  channel_.Write(DecimalText(line).View());
  channel_.Write(": ");
}

[[gnu::always_inline]] inline unsigned char* ReportForm::StorePlace(unsigned char* out,
                                                                    int64_t line) const {
  if (!line_numbers_) return out;
  std::memcpy(out, place_, place_length_);
  out += place_length_;
  const NumberText number = DecimalText(line);
  std::memcpy(out, number.bytes, sizeof number.bytes);
  out += number.length;
  std::memcpy(out, ": ", 2);
  return out + 2;
}

[[gnu::always_inline]] inline unsigned char* ReportForm::StoreOrder(
    unsigned char* out, const Diagnostic& diagnostic) const {
  using report_form_detail::Store;
  const EntryLayout& layout = Layout(diagnostic.kind);
  const report_form_detail::StoredWording& wording =
      report_form_detail::kWordings[static_cast<size_t>(diagnostic.kind)];
  out = Store(out, wording.message_word);
  // The field as it stands, at most the widest ID field of the line, stored as 8 bytes.
  std::memcpy(out, diagnostic.text.data(), 8);
  out += diagnostic.text.size();
  for (size_t i = 0; i < layout.context_count; ++i) {
    out = Store(out, wording.context[i]);
    std::memcpy(out, ContextIdText(diagnostic.levels[layout.context[i].level]).bytes, 4);
    out += 4;
  }
  return Store(out, report_form_detail::kEndings[layout.context_count > 0]
                                                [diagnostic.what == Finding::kOutOfOrder]);
}

}  // namespace zavtok

#endif  // ZAVTOK_CHECKER_REPORT_FORM_H_
