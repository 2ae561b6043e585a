// The sarif form: one SARIF 2.1.0 log for the whole run, written as the run goes: the tool and its
// rules first (sarif_rules.h), then a result per diagnostic (an error) and per note (a warning),
// each with its rule, its message, its region and a fingerprint of what it found, an order or
// duplicate diagnostic with the line it is measured against as a related location its message
// links to, a layout fault with its reason and, where one safe mend exists, its fix; last, every
// FILE as an artifact (its URI and its size, once however often it was named) and the invocation,
// which tells of each one that could not be read. Owns the names as URIs and JSON strings, the
// escapes, and what it remembers for the end and for the fingerprints: of each database its name,
// its size and its failure, a table of the names, made once for the run, and a table of the
// fingerprints met in the database at hand.
#ifndef ZAVTOK_CHECKER_FORMS_SARIF_FORM_H_
#define ZAVTOK_CHECKER_FORMS_SARIF_FORM_H_

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>

#include "checker/entry_layout.h"
#include "checker/forms/form.h"
#include "checker/forms/message.h"
#include "checker/forms/rule_names.h"
#include "checker/forms/sarif_rules.h"
#include "checker/forms/tool_text.h"
#include "checker/layout_check.h"
#include "checker/version.h"
#include "textio/message_line.h"

namespace zavtok {

// Every rule, in the order of the driver's list, RuleIndex's. A result names its rule by its index
// here.
struct SarifRule {
  std::string_view id;
  SarifRuleText text;
};
inline constexpr size_t kSarifRuleCount = kRuleCount;
inline constexpr std::array<SarifRule, kSarifRuleCount> kSarifRules = [] {
  std::array<SarifRule, kSarifRuleCount> rules{};
  for (size_t what = 0; what < kFindingCount; ++what) {
    rules[RuleIndex(Finding(what))] = {FindingName(Finding(what)), RuleText(Finding(what))};
  }
  for (size_t kind = 0; kind < kNoteKindCount; ++kind) {
    rules[RuleIndex(NoteKind(kind))] = {NoteName(NoteKind(kind)), RuleText(NoteKind(kind))};
  }
  return rules;
}();

// The log's opening, up to its rules.
inline constexpr std::string_view kSarifSchema =
    "https://docs.oasis-open.org/sarif/sarif/v2.1.0/errata01/os/schemas/sarif-schema-2.1.0.json";

// The name of the log's own fingerprint among a result's partial fingerprints.
inline constexpr std::string_view kFingerprintName = "zavtok/v1";

// The room of a fingerprint's key, which holds the longest: the rule's id, then each after a slash
// the kind's name, an ID of every level and the widest ID field escaped.
inline constexpr size_t kFingerprintKeyRoom = 256;
consteval size_t LongestFingerprintKey() {
  size_t id = 0;
  for (const SarifRule& rule : kSarifRules) id = std::max(id, rule.id.size());
  size_t kind = std::string_view("xcode").size();
  for (const std::string_view name : kLevelNames) kind = std::max(kind, name.size());
  size_t field = 0;
  for (const EntryLayout& layout : kLayouts) field = std::max(field, layout.id_width);
  return id + 1 + kind + kLevelCount * (1 + 4) + 1 + EscapedRoom(field);
}
static_assert(LongestFingerprintKey() <= kFingerprintKeyRoom, "every key fits its room");

// The room of a location: its artifact's URI and index, three numbers, the words and an id.
inline constexpr size_t kSarifLocationRoom = kUriRoom + 160 + 4 * kNumberRoom;

// The longest line: a diagnostic's result, with the words of at most 300 bytes, three locations
// (its own, its related one and its fix's artifact), its message with the reason, the link and
// the related note's text, the fingerprint and the fix's text; a note's, with one location, its
// whole text and its fingerprint; or the invocation's notification, with its URI and its text.
consteval size_t LongestSarifLine() {
  const size_t diagnostic = 3 * kSarifLocationRoom + LongestMessage(EscapedRoom) +
                            EscapedRoom(ReasonText::kCapacity) + 100 + kNumberRoom +
                            LongestRelated(kNumberRoom) + kFingerprintKeyRoom + kNumberRoom +
                            EscapedRoom(LayoutFix::kCapacity);
  const size_t note = kSarifLocationRoom +
                      LongestNoteText(kNumberRoom, JsonNameRoom(kLongestShownName)) +
                      kFingerprintKeyRoom + kNumberRoom;
  return 300 + std::max({diagnostic, note, kUriRoom + JsonNameRoom(MessageLine::kCapacity)});
}
static_assert(LongestSarifLine() <= kToolLineRoom, "every line of the form fits a tool line");

// The longest line of a rule: its id, its words escaped, twice for the help's two forms, and the
// JSON around them.
consteval size_t LongestSarifRuleLine() {
  size_t longest = 0;
  for (const SarifRule& rule : kSarifRules) {
    const SarifRuleText& text = rule.text;
    const size_t words = text.description.size() + 3 * text.full.size() +
                         2 * (2 * text.example.size() + text.mend.size() + text.command.size());
    longest = std::max(longest, rule.id.size() + EscapedRoom(words) + 400);
  }
  return longest;
}
static_assert(LongestSarifRuleLine() <= kToolLineRoom, "every rule fits a tool line");

class SarifForm final : public Form {
 public:
  static constexpr bool kKeepsRelatedLines = true;

