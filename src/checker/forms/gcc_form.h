// The gcc form: one line per diagnostic and per note, "FILE:LINE:COLUMN: error: MESSAGE" and
// "FILE:LINE:COLUMN: warning: TEXT" as compilers write them, an order or duplicate diagnostic
// followed by a "note:" line at the line it is measured against, the database's bytes escaped so
// that each line is printable ASCII. Nothing else: no banner, no summary. Owns the name as its
// lines show it and its escapes.
#ifndef ZAVTOK_CHECKER_FORMS_GCC_FORM_H_
#define ZAVTOK_CHECKER_FORMS_GCC_FORM_H_

#include <algorithm>
#include <string_view>

#include "checker/forms/fixed_stores.h"
#include "checker/forms/form.h"
#include "checker/forms/message.h"
#include "checker/forms/tool_text.h"

namespace zavtok {

// The words between a line's place and its text, by what the line is.
inline constexpr std::string_view kGccError = ": error: ";
inline constexpr std::string_view kGccWarning = ": warning: ";
inline constexpr std::string_view kGccNote = ": note: ";

// The longest line: the name, its number and column, the severity, and the message, a note's whole
// text or a related note's text.
consteval size_t LongestGccLine() {
  return kLongestShownName + 1 + kNumberRoom + 1 + kNumberRoom + kGccWarning.size() +
         std::max({LongestMessage(EscapedRoom), LongestNoteText(kNumberRoom, kLongestShownName),
                   LongestRelated(kNumberRoom)}) +
         1;
}
static_assert(LongestGccLine() <= kToolLineRoom, "every line of the form fits a tool line");

class GccForm final : public Form {
 public:
  static constexpr bool kKeepsRelatedLines = true;

  explicit GccForm(const FormContext& context) : Form(context) { MakeGccEscapes(escapes_); }

  void Opened(const DatabaseStart& database) override {
    name_length_ = ShownName(database.name, GccNameByte, name_);
    place_.SetName(Name());
  }

  // The fast writer: the place, the column and the report's message with the database's bytes
  // escaped, as fixed-size stores; then the related note, a line of its own.
  [[gnu::always_inline]] void FastWriter(const Diagnostic& diagnostic) {
    unsigned char* out = place_.StoreNumbered(channel_.BeginLine(), diagnostic.line);
    out = fixed_stores_detail::Store(out, kErrorColumns.of[diagnostic.column]);
    out = StoreMessage(out, diagnostic, &escapes_);
    *out++ = '\n';
    channel_.EndLineAt(out);
    if (HasRelatedLine(diagnostic)) {
      out = place_.StoreNumbered(channel_.BeginLine(), diagnostic.related_line);
      out = fixed_stores_detail::Store(out, kNoteColumns.of[kIdColumn]);
      out = StoreRelated(out, diagnostic);
      *out++ = '\n';
      channel_.EndLineAt(out);
    }
  }
  static_assert(PlaceStore::kRoom + 16 + LongestStoredMessage(true) + 1 <= kLineRoom &&
                    PlaceStore::kRoom + 16 + kLongestStoredRelated + 1 <= kLineRoom,
                "the longest line the fast writer stores fits the room the channel gives");

  void EndDatabase(const DatabaseEnd& database) override {
    for (const Note& note : database.notes) {
      Line line;
      line.Add(Name()).Put(':').Number(note.line).Put(':').Number(note.column).Add(kGccWarning);
      Words words{line, Name()};
      ComposeNoteText(note, words);
      line.Put('\n');
      // A note tells of what was read: after a failure of the database it still follows.
      channel_.WriteClosingLine(line.View());
    }
  }

 private:
  using Line = ToolLine;

  // ":COLUMN: error: " and ":COLUMN: note: ", after a place without its ": ".
  static constexpr ColumnStores<16> kErrorColumns = MakeColumnStores<16>(":", kGccError);
  static constexpr ColumnStores<16> kNoteColumns = MakeColumnStores<16>(":", kGccNote);

  // The form's own words, numbers and name, into a line as they are.
  struct Words {
    Line& line;
    std::string_view name;
    void Add(std::string_view text) { line.Add(text); }
    void AddNumber(int64_t n) { line.Number(n); }
    void AddName() { line.Add(name); }
  };

  std::string_view Name() const { return {name_, name_length_}; }

  void WriteDiagnostic(const Diagnostic& diagnostic) override {
    Line line;
    line.Add(Name()).Put(':').Number(diagnostic.line).Put(':').Number(diagnostic.column);
    line.Add(kGccError);
    struct Escaping {
      Line& line;
      const EscapeTable& escapes;
      void Add(std::string_view text) { line.Add(text); }
      void AddData(std::string_view text) { line.Escaped(text, escapes, true); }
    } message{line, escapes_};
    ComposeMessage(diagnostic, message);
    line.Put('\n');
    channel_.Write(line.View());
    channel_.EndToolLine();
    if (HasRelatedLine(diagnostic)) {
      Line note;
      note.Add(Name()).Put(':').Number(diagnostic.related_line).Put(':').Number(kIdColumn);
      note.Add(kGccNote);
      Words words{note, Name()};
      ComposeRelated(diagnostic, words);
      note.Put('\n');
      channel_.Write(note.View());
      channel_.EndToolLine();
    }
  }

  char name_[kLongestShownName];
  size_t name_length_ = 0;
  EscapeTable escapes_;
  PlaceStore place_;
};

}  // namespace zavtok

#endif  // ZAVTOK_CHECKER_FORMS_GCC_FORM_H_
