// The json form: JSON Lines, one object per diagnostic, one per note and one summary per database,
// each on a line of its own and printable ASCII. Owns the name as a JSON string and its escapes.
#ifndef ZAVTOK_CHECKER_FORMS_JSON_FORM_H_
#define ZAVTOK_CHECKER_FORMS_JSON_FORM_H_

#include <algorithm>
#include <string_view>

#include "checker/entry_layout.h"
#include "checker/forms/form.h"
#include "checker/forms/message.h"
#include "checker/forms/tool_text.h"
#include "platform/message_line.h"

namespace zavtok {

// The longest line: a diagnostic's object, whose pieces are the keys and names of at most 160
// bytes, the name, the line's number, the field and the echo escaped, the levels, and the
// message with the database's bytes in it escaped; or a note's, with the note's whole text.
consteval size_t LongestJsonLine() {
  return JsonNameRoom(kLongestShownName) + kNumberRoom +
         std::max(160 + 2 * EscapedRoom(kEchoLength) + 2 * EscapedRoom(8) + kLevelCount * 20 +
                      LongestMessage(EscapedRoom),
                  64 + EscapedRoom(MessageLine::kCapacity) + kNumberRoom);
}
static_assert(LongestJsonLine() <= kToolLineRoom, "every line of the form fits a tool line");

class JsonForm final : public Form {
 public:
  JsonForm(ConsoleChannel& channel, Platform& platform, const RunOptions& options)
      : Form(channel, platform, options) {
    MakeJsonEscapes(escapes_);
  }

  void Opened(const DatabaseStart& database) override {
    name_ = std::string_view(database.name).substr(0, kLongestShownName);
    json_name_length_ = JsonName(name_, json_name_);
    size_ = database.size;
  }

  // The fast writer: the same object, the database's bytes escaped a run at a time.
  void Store(const Diagnostic& diagnostic) {
    ++diagnostics_;
    WriteObject(diagnostic, false);
  }

  void EndDatabase(const DatabaseEnd& database) override {
    for (const Note& note : database.notes) {
      MessageLine text;
      AddNoteText(note, name_, text);
      Line line;
      line.Add("{").Add("\"file\":").Add(JsonNameView());
      line.Add(",").Add("\"line\":").Number(note.line);
      line.Add(",").Add("\"note\":").Put('"').Escaped(text.View(), escapes_, false).Put('"');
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
    line.Add(",").Add("\"comments\":").Number(c[EntryKind::Comment]);
    line.Add(",").Add("\"blanks\":").Number(c[EntryKind::Blank]);
    line.Add(",").Add("\"unknown\":").Number(c[EntryKind::Unknown]);
    line.Add(",").Add("\"diagnostics\":").Number(database.diagnostics);
    line.Add(",").Add("\"complete\":").Add(database.reached_end ? "true" : "false").Add("}\n");
    channel_.WriteClosingLine(line.View());
  }

 private:
  // The entry kinds of the summary, in its order.
  static constexpr EntryKind kEntryKinds[] = {EntryKind::Vendor, EntryKind::Device,
                                              EntryKind::Oem,    EntryKind::Subsys,
                                              EntryKind::Rev,    EntryKind::XCode};

  using Line = ToolLine;

  std::string_view JsonNameView() const { return {json_name_, json_name_length_}; }

  void WriteDiagnostic(const Diagnostic& diagnostic) override { WriteObject(diagnostic, true); }

  // The names of the kinds as the json form gives them.
  static std::string_view KindName(EntryKind kind) {
    // An entry of a level is named as its level; the X code has none.
    if (kind == EntryKind::XCode) return "xcode";
    const Level level = Layout(kind).own_level;
    return level == kNoLevel ? "unknown" : kLevelNames[level];
  }

  static std::string_view FindingName(Finding what) {
    switch (what) {
      case Finding::Layout:
        return "layout";
      case Finding::OutOfOrder:
        return "order";
      case Finding::Duplicate:
        return "duplicate";
      case Finding::Unknown:
        break;
    }
    return "unknown";
  }

  // The object of a diagnostic: the database's bytes escaped one after another (`bytewise`, the
  // plain path) or a run at a time.
  void WriteObject(const Diagnostic& diagnostic, bool bytewise) {
    const EntryLayout& layout = Layout(diagnostic.kind);
    const bool order =
        diagnostic.what == Finding::OutOfOrder || diagnostic.what == Finding::Duplicate;
    const auto string = [&](Line& line, std::string_view text) {
      line.Put('"').Escaped(text, escapes_, bytewise).Put('"');
    };
    Line line;
    line.Add("{\"file\":").Add(JsonNameView());
    line.Add(",\"line\":").Number(diagnostic.line);
    line.Add(",\"what\":\"").Add(FindingName(diagnostic.what));
    line.Add("\",\"kind\":\"").Add(KindName(diagnostic.kind)).Add("\",\"field\":");
    if (diagnostic.kind == EntryKind::Unknown) {
      line.Add("null");
    } else if (order) {
      string(line, diagnostic.text);
    } else {
      const std::string_view text = diagnostic.text;
      string(line, text.substr(std::min(kIdStart, text.size()), layout.id_width));
    }
    line.Add(",\"levels\":");
    if (order) {
      line.Put('{');
      for (size_t level = 0; level < static_cast<size_t>(layout.own_level); ++level) {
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
    } else {
      line.Add("null");
    }
    line.Add(",\"text\":");
    if (order) {
      line.Add("null");
    } else {
      string(line, diagnostic.text.substr(0, kEchoLength));
    }
    line.Add(",\"message\":\"");
    struct Escaping {
      Line& line;
      const EscapeTable& escapes;
      bool bytewise;
      void Add(std::string_view text) { line.Add(text); }
      void AddData(std::string_view text) { line.Escaped(text, escapes, bytewise); }
    } message{line, escapes_, bytewise};
    ComposeMessage(diagnostic, message);
    line.Add("\"}\n");
    channel_.Write(line.View());
    channel_.EndToolLine();
  }

  std::string_view name_;
  EscapeTable escapes_;
  char json_name_[JsonNameRoom(kLongestShownName)] = {};
  size_t json_name_length_ = 0;
  int64_t size_ = 0;
};

}  // namespace zavtok

#endif  // ZAVTOK_CHECKER_FORMS_JSON_FORM_H_
