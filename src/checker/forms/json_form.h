// The json form: JSON Lines, one object per diagnostic, one per note, one per failure and one
// summary per database, each on a line of its own and printable ASCII. Owns the name as a JSON
// string and its escapes.
#ifndef ZAVTOK_CHECKER_FORMS_JSON_FORM_H_
#define ZAVTOK_CHECKER_FORMS_JSON_FORM_H_

#include <algorithm>
#include <cstring>
#include <string_view>

#include "checker/entry_layout.h"
#include "checker/forms/form.h"
#include "checker/forms/message.h"
#include "checker/forms/rule_names.h"
#include "checker/forms/tool_text.h"
#include "textio/message_line.h"

namespace zavtok {

// The longest name the fast writer stores as one whole slot of kJsonShortName bytes.
inline constexpr size_t kJsonShortName = 32;

// The longest object of a diagnostic when its name as a JSON string takes at most `name_room`:
// the keys and names of at most 200 bytes, the name, the line's number and column, the field and
// the echo escaped, the levels, the related line and its field, and the message with the
// database's bytes in it escaped; a short name counts as the whole slot it is stored as.
constexpr size_t LongestJsonObject(size_t name_room) {
  return std::max(name_room, kJsonShortName) + 3 * kNumberRoom + 200 +
         2 * EscapedRoom(kEchoLength) + 3 * EscapedRoom(8) + kLevelCount * 20 +
         LongestMessage(EscapedRoom);
}

// The longest line: a diagnostic's object; a note's, with the note's whole text and the name in
// it; or a failure's, with its text.
consteval size_t LongestJsonLine() {
  const size_t name = JsonNameRoom(kLongestShownName);
  return std::max({LongestJsonObject(name),
                   name + 64 + 2 * kNumberRoom + LongestNoteText(kNumberRoom, name),
                   name + 64 + JsonNameRoom(MessageLine::kCapacity)});
}
static_assert(LongestJsonLine() <= kToolLineRoom, "every line of the form fits a tool line");

class JsonForm final : public Form {
 public:
  static constexpr bool kKeepsRelatedLines = true;

  explicit JsonForm(const FormContext& context) : Form(context) { MakeJsonEscapes(escapes_); }

  void Opened(const DatabaseStart& database) override {
    name_ = std::string_view(database.name).substr(0, kLongestShownName);
    json_name_length_ = JsonName(name_, json_name_);
    size_ = database.size;
    // With a name of the usual length, the fast writer's object fits the room the channel gives.
    in_line_room_ = LongestJsonObject(json_name_length_) <= kLineRoom;
  }

  // The fast writer: the same object, the database's bytes escaped a run at a time, composed
  // where it stays in the channel's buffer when it fits the room the channel gives.
  void FastWriter(const Diagnostic& diagnostic) {
    if (in_line_room_) [[likely]] {
      LineWriter line(reinterpret_cast<char*>(channel_.BeginLine()));
      ComposeObject(line, diagnostic, false);
      channel_.EndLineAt(reinterpret_cast<unsigned char*>(line.end()));
    } else {
      WriteObject(diagnostic, false);
    }
  }

