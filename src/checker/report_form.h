// The report's forms: how a run's findings become the bytes of its output, as the report itself,
// as gcc's lines or as JSON Lines. Either path of the check produces each diagnostic once, as a
// Diagnostic, and the form writes it: the plain path through the channel's Write calls, the fast
// path as fixed-size stores into the room the channel gives. The two writers of each line stand
// side by side here, so that a wording is changed in one place. The form also writes the banner,
// the size line, the summary and the notes. It owns the database's name as its lines show it, its
// escapes of the database's bytes and the count of diagnostics; the channel and the platform are
// the caller's.
#ifndef ZAVTOK_CHECKER_REPORT_FORM_H_
#define ZAVTOK_CHECKER_REPORT_FORM_H_

#include <algorithm>
#include <array>
#include <bit>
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
#include "textio/byte_scan.h"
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

// The most bytes of a database's name that its lines show: a FILE may be a path of several names.
inline constexpr size_t kLongestShownName = 1024;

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
inline constexpr size_t kPlaceRoom = kLongestShownName + 1 + sizeof(NumberText::bytes) + 2;

// The most bytes an escaped run of `size` bytes may reach: each byte's form at most 4 bytes (the
// gcc form's \xHH), a run's whole 16-byte store and an escape's whole 8-byte slot past its end.
constexpr size_t EscapedRoom(size_t size) {
  return 4 * size + 16 + 8;
}

// The most bytes past a line's start that any store of its place and its text may reach: each
// store's whole slot counted, the line end included, the database's bytes escaped or not.
consteval size_t LongestStore() {
  size_t longest = 0;
  for (size_t kind = 0; kind < kEntryKindCount; ++kind) {
    const EntryLayout layout = LayoutOf(static_cast<EntryKind>(kind));
    const size_t label = std::max(layout.error_label.size(), kUnknownLabel.size());
    const size_t echo = std::max(label + std::max(LineReader::kLineSlack, EscapedRoom(kEchoLength)),
                                 sizeof(StoredText<32>::bytes));
    size_t order = layout.message_word.size() + std::max<size_t>(8, EscapedRoom(layout.id_width));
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
  // most kLongestShownName bytes of it. `named`: the name was given on the command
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
  // kLongestStore bytes of them, for the form kForm, which must be the form's own (the walk is
  // chosen by it once a run). The text must have LineReader::kLineSlack bytes readable from its
  // start, as the views of NextLine have.
  template <FormKind kForm>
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

  // Hands `sink` the pieces of the report form's message of a diagnostic, as its line shows it
  // after any place: sink.Add(std::string_view) for the form's own words, sink.AddData for the
  // database's bytes (the echo and the ID field).
  template <typename Sink>
  static void ComposeMessage(const Diagnostic& diagnostic, Sink& sink);

  // How each byte is written in the forms made for tools: the bytes of its form, at most 8. Only
  // the bytes outside printable ASCII and `special` and `other_special` are not themselves.
  struct EscapeTable {
    unsigned char form[256][8];
    unsigned char size[256];
    char special;
    char other_special;
  };

 private:
  void WritePlace(int64_t line);
  // The fast writer's pieces; `escapes` is the gcc form's table, null for the report form, whose
  // lines show the database's bytes as they are.
  unsigned char* StorePlace(unsigned char* out, int64_t line, const EscapeTable* escapes);
  unsigned char* StoreOrder(unsigned char* out, const Diagnostic& diagnostic,
                            const EscapeTable* escapes) const;
  // One whole line of the report form, or with kEscaped of the gcc form.
  template <bool kEscaped>
  [[gnu::always_inline]] void StoreLine(const Diagnostic& diagnostic);
  // The gcc and json forms' writer of a diagnostic, for both paths: the plain one escapes the
  // database's bytes one after another (`bytewise`), the fast one a run of plain bytes at a time.
  void WriteForTools(const Diagnostic& diagnostic, bool bytewise);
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
  // The form's escapes of the database's bytes, and the name as its lines show it, made once.
  EscapeTable escapes_;
  char shown_name_[kLongestShownName * 6 + 2] = {};
  size_t shown_name_length_ = 0;
  int64_t diagnostics_ = 0;
  // "<name>:" for the line-number prefix, with room for one store of kShortPlace bytes.
  static constexpr size_t kShortPlace = 32;
  char place_[std::max(kLongestShownName + 2, kShortPlace)] = {};
  size_t place_length_ = 0;
  // The number of the line last placed, as its text.
  int64_t placed_line_ = -1;
  NumberText placed_number_;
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

// Each byte of `text` as its form in `escapes`: runs of the bytes that are themselves 16 at a
// time, each escape as one whole-slot store; at most EscapedRoom(text.size()) bytes are stored.
// Reads only the bytes of `text`.
inline unsigned char* StoreEscaped(unsigned char* out, std::string_view text,
                                   const ReportForm::EscapeTable& escapes) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const auto escape = [&](unsigned char byte) {
    std::memcpy(out, escapes.form[byte], sizeof escapes.form[byte]);
    out += escapes.size[byte];
  };
  size_t at = 0;
  while (at + 16 <= text.size()) {
    const uint32_t escaped = EscapeBits(bytes + at, escapes.special, escapes.other_special);
    std::memcpy(out, bytes + at, 16);
    const size_t plain = escaped == 0 ? 16 : static_cast<size_t>(std::countr_zero(escaped));
    out += plain;
    at += plain;
    if (plain < 16) escape(bytes[at++]);
  }
  while (at < text.size()) escape(bytes[at++]);
  return out;
}

// The plain statement of StoreEscaped: each byte as its form, one after another.
inline unsigned char* StoreEscapedBytewise(unsigned char* out, std::string_view text,
                                           const ReportForm::EscapeTable& escapes) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    std::memcpy(out, escapes.form[byte], sizeof escapes.form[byte]);
    out += escapes.size[byte];
  }
  return out;
}

