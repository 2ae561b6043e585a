// The shape the gcc and github forms share: one line per diagnostic, one at the line an order or
// duplicate diagnostic is measured against, and one per note, each a place (words, the name, the
// line's number and column) followed by its text, the database's bytes escaped. A form of this
// shape is a style: the words around the place of each kind of line, how the name is written in
// a place and in a text, and the escapes. Owns the name as its lines show it and the escapes.
#ifndef ZAVTOK_CHECKER_FORMS_PLACE_LINES_FORM_H_
#define ZAVTOK_CHECKER_FORMS_PLACE_LINES_FORM_H_

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

#include "checker/forms/fixed_stores.h"
#include "checker/forms/form.h"
#include "checker/forms/message.h"
#include "checker/forms/tool_text.h"

namespace zavtok {

// The kinds of line of such a form: a diagnostic's, the one at its related line, and a note's.
enum PlaceLine : size_t { kDiagnosticLine, kRelatedLine, kNoteLine, kPlaceLineCount };

// What a style gives, as constants of its type:
//   kPlaceName, kTextName: how each byte of the name is written in a place and in a note's text;
//   kBeforeName[kind], kBeforeNumber: the words before the name and between it and the number;
//   kBeforeColumn, kAfterColumn[kind]: the words between the number and the column, and after it;
//   MakeEscapes(EscapeTable&): the escapes of the database's bytes;
// and where a place holds the name whole or not at all, never cut:
//   kWithoutName[kind]: the words before the number of a place that leaves the name out, taken
//   when the name's form in a place would be longer than kLongestShownName.
template <typename Style>
concept PlaceLineStyle = requires(EscapeTable& escapes) {
  { Style::kPlaceName } -> std::convertible_to<NameByteForm>;
  { Style::kTextName } -> std::convertible_to<NameByteForm>;
  { Style::kBeforeName[kDiagnosticLine] } -> std::convertible_to<std::string_view>;
  { Style::kBeforeNumber } -> std::convertible_to<std::string_view>;
  { Style::kBeforeColumn } -> std::convertible_to<std::string_view>;
  { Style::kAfterColumn[kDiagnosticLine] } -> std::convertible_to<std::string_view>;
  Style::MakeEscapes(escapes);
};

template <PlaceLineStyle Style>
class PlaceLinesForm : public Form {
 public:
  static constexpr bool kKeepsRelatedLines = true;

  explicit PlaceLinesForm(const FormContext& context) : Form(context) {
    Style::MakeEscapes(escapes_);
  }

  void Opened(const DatabaseStart& database) override {
    if constexpr (kWholeNameOrNone) {
      size_t whole = 0;
      for (const char c : std::string_view(database.name)) {
        whole += Style::kPlaceName(static_cast<unsigned char>(c)).size;
      }
      named_ = whole <= kLongestShownName;
    }
    place_name_length_ = named_ ? ShownName(database.name, Style::kPlaceName, place_name_) : 0;
    text_name_length_ = ShownName(database.name, Style::kTextName, text_name_);
    for (const PlaceLine kind : {kDiagnosticLine, kRelatedLine}) {
      Line prefix;
      AddPrefix(prefix, kind);
      places_[kind].SetPrefix(prefix.View());
    }
  }

  // The fast writer: the place and the message with the database's bytes escaped, as fixed-size
  // stores; then the related line, a line of its own.
  [[gnu::always_inline]] void FastWriter(const Diagnostic& diagnostic) {
    unsigned char* out =
        places_[kDiagnosticLine].StoreNumbered(channel_.BeginLine(), diagnostic.line);
    out = fixed_stores_detail::Store(out, kColumns[kDiagnosticLine].of[diagnostic.column]);
    out = StoreMessage(out, diagnostic, &escapes_);
    *out++ = '\n';
    channel_.EndLineAt(out);
    if (HasRelatedLine(diagnostic)) {
      out = places_[kRelatedLine].StoreNumbered(channel_.BeginLine(), diagnostic.related_line);
      out = fixed_stores_detail::Store(out, kColumns[kRelatedLine].of[kIdColumn]);
      out = StoreRelated(out, diagnostic);
      *out++ = '\n';
      channel_.EndLineAt(out);
    }
  }

  void EndDatabase(const DatabaseEnd& database) override {
    for (const Note& note : database.notes) {
      Line line;
      AddPlace(line, kNoteLine, note.line, note.column);
      NamedWords words{line, TextName()};
      ComposeNoteText(note, words);
      line.Put('\n');
      // A note tells of what was read: after a failure of the database it still follows.
      channel_.WriteClosingLine(line.View());
    }
  }

