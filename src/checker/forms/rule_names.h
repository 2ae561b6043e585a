// The name of every rule a diagnostic or a note follows, as the forms made for tools and the
// language server name it: "layout", "duplicate", "stray-line-feed". Stated once, so that the json
// form's "what", the SARIF log's rule ids and an editor's diagnostic codes always agree.
#ifndef ZAVTOK_CHECKER_FORMS_RULE_NAMES_H_
#define ZAVTOK_CHECKER_FORMS_RULE_NAMES_H_

#include <cstddef>
#include <string_view>

#include "checker/forms/form.h"
#include "checker/notes.h"

namespace zavtok {

inline constexpr size_t kFindingCount = static_cast<size_t>(Finding::Unknown) + 1;

// Called where a kind has no name: not a constant, so a table of names without its row does not
// compile.
inline std::string_view NoNameForThisRule() {
  return {};
}

constexpr std::string_view FindingName(Finding what) {
  switch (what) {
    case Finding::Layout:
      return "layout";
    case Finding::OutOfOrder:
      return "order";
    case Finding::Duplicate:
      return "duplicate";
    case Finding::Unknown:
      return "unknown";
  }
  return NoNameForThisRule();
}

constexpr std::string_view NoteName(NoteKind kind) {
  switch (kind) {
    case NoteKind::ByteOrderMark:
      return "byte-order-mark";
    case NoteKind::StrayLineFeeds:
      return "stray-line-feed";
    case NoteKind::LoneCarriageReturns:
      return "lone-carriage-return";
    case NoteKind::Utf8Text:
      return "utf-8-text";
    case NoteKind::LongLines:
      return "long-line";
    case NoteKind::CtrlZ:
      return "ctrl-z";
    case NoteKind::NoEntries:
      return "no-entries";
  }
  return NoNameForThisRule();
}

// Every rule in one order: the diagnostics' by Finding, then the notes' by NoteKind.
inline constexpr size_t kRuleCount = kFindingCount + kNoteKindCount;
constexpr size_t RuleIndex(Finding what) {
  return static_cast<size_t>(what);
}
constexpr size_t RuleIndex(NoteKind kind) {
  return kFindingCount + static_cast<size_t>(kind);
}

}  // namespace zavtok

#endif  // ZAVTOK_CHECKER_FORMS_RULE_NAMES_H_
