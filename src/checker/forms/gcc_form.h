// The gcc form: one line per diagnostic and per note, "FILE:LINE: MESSAGE" as compilers write
// them, the database's bytes escaped so that each line is printable ASCII. Nothing else: no
// banner, no summary. Owns the name as its lines show it and its escapes.
#ifndef ZAVTOK_CHECKER_FORMS_GCC_FORM_H_
#define ZAVTOK_CHECKER_FORMS_GCC_FORM_H_

#include <string_view>

#include "checker/forms/fixed_stores.h"
#include "checker/forms/form.h"
#include "checker/forms/message.h"
#include "checker/forms/tool_text.h"
#include "platform/message_line.h"

namespace zavtok {

// The longest line: the name, its number, the message or a note's whole text, escaped.
consteval size_t LongestGccLine() {
  return kLongestShownName + 1 + kNumberRoom + std::string_view(": note: ").size() +
         std::max(LongestMessage(EscapedRoom), EscapedRoom(MessageLine::kCapacity)) + 1;
}
static_assert(LongestGccLine() <= kToolLineRoom, "every line of the form fits a tool line");

class GccForm final : public Form {
 public:
  GccForm(ConsoleChannel& channel, Platform& platform, const RunOptions& options)
      : Form(channel, platform, options) {
    MakeGccEscapes(escapes_);
  }

  void Opened(const DatabaseStart& database) override {
    name_ = std::string_view(database.name).substr(0, kLongestShownName);
    place_.SetName(name_);
  }

  // The fast writer: the report's line with its place always and the database's bytes escaped, as
  // fixed-size stores.
  [[gnu::always_inline]] void Store(const Diagnostic& diagnostic) {
    ++diagnostics_;
    unsigned char* out = place_.Store(channel_.BeginLine(), diagnostic.line);
    out = StoreMessage(out, diagnostic, &escapes_);
    *out++ = '\n';
    channel_.EndLineAt(out);
  }
  static_assert(PlaceStore::kRoom + LongestStoredMessage(true) + 1 <= kLineRoom,
                "the longest line the fast writer stores fits the room the channel gives");

  void EndDatabase(const DatabaseEnd& database) override {
    for (const Note& note : database.notes) {
      MessageLine text;
      AddNoteText(note, name_, text);
      Line line;
      line.Add(name_).Put(':').Number(note.line).Add(": note: ");
      line.Escaped(text.View(), escapes_, false).Put('\n');
      // A note tells of what was read: after a failure of the database it still follows.
      channel_.WriteClosingLine(line.View());
    }
  }

 private:
  using Line = ToolLine;

  void WriteDiagnostic(const Diagnostic& diagnostic) override {
    Line line;
    line.Add(name_).Put(':').Number(diagnostic.line).Add(": ");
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
  }

  std::string_view name_;
  EscapeTable escapes_;
  PlaceStore place_;
};

}  // namespace zavtok

#endif  // ZAVTOK_CHECKER_FORMS_GCC_FORM_H_