 private:
  using Line = ToolLine;

  // The style's places hold the name whole or leave it out, as a cut name would name another
  // path.
  static constexpr bool kWholeNameOrNone = requires { Style::kWithoutName[kDiagnosticLine]; };

  // The words around a column, the longest of them, and the room of their fast stores.
  static constexpr size_t kLongestAfterColumn =
      std::max({Style::kAfterColumn[kDiagnosticLine].size(),
                Style::kAfterColumn[kRelatedLine].size(), Style::kAfterColumn[kNoteLine].size()});
  static constexpr size_t kColumnRoom = 32;
  static_assert(Style::kBeforeColumn.size() + 2 + kLongestAfterColumn <= kColumnRoom,
                "a column and the words around it fit one store");
  static constexpr std::array<ColumnStores<kColumnRoom>, 2> kColumns = {
      MakeColumnStores<kColumnRoom>(Style::kBeforeColumn, Style::kAfterColumn[kDiagnosticLine]),
      MakeColumnStores<kColumnRoom>(Style::kBeforeColumn, Style::kAfterColumn[kRelatedLine])};

  // The longest line: its place, and a message, a note's whole text or a related line's text.
  static consteval size_t LongestLine() {
    const size_t before_name =
        std::max({Style::kBeforeName[kDiagnosticLine].size(),
                  Style::kBeforeName[kRelatedLine].size(), Style::kBeforeName[kNoteLine].size()});
    return before_name + kLongestShownName + Style::kBeforeNumber.size() + kNumberRoom +
           Style::kBeforeColumn.size() + kNumberRoom + kLongestAfterColumn +
           std::max({LongestMessage(EscapedRoom), LongestNoteText(kNumberRoom, kLongestShownName),
                     LongestRelated(kNumberRoom)}) +
           1;
  }
  static_assert(LongestLine() <= kToolLineRoom, "every line of the form fits a tool line");
  static_assert(std::max(Style::kBeforeName[kDiagnosticLine].size(),
                         Style::kBeforeName[kRelatedLine].size()) +
                        kLongestShownName + Style::kBeforeNumber.size() <=
                    PlaceStore::kLongestPrefix,
                "the words of a place before its line number fit a place's prefix");
  static_assert(PlaceStore::kRoom + kColumnRoom + LongestStoredMessage(true) + 1 <= kLineRoom &&
                    PlaceStore::kRoom + kColumnRoom + kLongestStoredRelated + 1 <= kLineRoom,
                "the longest line the fast writer stores fits the room the channel gives");

  std::string_view PlaceName() const { return {place_name_, place_name_length_}; }
  std::string_view TextName() const { return {text_name_, text_name_length_}; }

  // The words of a place of `kind` before its line's number.
  void AddPrefix(Line& line, PlaceLine kind) const {
    if constexpr (kWholeNameOrNone) {
      if (!named_) {
        line.Add(Style::kWithoutName[kind]);
        return;
      }
    }
    line.Add(Style::kBeforeName[kind]).Add(PlaceName()).Add(Style::kBeforeNumber);
  }
  // The whole place of `kind` at line `number` and `column`, up to the text.
  void AddPlace(Line& line, PlaceLine kind, int64_t number, int64_t column) const {
    AddPrefix(line, kind);
    line.Number(number).Add(Style::kBeforeColumn).Number(column).Add(Style::kAfterColumn[kind]);
  }

  void WriteDiagnostic(const Diagnostic& diagnostic) override {
    Line line;
    AddPlace(line, kDiagnosticLine, diagnostic.line, diagnostic.column);
    EscapingWords message{line, escapes_, true};
    ComposeMessage(diagnostic, message);
    line.Put('\n');
    channel_.Write(line.View());
    channel_.EndToolLine();
    if (HasRelatedLine(diagnostic)) {
      Line related;
      AddPlace(related, kRelatedLine, diagnostic.related_line, kIdColumn);
      NamedWords words{related, TextName()};
      ComposeRelated(diagnostic, words);
      related.Put('\n');
      channel_.Write(related.View());
      channel_.EndToolLine();
    }
  }

  char place_name_[kLongestShownName];
  size_t place_name_length_ = 0;
  // The places name the database: false where a style that never cuts the name leaves it out.
  bool named_ = true;
  char text_name_[kLongestShownName];
  size_t text_name_length_ = 0;
  EscapeTable escapes_;
  // The places of a diagnostic's line and of its related line.
  std::array<PlaceStore, 2> places_;
};

}  // namespace zavtok

#endif  // ZAVTOK_CHECKER_FORMS_PLACE_LINES_FORM_H_
