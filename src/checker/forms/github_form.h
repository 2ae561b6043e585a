// The github form: one GitHub Actions workflow command per finding, which a job's log shows as an
// annotation at its line: "::error file=NAME,line=LINE,col=COLUMN,title=zavtok::MESSAGE" for a
// diagnostic, "::notice" at the line an order or duplicate diagnostic is measured against, and
// "::warning" for a note. GitHub's escapes, and the database's bytes outside printable ASCII as in
// the gcc form. Nothing else. Owns the name as the commands show it and its escapes.
#ifndef ZAVTOK_CHECKER_FORMS_GITHUB_FORM_H_
#define ZAVTOK_CHECKER_FORMS_GITHUB_FORM_H_

#include <algorithm>
#include <string_view>

#include "checker/forms/fixed_stores.h"
#include "checker/forms/form.h"
#include "checker/forms/message.h"
#include "checker/forms/tool_text.h"

namespace zavtok {

// The words of a command around its name and numbers.
inline constexpr std::string_view kGithubError = "::error file=";
inline constexpr std::string_view kGithubNotice = "::notice file=";
inline constexpr std::string_view kGithubWarning = "::warning file=";
inline constexpr std::string_view kGithubLine = ",line=";
inline constexpr std::string_view kGithubColumn = ",col=";
inline constexpr std::string_view kGithubTitle = ",title=zavtok::";

// The longest command: its words, the name, the line's number and column, and the message, a
// note's whole text or a related note's text.
consteval size_t LongestGithubLine() {
  return kGithubWarning.size() + kLongestShownName + kGithubLine.size() + kNumberRoom +
         kGithubColumn.size() + kNumberRoom + kGithubTitle.size() +
         std::max({LongestMessage(EscapedRoom), LongestNoteText(kNumberRoom, kLongestShownName),
                   LongestRelated(kNumberRoom)}) +
         1;
}
static_assert(LongestGithubLine() <= kToolLineRoom, "every line of the form fits a tool line");
static_assert(std::max(kGithubError.size(), kGithubNotice.size()) + kLongestShownName +
                      kGithubLine.size() <=
                  PlaceStore::kLongestPrefix,
              "a command's words before its line number fit a place's prefix");

class GithubForm final : public Form {
 public:
  static constexpr bool kKeepsRelatedLines = true;

  explicit GithubForm(const FormContext& context) : Form(context) { MakeGithubEscapes(escapes_); }

  void Opened(const DatabaseStart& database) override {
    property_length_ = ShownName(database.name, GithubPropertyByte, property_);
    message_name_length_ = ShownName(database.name, GithubMessageByte, message_name_);
    SetPrefix(error_place_, kGithubError);
    SetPrefix(notice_place_, kGithubNotice);
  }

  // The fast writer: the command's words, the place and the message with the database's bytes
  // escaped, as fixed-size stores; then the related notice, a line of its own.
  [[gnu::always_inline]] void FastWriter(const Diagnostic& diagnostic) {
    unsigned char* out = error_place_.StoreNumbered(channel_.BeginLine(), diagnostic.line);
    out = fixed_stores_detail::Store(out, kColumns.of[diagnostic.column]);
    out = StoreMessage(out, diagnostic, &escapes_);
    *out++ = '\n';
    channel_.EndLineAt(out);
    if (HasRelatedLine(diagnostic)) {
      out = notice_place_.StoreNumbered(channel_.BeginLine(), diagnostic.related_line);
      out = fixed_stores_detail::Store(out, kColumns.of[kIdColumn]);
      out = StoreRelated(out, diagnostic);
      *out++ = '\n';
      channel_.EndLineAt(out);
    }
  }
  static_assert(PlaceStore::kRoom + 32 + LongestStoredMessage(true) + 1 <= kLineRoom &&
                    PlaceStore::kRoom + 32 + kLongestStoredRelated + 1 <= kLineRoom,
                "the longest line the fast writer stores fits the room the channel gives");

  void EndDatabase(const DatabaseEnd& database) override {
    for (const Note& note : database.notes) {
      Line line;
      line.Add(kGithubWarning).Add(Property()).Add(kGithubLine).Number(note.line);
      line.Add(kGithubColumn).Number(note.column).Add(kGithubTitle);
      Words words{line, MessageName()};
      ComposeNoteText(note, words);
      line.Put('\n');
      // A note tells of what was read: after a failure of the database it still follows.
      channel_.WriteClosingLine(line.View());
    }
  }

 private:
  using Line = ToolLine;

  // ",col=COLUMN,title=zavtok::", after the line's number.
  static constexpr ColumnStores<32> kColumns = MakeColumnStores<32>(kGithubColumn, kGithubTitle);

  // The form's own words and numbers, and the name as a message shows it, into a line.
  struct Words {
    Line& line;
    std::string_view name;
    void Add(std::string_view text) { line.Add(text); }
    void AddNumber(int64_t n) { line.Number(n); }
    void AddName() { line.Add(name); }
  };

  std::string_view Property() const { return {property_, property_length_}; }
  std::string_view MessageName() const { return {message_name_, message_name_length_}; }

  // `place` opens its commands with `command`, the name and ",line=".
  void SetPrefix(PlaceStore& place, std::string_view command) {
    Line prefix;
    prefix.Add(command).Add(Property()).Add(kGithubLine);
    place.SetPrefix(prefix.View());
  }

  void WriteDiagnostic(const Diagnostic& diagnostic) override {
    Line line;
    line.Add(kGithubError).Add(Property()).Add(kGithubLine).Number(diagnostic.line);
    line.Add(kGithubColumn).Number(diagnostic.column).Add(kGithubTitle);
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
      Line notice;
      notice.Add(kGithubNotice).Add(Property()).Add(kGithubLine).Number(diagnostic.related_line);
      notice.Add(kGithubColumn).Number(kIdColumn).Add(kGithubTitle);
      Words words{notice, MessageName()};
      ComposeRelated(diagnostic, words);
      notice.Put('\n');
      channel_.Write(notice.View());
      channel_.EndToolLine();
    }
  }

  char property_[kLongestShownName];
  size_t property_length_ = 0;
  char message_name_[kLongestShownName];
  size_t message_name_length_ = 0;
  EscapeTable escapes_;
  PlaceStore error_place_;
  PlaceStore notice_place_;
};

}  // namespace zavtok

#endif  // ZAVTOK_CHECKER_FORMS_GITHUB_FORM_H_
