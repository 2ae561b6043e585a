// The sarif form: one SARIF 2.1.0 log for the whole run, written as the run goes: the tool and its
// rules first, then a result per diagnostic (an error) and per note (a warning) with its rule, its
// message and its region, an order or duplicate diagnostic with the line it is measured against
// as a related location; last, every FILE as an artifact (its URI and its size, once however often
// it was named) and the invocation, which tells of each one that could not be read. Owns the names
// as URIs and JSON strings, the escapes, and what it remembers of each database for the end: its
// name, its size and its failure, and a table of the names, made once for the run.
#ifndef ZAVTOK_CHECKER_FORMS_SARIF_FORM_H_
#define ZAVTOK_CHECKER_FORMS_SARIF_FORM_H_

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <memory>
#include <new>
#include <string_view>

#include "checker/forms/form.h"
#include "checker/forms/message.h"
#include "checker/forms/rule_names.h"
#include "checker/forms/tool_text.h"
#include "checker/version.h"
#include "textio/message_line.h"

namespace zavtok {

// One rule of the log: a kind of diagnostic or of note, by its id (rule_names.h) and what it
// finds.
struct SarifRule {
  std::string_view id;
  std::string_view description;
};

// What each rule finds, by rule: a new kind of diagnostic or note needs its row here.
constexpr std::string_view RuleDescription(Finding what) {
  switch (what) {
    case Finding::Layout:
      return "An entry line departs from the layout of its kind: a TAB missing, the line too "
             "short, or an ID that is not upper-case hexadecimal";
    case Finding::OutOfOrder:
      return "An ID is below the last ID of its level";
    case Finding::Duplicate:
      return "An ID repeats the last ID of its level";
    case Finding::Unknown:
      return "A line of no known kind";
  }
  return NoNameForThisRule();
}

constexpr std::string_view RuleDescription(NoteKind kind) {
  switch (kind) {
    case NoteKind::ByteOrderMark:
      return "The file begins with a UTF-8 byte order mark, which makes its first line one of no "
             "known kind";
    case NoteKind::StrayLineFeeds:
      return "Line feeds without a carriage return: the lines they end ran together";
    case NoteKind::LoneCarriageReturns:
      return "Lines that end with a CR alone, not CR LF: a file converted to DOS line ends twice "
             "has CR CR LF, which reads as a blank line after every line";
    case NoteKind::Utf8Text:
      return "Lines that hold UTF-8 text, where this format is code page 437: each such "
             "character shows as two to four other glyphs";
    case NoteKind::LongLines:
      return "Lines longer than 255 bytes: only their first 255 bytes were checked";
    case NoteKind::CtrlZ:
      return "A Ctrl-Z ends the text before the end of the file: the bytes after it were not "
             "checked";
    case NoteKind::NoEntries:
      return "The database holds no entry line";
  }
  return NoNameForThisRule();
}

// Every rule, in the order of the driver's list, RuleIndex's. A result names its rule by its index
// here.
inline constexpr size_t kSarifRuleCount = kRuleCount;
inline constexpr std::array<SarifRule, kSarifRuleCount> kSarifRules = [] {
  std::array<SarifRule, kSarifRuleCount> rules{};
  for (size_t what = 0; what < kFindingCount; ++what) {
    rules[RuleIndex(Finding(what))] = {FindingName(Finding(what)), RuleDescription(Finding(what))};
  }
  for (size_t kind = 0; kind < kNoteKindCount; ++kind) {
    rules[RuleIndex(NoteKind(kind))] = {NoteName(NoteKind(kind)), RuleDescription(NoteKind(kind))};
  }
  return rules;
}();

// The rules' words are written into JSON strings as they are: printable ASCII, no quote and no
// backslash.
constexpr bool RulesNeedNoEscape() {
  for (const SarifRule& rule : kSarifRules) {
    for (const std::string_view text : {rule.id, rule.description}) {
      if (text.empty()) return false;
      for (const char c : text) {
        if (c < ' ' || c > '~' || c == '"' || c == '\\') return false;
      }
    }
  }
  return true;
}
static_assert(RulesNeedNoEscape());

// The log's opening, up to its rules.
inline constexpr std::string_view kSarifSchema =
    "https://docs.oasis-open.org/sarif/sarif/v2.1.0/errata01/os/schemas/sarif-schema-2.1.0.json";

// The longest line: a result's, with the words of at most 300 bytes, its location and its related
// location each with the URI, three numbers and the message, a note's whole text or a related
// note's text, escaped; or the invocation's notification, with its URI and its text.
consteval size_t LongestSarifLine() {
  return 300 + 2 * (kUriRoom + 100 + 3 * kNumberRoom) +
         std::max({LongestMessage(EscapedRoom) + LongestRelated(kNumberRoom),
                   LongestNoteText(kNumberRoom, JsonNameRoom(kLongestShownName)),
                   JsonNameRoom(MessageLine::kCapacity)});
}
static_assert(LongestSarifLine() <= kToolLineRoom, "every line of the form fits a tool line");

class SarifForm final : public Form {
 public:
  static constexpr bool kKeepsRelatedLines = true;