  void EndDatabase(const DatabaseEnd& database) override {
    for (const Note& note : database.notes) {
      Line line;
      line.Add("{").Add("\"file\":").Add(JsonNameView());
      line.Add(",").Add("\"line\":").Number(note.line);
      line.Add(",").Add("\"column\":").Number(note.column);
      line.Add(",").Add("\"note\":").Put('"');
      NamedWords words{line, JsonNameText()};
      ComposeNoteText(note, words);
      line.Put('"');
      line.Add(",").Add("\"count\":");
      if (note.count < 0) {
        line.Add("null");
      } else {
        line.Number(note.count);
      }
      line.Add("}\n");
      // A note tells of what was read: after a failure of the database it still follows.
      channel_.WriteClosingLine(line.View());
    }
    if (database.failure.happened()) {
      // The failure, as the message on standard error words it after the subject.
      MessageLine reason;
      reason.Add(platform_.ErrorText(database.failure.error));
      if (!database.failure.detail.empty()) reason.Add(" ").Add(database.failure.detail);
      char text[JsonNameRoom(MessageLine::kCapacity)];
      Line line;
      line.Add("{").Add("\"file\":").Add(JsonNameView());
      line.Add(",").Add("\"side\":").Add("\"input\"");
      line.Add(",").Add("\"failure\":").Add({text, JsonName(reason.View(), text)}).Add("}\n");
      channel_.WriteClosingLine(line.View());
    }
    const RunCounters& c = database.counters;
    Line line;
    line.Add("{").Add("\"file\":").Add(JsonNameView());
    line.Add(",").Add("\"size\":").Number(size_);
    line.Add(",").Add("\"entries\":").Add("{");
    for (const EntryKind kind : kEntryKinds) {
      if (kind != kEntryKinds[0]) line.Add(",");
      line.Put('"').Add(KindName(kind)).Add("\":").Number(c[kind]);
    }
    line.Add("}");
    line.Add(",").Add("\"checked\":").Number(c.Entries());
    line.Add(",").Add("\"comments\":").Number(c[EntryKind::Comment]);
    line.Add(",").Add("\"blanks\":").Number(c[EntryKind::Blank]);
    line.Add(",").Add("\"unknown\":").Number(c[EntryKind::Unknown]);
    line.Add(",").Add("\"diagnostics\":").Number(database.diagnostics);
    line.Add(",").Add("\"complete\":").Add(database.reached_end ? "true" : "false").Add("}\n");
    channel_.WriteClosingLine(line.View());
  }

 private:
  static_assert(JsonNameRoom(kLongestShownName) >= kJsonShortName,
                "a short name's whole slot is inside the name's room");

  // The entry kinds of the summary, in its order.
  static constexpr EntryKind kEntryKinds[] = {EntryKind::Vendor, EntryKind::Device,
                                              EntryKind::Oem,    EntryKind::Subsys,
                                              EntryKind::Rev,    EntryKind::XCode};

  using Line = ToolLine;

  std::string_view JsonNameView() const { return {json_name_, json_name_length_}; }
  // The name inside a JSON string, without its quotes.
  std::string_view JsonNameText() const { return JsonNameView().substr(1, json_name_length_ - 2); }

  void WriteDiagnostic(const Diagnostic& diagnostic) override { WriteObject(diagnostic, true); }

  // The names of the kinds as the json form gives them.
  static std::string_view KindName(EntryKind kind) {
    // An entry of a level is named as its level; the X code has none.
    if (kind == EntryKind::XCode) return "xcode";
    const Level level = Layout(kind).own_level;
    return level == kNoLevel ? "unknown" : kLevelNames[level];
  }

  // The object of a diagnostic, written: the database's bytes escaped one after another
  // (`bytewise`, the plain path) or a run at a time.
  void WriteObject(const Diagnostic& diagnostic, bool bytewise) {
    Line line;
    ComposeObject(line, diagnostic, bytewise);
    channel_.Write(line.View());
    channel_.EndToolLine();
  }

  // The object of a diagnostic, its LF included, composed into `line`: the database's bytes
  // escaped one after another (`bytewise`) or a run at a time.
  void ComposeObject(LineWriter& line, const Diagnostic& diagnostic, bool bytewise) {
    AddPlace(line, diagnostic);
    line.Add(",\"field\":");
    AddField(line, diagnostic, bytewise);
    line.Add(",\"levels\":");
    AddLevels(line, diagnostic);
    line.Add(",\"related\":");
    AddRelated(line, diagnostic);
    AddTextAndMessage(line, diagnostic, bytewise);
    line.Add("}\n");
  }

  // The object's first members: the name, the line and column, what was found and the kind.
  void AddPlace(LineWriter& line, const Diagnostic& diagnostic) {
    line.Add("{\"file\":");
    // A short name, as nearly every one is, as one store of a whole slot of the name's room.
    if (json_name_length_ <= kJsonShortName) {
      std::memcpy(line.end(), json_name_, kJsonShortName);
      line.Skip(json_name_length_);
    } else {
      line.Add(JsonNameView());
    }
    line.Add(",\"line\":").Add(line_numbers_.Of(diagnostic.line));
    line.Add(",\"column\":").Number(diagnostic.column);
    line.Add(",\"what\":\"").Add(FindingName(diagnostic.what));
    line.Add("\",\"kind\":\"").Add(KindName(diagnostic.kind)).Put('"');
  }

