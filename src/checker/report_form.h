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
#include "platform/message_line.h"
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
  // most kLongestName bytes of it in a diagnostic. `named`: the name was given on the command
  // line, and the size line shows it in place of QUARVEL.TXT. Call before the first diagnostic;
  // `name` must outlive the form.
  void SetDatabase(const char* name, bool named);

  // What the form writes before the first diagnostic: the banner line and the empty line after
  // it, then, once the database is open, the size line of a database of `size` bytes and the
  // empty line after it. The other forms write nothing there.
  void WriteBanner();
  void WriteSizeLine(int64_t size);

  // The plain writer of a diagnostic: its pieces through the channel's Write calls.
  void Write(const Diagnostic& diagnostic);
  // The fast writer: the same bytes as one whole line of fixed-size stores, at most
  // kLongestStore bytes of them. The text must have LineReader::kLineSlack bytes readable from its
  // start, as the views of NextLine have.
  void Store(const Diagnostic& diagnostic);
  static constexpr size_t kLongestStore = report_form_detail::LongestStore();

  // What the form writes after the last line: the report's summary of `counters`; the gcc form's
  // notes; the json form's notes and its summary. `reached_end`: the database was read to its end.
  void WriteEnd(const RunCounters& counters, const TextNotes& notes, int64_t size,
                bool reached_end);
  // The notes that go to standard error, after the channel's EndRun: the report form's.
  void WriteNotesAfterRun(const RunCounters& counters, const TextNotes& notes, int64_t size,
                          bool reached_end);

  // How many diagnostics and notes the run has drawn so far.
  int64_t diagnostics() const { return diagnostics_; }
  int64_t NoteCount(const RunCounters& counters, const TextNotes& notes, int64_t size,
                    bool reached_end) const;

  // The report form's message of a diagnostic, as its line shows it after any place.
  static void ComposeMessage(const Diagnostic& diagnostic, MessageLine& message);

 private:
  void WritePlace(int64_t line);
  unsigned char* StorePlace(unsigned char* out, int64_t line) const;
  unsigned char* StoreOrder(unsigned char* out, const Diagnostic& diagnostic) const;
  // The gcc and json forms' one writer of a diagnostic, for both paths.
  void WriteForTools(const Diagnostic& diagnostic);
  void WriteCountLine(std::string_view label, int64_t count);
  // Hands each note the run drew to `note`, as (line, text, count; count -1 for none known).
  template <typename Note>
  void EachNote(const RunCounters& counters, const TextNotes& notes, int64_t size, bool reached_end,
                Note&& note) const;
  void WriteToolNote(int64_t line, std::string_view text, int64_t count);

  ConsoleChannel& channel_;
  Platform& platform_;
  const bool line_numbers_;
  const FormKind form_;
  const char* name_ = "";
  bool named_ = false;
  int64_t diagnostics_ = 0;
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

inline void ReportForm::ComposeMessage(const Diagnostic& diagnostic, MessageLine& message) {
  const EntryLayout& layout = Layout(diagnostic.kind);
  switch (diagnostic.what) {
    case Finding::kUnknown:
    case Finding::kLayout:
      message.Add(diagnostic.what == Finding::kUnknown ? kUnknownLabel : layout.error_label);
      message.Add(diagnostic.text.substr(0, kEchoLength));
      break;
    case Finding::kOutOfOrder:
    case Finding::kDuplicate:
      message.Add(layout.message_word).Add(diagnostic.text);
      for (size_t i = 0; i < layout.context_count; ++i) {
        message.Add(layout.context[i].prefix);
        message.Add(ContextIdText(diagnostic.levels[layout.context[i].level]).View());
      }
      if (layout.context_count > 0) message.Add(kContextEnd);
      message.Add(diagnostic.what == Finding::kOutOfOrder ? kOutOfOrderEnding : kDuplicatedEnding);
      break;
  }
}

inline void ReportForm::Write(const Diagnostic& diagnostic) {
  ++diagnostics_;
  if (form_ != FormKind::kReport) return WriteForTools(diagnostic);
  WritePlace(diagnostic.line);
  MessageLine message;
  ComposeMessage(diagnostic, message);
  channel_.Write(message.View());
  channel_.EndLine();
}

// Inlined into the fast path's calls: a call per report line costs a tenth of its instructions.
[[gnu::always_inline]] inline void ReportForm::Store(const Diagnostic& diagnostic) {
  ++diagnostics_;
  // The other forms escape what they show, byte by byte: their one writer serves both paths.
  if (form_ != FormKind::kReport) [[unlikely]]
    return WriteForTools(diagnostic);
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