  explicit SarifForm(const FormContext& context) : Form(context) { MakeJsonEscapes(escapes_); }

  // Takes what the form remembers of each database, one record per FILE and a table of their
  // names, and opens the log. When that memory cannot be had, the run fails as its output does,
  // with ENOMEM.
  void BeginRun(const RunStart& run) override {
    const size_t count = std::max<size_t>(run.files.size(), 1);
    // The table of names is at least twice as large as the records, a power of two.
    size_t slots = 2;
    while (slots < 2 * count) slots *= 2;
    const size_t bytes = count * sizeof(Database) + slots * sizeof(size_t);
    memory_.reset(words_((bytes + sizeof(uint64_t) - 1) / sizeof(uint64_t)));
    if (memory_ == nullptr) {
      state_.RecordFailure(Side::Output, kStandardOutputName, ENOMEM);
      return;
    }
    databases_ = reinterpret_cast<Database*>(memory_.get());
    for (size_t i = 0; i < count; ++i) new (databases_ + i) Database{};
    capacity_ = count;
    // The words came zeroed: every slot is empty.
    names_ = reinterpret_cast<size_t*>(databases_ + count);
    slot_mask_ = slots - 1;

    Line line;
    line.Add("{\"version\":\"2.1.0\",\"$schema\":\"").Add(kSarifSchema).Add("\",\"runs\":[{");
    line.Add("\"tool\":{\"driver\":{\"name\":\"zavtok\",\"version\":\"").Add(kVersion);
    line.Add("\",\"rules\":[\n");
    channel_.Write(line.View());
    for (size_t index = 0; index < kSarifRuleCount; ++index) {
      const SarifRule& rule = kSarifRules[index];
      Line row;
      if (index > 0) row.Put(',');
      row.Add("{\"id\":\"").Add(rule.id).Add("\",\"shortDescription\":{\"text\":\"");
      row.Add(rule.description).Add("\"},\"defaultConfiguration\":{\"level\":\"");
      row.Add(index < kFindingCount ? "error" : "warning").Add("\"}}\n");
      channel_.Write(row.View());
    }
    channel_.Write("]}},\"results\":[\n");
    channel_.EndToolLine();
  }

  void Opened(const DatabaseStart& database) override {
    if (databases_ == nullptr || opened_ == capacity_) return;
    current_ = opened_++;
    Database& record = databases_[current_];
    record.name = database.name;
    record.size = database.size_known ? database.size : -1;
    record.artifact = ArtifactOf(current_);
    const std::string_view name = std::string_view(database.name).substr(0, kLongestShownName);
    json_name_length_ = JsonName(name, json_name_);
    // The start of every location in this database, up to its line's number.
    Line location;
    location.Add("\"physicalLocation\":{\"artifactLocation\":{\"uri\":\"");
    location.Add(UriView(database.name)).Add("\",\"index\":").Number(int64_t(record.artifact));
    location.Add("},\"region\":{\"startLine\":");
    location_length_ = location.View().size();
    std::memcpy(location_, location.View().data(), location_length_);
  }