  // The table of fingerprints: a slot for each of at most kFingerprintKeys different keys of a
  // database, no more than three in four of the slots taken, so that a key is found in a few
  // looks; 64 KiB, which keeps the run's peak memory under 2 MiB.
  static constexpr size_t kFingerprintSlots = 4096;
  static constexpr size_t kFingerprintKeys = kFingerprintSlots / 4 * 3;

  explicit SarifForm(const FormContext& context) : Form(context) { MakeJsonEscapes(escapes_); }

  // Takes what the form remembers of each database, one record per FILE and a table of their
  // names, and the table of fingerprints, and opens the log. When that memory cannot be had, the
  // run fails as its output does, with ENOMEM.
  void BeginRun(const RunStart& run) override {
    const size_t count = std::max<size_t>(run.files.size(), 1);
    // The table of names is at least twice as large as the records, a power of two.
    size_t slots = 2;
    while (slots < 2 * count) slots *= 2;
    const size_t bytes = count * sizeof(Database) + slots * sizeof(size_t);
    memory_.reset(words_((bytes + sizeof(uint64_t) - 1) / sizeof(uint64_t)));
    if (memory_ != nullptr) fingerprints_.reset(words_(kFingerprintTableWords));
    if (memory_ == nullptr || fingerprints_ == nullptr) {
      memory_.reset();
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
    for (size_t index = 0; index < kSarifRuleCount; ++index) WriteRule(index);
    channel_.Write("]}},\"columnKind\":\"unicodeCodePoints\",\"results\":[\n");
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
    // The artifact of every location in this database.
    LineWriter artifact(artifact_);
    artifact.Add("\"artifactLocation\":{\"uri\":\"").Add(UriView(database.name));
    artifact.Add("\",\"index\":").Number(int64_t(record.artifact)).Put('}');
    artifact_length_ = artifact.View().size();
    // A new database counts its fingerprints anew.
    std::memset(fingerprints_.get(), 0, kFingerprintTableWords * sizeof(uint64_t));
    keys_ = 0;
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
      line.Add(".\"},\"locations\":[");
      AddLocation(line, note.line, note.column, note.column + 1);
      line.Add("}]");
      // A note has no IDs: its rule is what it is, once in a database.
      char key[kFingerprintKeyRoom];
      LineWriter words_of_key(key);
      words_of_key.Add(kSarifRules[rule].id);
      AddFingerprint(line, words_of_key.View());
      line.Add("}\n");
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

  // The words the table of fingerprints takes, asked of the run's WordSource once.
  static constexpr size_t kFingerprintTableWords =
      kFingerprintSlots * sizeof(uint64_t[2]) / sizeof(uint64_t);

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

  // A slot of the table of fingerprints: the hash of a key and how often the database at hand has
  // met it; a count of 0 where the slot is empty.
  struct FingerprintSlot {
    uint64_t hash;
    uint64_t count;
  };
  static_assert(sizeof(FingerprintSlot) == sizeof(uint64_t[2]));

  // The artifact of database `index`, whose name is set: a new one for a name not met before.
  // The table holds, for each name met, its first database's index plus one; 0 where empty.
  size_t ArtifactOf(size_t index) {
    const std::string_view name =
        std::string_view(databases_[index].name).substr(0, kLongestShownName);
    for (size_t slot = HashOf(name) & slot_mask_;; slot = (slot + 1) & slot_mask_) {
      if (names_[slot] == 0) {
        names_[slot] = index + 1;
        return artifacts_++;
      }
      const Database& met = databases_[names_[slot] - 1];
      if (std::string_view(met.name).substr(0, kLongestShownName) == name) return met.artifact;
    }
  }

  // A hash of the bytes of `text`, taken eight at a time, the last word's missing bytes 0, each
  // word mixed in with splitmix64's finaliser: a byte at a time, the multiplies of a key's few
  // dozen bytes made a third of the time the sarif form takes to write a result.
  static uint64_t HashOf(std::string_view text) {
    const auto mix = [](uint64_t x) {
      x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9u;
      x = (x ^ (x >> 27)) * 0x94D049BB133111EBu;
      return x ^ (x >> 31);
    };
    uint64_t hash = text.size();
    size_t at = 0;
    for (; at + 8 <= text.size(); at += 8) {
      uint64_t word;
      std::memcpy(&word, text.data() + at, sizeof word);
      hash = mix(hash ^ word);
    }
    uint64_t last = 0;
    for (size_t byte = 0; at + byte < text.size(); ++byte) {
      last |= uint64_t{static_cast<unsigned char>(text[at + byte])} << (8 * byte);
    }
    return mix(hash ^ last);
  }

  // How often the database at hand has met the fingerprint `key`, this time included. A key met
  // when the table already holds kFingerprintKeys others is counted no further: its count is 1.
  int64_t Occurrence(std::string_view key) {
    auto* table = reinterpret_cast<FingerprintSlot*>(fingerprints_.get());
    const uint64_t hash = HashOf(key);
    for (size_t slot = hash & (kFingerprintSlots - 1);;
         slot = (slot + 1) & (kFingerprintSlots - 1)) {
      FingerprintSlot& met = table[slot];
      if (met.count == 0) {
        if (keys_ == kFingerprintKeys) return 1;
        ++keys_;
        met = {hash, 1};
        return 1;
      }
      if (met.hash == hash) return static_cast<int64_t>(++met.count);
    }
  }

  std::string_view JsonNameText() const { return {json_name_ + 1, json_name_length_ - 2}; }

  // `name` as the URI of its artifact, in a room of the form's own; valid until the next call.
  std::string_view UriView(const char* name) { return {uri_, UriReference(name, uri_)}; }

  // One rule of the driver's list, a line of its own: its id, its words, its help in plain text
  // and in Markdown, its level and its tags.
  void WriteRule(size_t index) {
    const SarifRule& rule = kSarifRules[index];
    const SarifRuleText& text = rule.text;
    const bool error = index < kFindingCount;
    Line line;
    if (index > 0) line.Put(',');
    line.Add("{\"id\":\"").Add(rule.id).Add("\",\"shortDescription\":{\"text\":\"");
    line.Add(text.description).Add("\"},\"fullDescription\":{\"text\":\"").Add(text.full);
    line.Add("\"},\"help\":{\"text\":\"");
    AddHelp(line, text, "\\n\\nExample:", "\\n\\nTo mend it: ");
    line.Add("\",\"markdown\":\"");
    AddHelp(line, text, "\\n\\n**Example**", "\\n\\n**To mend it**: ");
    line.Add("\"},\"defaultConfiguration\":{\"level\":\"").Add(error ? "error" : "warning");
    line.Add("\"},\"properties\":{\"tags\":[\"").Add(text.tags[0]).Add("\",\"");
    line.Add(text.tags[1]).Add("\"],\"precision\":\"very-high\",\"problem.severity\":\"");
    line.Add(error ? "error" : "warning").Add("\"}}\n");
    channel_.Write(line.View());
  }

  // A rule's help, inside its JSON string: what it checks, `example` and the example's lines as a
  // block of lines indented by four blanks, `mend` and how, and the command as a block of its own.
  // The words need no escape (sarif_rules.h holds it); the example and the command are escaped.
  void AddHelp(LineWriter& line, const SarifRuleText& text, std::string_view example,
               std::string_view mend) {
    line.Add(text.full).Add(example);
    for (size_t start = 0; start <= text.example.size();) {
      const size_t end = std::min(text.example.find('\n', start), text.example.size());
      // A blank line before the block, then its lines one after another.
      line.Add(start == 0 ? "\\n\\n    " : "\\n    ");
      line.Escaped(text.example.substr(start, end - start), escapes_, true);
      start = end + 1;
    }
    line.Add(mend).Add(text.mend);
    if (!text.command.empty()) line.Add("\\n\\n    ").Escaped(text.command, escapes_, true);
  }

  // A result's opening, up to the text of its message.
  void OpenResult(Line& line, size_t rule, std::string_view level) {
    if (results_ > 0) line.Put(',');
    ++results_;
    line.Add("{\"ruleId\":\"").Add(kSarifRules[rule].id).Add("\",\"ruleIndex\":");
    line.Number(static_cast<int64_t>(rule)).Add(",\"level\":\"").Add(level);
    line.Add("\",\"message\":{\"text\":\"");
  }

  // A region of one line of this database, from `column` to just before `end_column`, its
  // line's number from `numbers`.
  void AddRegion(LineWriter& line, std::string_view name, NumberCache& numbers, int64_t number,
                 int64_t column, int64_t end_column) {
    const std::string_view number_text = numbers.Of(number);
    line.Add(name).Add(":{\"startLine\":").Add(number_text);
    line.Add(",\"startColumn\":").Number(column).Add(",\"endLine\":").Add(number_text);
    line.Add(",\"endColumn\":").Number(end_column).Put('}');
  }

  // A location object of this database, its region of one line, without its closing brace; a
  // related location with its id, 1, which the result's message links to.
  void AddLocation(LineWriter& line, int64_t number, int64_t column, int64_t end_column,
                   bool related = false) {
    line.Put('{');
    if (related) line.Add("\"id\":1,");
    line.Add("\"physicalLocation\":{").Add({artifact_, artifact_length_}).Put(',');
    AddRegion(line, "\"region\"", related ? related_numbers_ : line_numbers_, number, column,
              end_column);
    line.Put('}');
  }

  // The result's partial fingerprints: the log's own, `key` and how often the database has met it.
  void AddFingerprint(LineWriter& line, std::string_view key) {
    line.Add(",\"partialFingerprints\":{\"").Add(kFingerprintName).Add("\":\"").Add(key);
    line.Put(':').Number(Occurrence(key)).Add("\"}");
  }

  void WriteDiagnostic(const Diagnostic& diagnostic) override { WriteResult(diagnostic, true); }

  // The result of a diagnostic: the database's bytes escaped one after another (`bytewise`, the
  // plain path) or a run at a time.
  void WriteResult(const Diagnostic& diagnostic, bool bytewise) {
    // A result the channel would drop is not one of the log: the next must not open with a comma.
    if (channel_.Dropping()) return;
    const EntryLayout& layout = Layout(diagnostic.kind);
    Line line;
    OpenResult(line, RuleIndex(diagnostic.what), "error");
    EscapingWords message{line, escapes_, bytewise};
    ComposeMessage(diagnostic, message);
    line.Put('.');
    AddSecondSentence(line, diagnostic, bytewise);
    line.Add("\"},\"locations\":[");
    AddLocation(line, diagnostic.line, diagnostic.column, EndColumnOf(diagnostic));
    line.Add("}]");
    if (HasRelatedLine(diagnostic)) {
      // The related line's ID field, which its note is about.
      line.Add(",\"relatedLocations\":[");
      AddLocation(line, diagnostic.related_line, kIdColumn,
                  kIdColumn + static_cast<int64_t>(layout.id_width), true);
      line.Add(",\"message\":{\"text\":\"");
      NamedWords words{line, JsonNameText()};
      ComposeRelated(diagnostic, words);
      line.Add("\"}}]");
    }
    char key[kFingerprintKeyRoom];
    LineWriter words_of_key(key);
    ComposeKey(words_of_key, diagnostic);
    AddFingerprint(line, words_of_key.View());
    LayoutFix fix;
    if (diagnostic.what == Finding::Layout &&
        FindLayoutFix(diagnostic.kind, diagnostic.text, &fix)) {
      AddFix(line, diagnostic, fix);
    }
    line.Add("}\n");
    channel_.Write(line.View());
    channel_.EndToolLine();
  }

  // After the message's first sentence, the report's words: the reason of a layout fault, escaped
  // one byte after another (`bytewise`) or a run at a time, and where the line an order or
  // duplicate diagnostic is measured against stands, as a link to its related location.
  void AddSecondSentence(LineWriter& line, const Diagnostic& diagnostic, bool bytewise) {
    switch (diagnostic.what) {
      case Finding::Layout: {
        ReasonText reason = LayoutReason(diagnostic.kind, diagnostic.text);
        // A sentence opens with a capital; every reason opens with a word in lower case.
        reason.bytes[0] -= 'a' - 'A';
        line.Put(' ').Escaped(reason.View(), escapes_, bytewise).Put('.');
        return;
      }
      case Finding::OutOfOrder: {
        HexWordText id;
        line.Add(" The ").Add(KindWord(Layout(diagnostic.kind))).Add(kRelatedOrderBefore);
        line.Add(OwnIdText(diagnostic, id)).Add(", is at ");
        break;
      }
      case Finding::Duplicate:
        line.Add(" The same ID is at ");
        break;
      case Finding::Unknown:
        return;
    }
    line.Add("[line ").Add(related_numbers_.Of(diagnostic.related_line)).Add("](1).");
  }

  // What a diagnostic found, as its fingerprint's key names it: the rule, the kind of its line,
  // the IDs of the levels above the kind's from the vendor down, and the ID field as the line
  // holds it up to a TAB; for a line of no known kind, the IDs of every level. Never its line's
  // number, nor the rest of its text.
  void ComposeKey(LineWriter& key, const Diagnostic& diagnostic) {
    key.Add(FindingName(diagnostic.what));
    const EntryLayout& layout = Layout(diagnostic.kind);
    if (diagnostic.kind != EntryKind::Unknown) key.Put('/').Add(SarifKindName(diagnostic.kind));
    const size_t above = diagnostic.kind == EntryKind::Unknown ? kLevelCount
                         : layout.own_level == kNoLevel        ? 0
                                                               : layout.own_level;
    for (size_t level = 0; level < above; ++level) {
      const HexWordText id = ContextIdText(diagnostic.levels[level]);
      key.Put('/').Add(id.View().substr(0, kLevelWidths[level]));
    }
    if (diagnostic.kind == EntryKind::Unknown) return;
    std::string_view field = diagnostic.text;
    if (!HasRelatedLine(diagnostic)) {
      field = field.substr(std::min(kIdStart, field.size()), layout.id_width);
    }
    key.Put('/').Escaped(field.substr(0, field.find('\t')), escapes_, true);
  }

  // The names of the kinds, as the json form gives them.
  static std::string_view SarifKindName(EntryKind kind) {
    if (kind == EntryKind::XCode) return "xcode";
    return kLevelNames[Layout(kind).own_level];
  }

  // The fix of a layout fault: its words, and the bytes of its line it replaces with its text.
  void AddFix(LineWriter& line, const Diagnostic& diagnostic, const LayoutFix& fix) {
    // What the mend makes of the line: blanks into TABs, letters into upper case, or both.
    int64_t tabs = 0;
    bool upper = false;
    const std::string_view mended = fix.Text();
    for (size_t at = 0; at < mended.size(); ++at) {
      const char was = diagnostic.text[static_cast<size_t>(fix.column) - 1 + at];
      if (was == ' ' && mended[at] == '\t') ++tabs;
      if (was != mended[at] && was != ' ') upper = true;
    }
    line.Add(",\"fixes\":[{\"description\":{\"text\":\"Write ");
    if (tabs > 0) line.Add(tabs == 1 ? "a TAB for the blank" : "a TAB for each blank");
    if (tabs > 0 && upper) line.Add(" and ");
    if (upper) line.Add(diagnostic.kind == EntryKind::XCode ? "the code" : "the ID");
    if (upper) line.Add(" in upper case");
    line.Add(".\"},\"artifactChanges\":[{").Add({artifact_, artifact_length_});
    line.Add(",\"replacements\":[{");
    AddRegion(line, "\"deletedRegion\"", line_numbers_, diagnostic.line, fix.column,
              fix.end_column);
    line.Add(",\"insertedContent\":{\"text\":\"").Escaped(mended, escapes_, true);
    line.Add("\"}}]}]}]");
  }

  EscapeTable escapes_;
  // The texts of the numbers of the lines that drew a result, and of the lines they are measured
  // against: apart, as the two take turns.
  NumberCache line_numbers_;
  NumberCache related_numbers_;
  std::unique_ptr<uint64_t[], FreeWords> memory_;
  std::unique_ptr<uint64_t[], FreeWords> fingerprints_;
  Database* databases_ = nullptr;
  size_t capacity_ = 0;
  // The table of names, of slot_mask_ + 1 slots, and the artifacts so far.
  size_t* names_ = nullptr;
  size_t slot_mask_ = 0;
  size_t artifacts_ = 0;
  size_t opened_ = 0;
  size_t current_ = 0;
  // The different fingerprints the database at hand has met so far.
  size_t keys_ = 0;
  int64_t results_ = 0;
  char json_name_[JsonNameRoom(kLongestShownName)] = {};
  size_t json_name_length_ = 0;
  char uri_[kUriRoom];
  // The artifact location of the database at hand, as every location in it names it.
  char artifact_[kUriRoom + 64];
  size_t artifact_length_ = 0;
};

}  // namespace zavtok

#endif  // ZAVTOK_CHECKER_FORMS_SARIF_FORM_H_