  // `text` as a JSON string, the database's bytes escaped.
  void AddString(LineWriter& line, std::string_view text, bool bytewise) {
    line.Put('"').Escaped(text, escapes_, bytewise).Put('"');
  }

  // The ID field as the line holds it; null for a line of no known kind.
  void AddField(LineWriter& line, const Diagnostic& diagnostic, bool bytewise) {
    if (diagnostic.kind == EntryKind::Unknown) {
      line.Add("null");
    } else if (HasRelatedLine(diagnostic)) {
      AddString(line, diagnostic.text, bytewise);
    } else {
      const std::string_view text = diagnostic.text;
      AddString(line,
                text.substr(std::min(kIdStart, text.size()), Layout(diagnostic.kind).id_width),
                bytewise);
    }
  }

  // An order or duplicate diagnostic's IDs of the levels above its own, by name, null for a
  // level with none; null for the others.
  void AddLevels(LineWriter& line, const Diagnostic& diagnostic) {
    if (!HasRelatedLine(diagnostic)) {
      line.Add("null");
      return;
    }
    line.Put('{');
    for (size_t level = 0; level < static_cast<size_t>(Layout(diagnostic.kind).own_level);
         ++level) {
      if (level > 0) line.Put(',');
      line.Put('"').Add(kLevelNames[level]).Add("\":");
      const IdKey key = diagnostic.levels[level];
      if (key < 0) {
        line.Add("null");
      } else {
        line.Put('"').Add(ContextIdText(key).View()).Put('"');
      }
    }
    line.Put('}');
  }

  // The line an order or duplicate diagnostic is measured against, and the ID it holds; null for
  // the others.
  void AddRelated(LineWriter& line, const Diagnostic& diagnostic) {
    if (!HasRelatedLine(diagnostic)) {
      line.Add("null");
      return;
    }
    HexWordText id;
    line.Add("{\"line\":").Number(diagnostic.related_line);
    line.Add(",\"field\":\"").Add(OwnIdText(diagnostic, id)).Add("\"}");
  }

  // The echo of a layout or unknown line's diagnostic (null for the others), then the message,
  // which repeats it.
  void AddTextAndMessage(LineWriter& line, const Diagnostic& diagnostic, bool bytewise) {
    line.Add(",\"text\":");
    const bool order = HasRelatedLine(diagnostic);
    const std::string_view echo =
        order ? std::string_view() : diagnostic.text.substr(0, kEchoLength);
    std::string_view escaped_echo;
    if (order) {
      line.Add("null");
    } else {
      line.Put('"');
      const char* start = line.end();
      line.Escaped(echo, escapes_, bytewise);
      escaped_echo = {start, static_cast<size_t>(line.end() - start)};
      line.Put('"');
    }
    line.Add(",\"message\":\"");
    struct Escaping {
      LineWriter& line;
      const EscapeTable& escapes;
      bool bytewise;
      std::string_view echo;
      std::string_view escaped_echo;
      void Add(std::string_view text) { line.Add(text); }
      void AddData(std::string_view text) {
        // The fast path copies the echo's escaped bytes from the text; the plain one escapes
        // them again.
        if (!bytewise && text.data() == echo.data() && text.size() == echo.size()) {
          line.Add(escaped_echo);
        } else {
          line.Escaped(text, escapes, bytewise);
        }
      }
    } message{line, escapes_, bytewise, echo, escaped_echo};
    ComposeMessage(diagnostic, message);
    line.Put('"');
  }

  std::string_view name_;
  NumberCache line_numbers_;
  EscapeTable escapes_;
  char json_name_[JsonNameRoom(kLongestShownName)] = {};
  size_t json_name_length_ = 0;
  // The fast writer composes in the channel's room: the name leaves room for the longest object.
  bool in_line_room_ = false;
  int64_t size_ = 0;
};

}  // namespace zavtok

#endif  // ZAVTOK_CHECKER_FORMS_JSON_FORM_H_