  // The fast writer: the same result, the database's bytes escaped a run at a time.
  void FastWriter(const Diagnostic& diagnostic) { WriteResult(diagnostic, false); }

  void EndDatabase(const DatabaseEnd& database) override {
    if (databases_ == nullptr) return;
    for (const Note& note : database.notes) {
      const size_t rule = RuleIndex(note.kind);
      Line line;
      OpenResult(line, rule, "warning");
      NamedWords words{line, JsonNameText()};
      ComposeNoteText(note, words);
      line.Add("\"},\"locations\":[");
      AddLocation(line, note.line, note.column);
      line.Add("}]}\n");
      // A note tells of what was read: after a failure of the database it still follows.
      channel_.WriteClosingLine(line.View());
    }
    databases_[current_].failure = database.failure;
  }

  // The artifacts and the invocation close the log; they follow the last database's failure too.
  void EndRun() override {
    if (databases_ == nullptr) return;
    channel_.WriteClosingLine("],\"artifacts\":[\n");
    bool succeeded = true;
    size_t artifacts = 0;
    for (size_t index = 0; index < opened_; ++index) {
      const Database& database = databases_[index];
      if (database.failure.happened()) succeeded = false;
      // A FILE named again is the artifact it was the first time.
      if (database.artifact != artifacts) continue;
      Line line;
      if (artifacts++ > 0) line.Put(',');
      line.Add("{\"location\":{\"uri\":\"").Add(UriView(database.name)).Add("\"}");
      // Its size, where the file system gave one, 0 included.
      if (database.size >= 0) line.Add(",\"length\":").Number(database.size);
      line.Add("}\n");
      channel_.WriteClosingLine(line.View());
    }
    Line invocation;
    invocation.Add("],\"invocations\":[{\"executionSuccessful\":")
        .Add(succeeded ? "true" : "false");
    invocation.Add(",\"toolExecutionNotifications\":[\n");
    channel_.WriteClosingLine(invocation.View());
    bool first = true;
    for (size_t index = 0; index < opened_; ++index) {
      const Failure& failure = databases_[index].failure;
      if (!failure.happened()) continue;
      // The failure, as the message on standard error words it.
      MessageLine reason;
      reason.Add(failure.subject).Add(": ").Add(platform_.ErrorText(failure.error));
      if (!failure.detail.empty()) reason.Add(" ").Add(failure.detail);
      char text[JsonNameRoom(MessageLine::kCapacity)];
      Line line;
      if (!first) line.Put(',');
      first = false;
      line.Add("{\"level\":\"error\",\"message\":{\"text\":");
      line.Add({text, JsonName(reason.View(), text)});
      line.Add("},\"locations\":[{\"physicalLocation\":{\"artifactLocation\":{\"uri\":\"");
      line.Add(UriView(databases_[index].name)).Add("\",\"index\":");
      line.Number(int64_t(databases_[index].artifact)).Add("}}}]}\n");
      channel_.WriteClosingLine(line.View());
    }
    // The log ends at its closing brace, with no line end after it: a log cut short by any byte,
    // its last included, is then no JSON document, and a log that was not wholly written never
    // reads as a whole one.
    channel_.WriteClosingLine("]}]}]}");
  }

 private:
  using Line = ToolLine;

  // What the log remembers of a database until it ends.
  struct Database {
    const char* name = "";
    // Its size; -1 where the file system gave none.
    int64_t size = -1;
    // The index of its artifact: that of the first database of the same URI.
    size_t artifact = 0;
    Failure failure;
  };