// A label, then the echo: as one store of kLineSlack bytes, of which the first kEchoLength count,
// or escaped through `escapes`.
[[gnu::always_inline]] inline unsigned char* StoreEcho(unsigned char* out,
                                                       const StoredText<32>& label,
                                                       std::string_view line,
                                                       const ReportForm::EscapeTable* escapes) {
  out = Store(out, label);
  static_assert(kEchoLength <= LineReader::kLineSlack);
  if (escapes != nullptr) return StoreEscaped(out, line.substr(0, kEchoLength), *escapes);
  std::memcpy(out, line.data(), LineReader::kLineSlack);
  return out + std::min(line.size(), kEchoLength);
}

}  // namespace report_form_detail

// --- The diagnostic lines, each plain writer beside its fast one. ---

template <typename Sink>
void ReportForm::ComposeMessage(const Diagnostic& diagnostic, Sink& sink) {
  const EntryLayout& layout = Layout(diagnostic.kind);
  switch (diagnostic.what) {
    case Finding::kUnknown:
    case Finding::kLayout:
      sink.Add(diagnostic.what == Finding::kUnknown ? kUnknownLabel : layout.error_label);
      sink.AddData(diagnostic.text.substr(0, kEchoLength));
      break;
    case Finding::kOutOfOrder:
    case Finding::kDuplicate:
      sink.Add(layout.message_word);
      sink.AddData(diagnostic.text);
      for (size_t i = 0; i < layout.context_count; ++i) {
        sink.Add(layout.context[i].prefix);
        sink.Add(ContextIdText(diagnostic.levels[layout.context[i].level]).View());
      }
      if (layout.context_count > 0) sink.Add(kContextEnd);
      sink.Add(diagnostic.what == Finding::kOutOfOrder ? kOutOfOrderEnding : kDuplicatedEnding);
      break;
  }
}

inline void ReportForm::Write(const Diagnostic& diagnostic) {
  ++diagnostics_;
  if (form_ != FormKind::kReport) return WriteForTools(diagnostic, true);
  WritePlace(diagnostic.line);
  struct ToChannel {
    ConsoleChannel& channel;
    void Add(std::string_view text) { channel.Write(text); }
    void AddData(std::string_view text) { channel.Write(text); }
  } sink{channel_};
  ComposeMessage(diagnostic, sink);
  channel_.EndLine();
}

// Inlined into the fast path's calls: a call per report line costs a tenth of its instructions.
template <FormKind kForm>
[[gnu::always_inline]] inline void ReportForm::Store(const Diagnostic& diagnostic) {
  ++diagnostics_;
  if constexpr (kForm == FormKind::kReport) {
    StoreLine<false>(diagnostic);
  } else if constexpr (kForm == FormKind::kGcc) {
    // The gcc form is the report's line with its place always and the database's bytes escaped.
    StoreLine<true>(diagnostic);
  } else {
    // The json form's lines are objects of their own, composed piece by piece.
    WriteForTools(diagnostic, false);
  }
}

template <bool kEscaped>
[[gnu::always_inline]] inline void ReportForm::StoreLine(const Diagnostic& diagnostic) {
  const EscapeTable* const escapes = kEscaped ? &escapes_ : nullptr;
  unsigned char* out = StorePlace(channel_.BeginLine(), diagnostic.line, escapes);
  switch (diagnostic.what) {
    case Finding::kUnknown:
      out = report_form_detail::StoreEcho(out, report_form_detail::kUnknownStored, diagnostic.text,
                                          escapes);
      break;
    case Finding::kLayout:
      out = report_form_detail::StoreEcho(
          out, report_form_detail::kWordings[static_cast<size_t>(diagnostic.kind)].error_label,
          diagnostic.text, escapes);
      break;
    case Finding::kOutOfOrder:
    case Finding::kDuplicate:
      out = StoreOrder(out, diagnostic, escapes);
      break;
  }
  if constexpr (kEscaped) {
    *out++ = '\n';
  } else {
    std::memcpy(out, "\r\n", 2);
    out += 2;
  }
  channel_.EndLineAt(out);
}

inline void ReportForm::WritePlace(int64_t line) {
  if (!line_numbers_) return;
  channel_.Write(name_);
  channel_.Write(":");
  channel_.Write(DecimalText(line).View());
  channel_.Write(": ");
}

[[gnu::always_inline]] inline unsigned char* ReportForm::StorePlace(unsigned char* out,
                                                                    int64_t line,
                                                                    const EscapeTable* escapes) {
  if (!line_numbers_ && escapes == nullptr) return out;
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

[[gnu::always_inline]] inline unsigned char* ReportForm::StoreOrder(
    unsigned char* out, const Diagnostic& diagnostic, const EscapeTable* escapes) const {
  using report_form_detail::Store;
  const EntryLayout& layout = Layout(diagnostic.kind);
  const report_form_detail::StoredWording& wording =
      report_form_detail::kWordings[static_cast<size_t>(diagnostic.kind)];
  out = Store(out, wording.message_word);
  // The field as it stands, at most the widest ID field of the line, stored as 8 bytes.
  if (escapes == nullptr) {
    std::memcpy(out, diagnostic.text.data(), 8);
    out += diagnostic.text.size();
  } else {
    out = report_form_detail::StoreEscaped(out, diagnostic.text, *escapes);
  }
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