  // The artifact of database `index`, whose name is set: a new one for a name not met before.
  // The table holds, for each name met, its first database's index plus one; 0 where empty.
  size_t ArtifactOf(size_t index) {
    const std::string_view name =
        std::string_view(databases_[index].name).substr(0, kLongestShownName);
    // FNV-1a over the bytes the URI is made of.
    uint64_t hash = 14695981039346656037u;
    for (const char c : name) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211u;
    for (size_t slot = hash & slot_mask_;; slot = (slot + 1) & slot_mask_) {
      if (names_[slot] == 0) {
        names_[slot] = index + 1;
        return artifacts_++;
      }
      const Database& met = databases_[names_[slot] - 1];
      if (std::string_view(met.name).substr(0, kLongestShownName) == name) return met.artifact;
    }
  }

  std::string_view JsonNameText() const { return {json_name_ + 1, json_name_length_ - 2}; }

  // `name` as the URI of its artifact, in a room of the form's own; valid until the next call.
  std::string_view UriView(const char* name) { return {uri_, UriReference(name, uri_)}; }

  // A result's opening, up to the text of its message.
  void OpenResult(Line& line, size_t rule, std::string_view level) {
    if (results_ > 0) line.Put(',');
    ++results_;
    line.Add("{\"ruleId\":\"").Add(kSarifRules[rule].id).Add("\",\"ruleIndex\":");
    line.Number(static_cast<int64_t>(rule)).Add(",\"level\":\"").Add(level);
    line.Add("\",\"message\":{\"text\":\"");
  }

  // A location object of this database, its line and column, without its closing brace.
  void AddLocation(Line& line, int64_t number, int64_t column) {
    line.Put('{').Add({location_, location_length_}).Add(line_numbers_.Of(number));
    line.Add(",\"startColumn\":").Number(column).Add("}}");
  }

  void WriteDiagnostic(const Diagnostic& diagnostic) override { WriteResult(diagnostic, true); }

  // The result of a diagnostic: the database's bytes escaped one after another (`bytewise`, the
  // plain path) or a run at a time.
  void WriteResult(const Diagnostic& diagnostic, bool bytewise) {
    // A result the channel would drop is not one of the log: the next must not open with a comma.
    if (channel_.Dropping()) return;
    Line line;
    OpenResult(line, RuleIndex(diagnostic.what), "error");
    EscapingWords message{line, escapes_, bytewise};
    ComposeMessage(diagnostic, message);
    line.Add("\"},\"locations\":[");
    AddLocation(line, diagnostic.line, diagnostic.column);
    line.Add("}]");
    if (HasRelatedLine(diagnostic)) {
      line.Add(",\"relatedLocations\":[");
      AddLocation(line, diagnostic.related_line, kIdColumn);
      line.Add(",\"message\":{\"text\":\"");
      NamedWords words{line, JsonNameText()};
      ComposeRelated(diagnostic, words);
      line.Add("\"}}]");
    }
    line.Add("}\n");
    channel_.Write(line.View());
    channel_.EndToolLine();
  }

  EscapeTable escapes_;
  NumberCache line_numbers_;
  std::unique_ptr<uint64_t[], FreeWords> memory_;
  Database* databases_ = nullptr;
  size_t capacity_ = 0;
  // The table of names, of slot_mask_ + 1 slots, and the artifacts so far.
  size_t* names_ = nullptr;
  size_t slot_mask_ = 0;
  size_t artifacts_ = 0;
  size_t opened_ = 0;
  size_t current_ = 0;
  int64_t results_ = 0;
  char json_name_[JsonNameRoom(kLongestShownName)] = {};
  size_t json_name_length_ = 0;
  char uri_[kUriRoom];
  char location_[kUriRoom + 128];
  size_t location_length_ = 0;
};

}  // namespace zavtok

#endif  // ZAVTOK_CHECKER_FORMS_SARIF_FORM_H_
