// The checks of one entry line, each rule in the clearest code: its layout, and the order of its
// ID within its level. The plain path; fast_check.h takes the same steps many lines at a time.
#include "checker/checker.h"
#include "checker/entry_layout.h"
#include "checker/layout_check.h"

namespace zavtok {

void Checker::CheckEntryLine(EntryKind kind, std::string_view line) {
  const EntryLayout& layout = Layout(kind);
  // The ID field: the characters from the third on, at most the kind's width of them.
  const std::string_view field =
      line.size() > kIdStart ? line.substr(kIdStart, layout.id_width) : std::string_view();

  // The per-line flag of the layout check.
  const bool fieldError = !KeepsLayout(kind, line);
  if (fieldError) {
    const LevelKeys levels = KeysOfLevels();
    form_.Write({reader_.line_number(), Finding::Layout, kind, line, levels.data(),
                 FirstDeparture(kind, line).column, 0});
  }
  if (layout.message_word.empty()) return;

  // A field in lower case counts with its value; one that is no number at all, as 0.
  const IdValue id = ParseHexId(field);
  IdValue& own = last_ids_.level[layout.own_level];
  if (id < own) ReportOrder(kind, field, Finding::OutOfOrder);
  if (id == own) ReportOrder(kind, field, Finding::Duplicate);
  own = id;
  last_lines_[layout.own_level] = reader_.line_number();
  // kNoLevel pads the list of resets.
  for (const Level level : layout.resets) {
    if (level != kNoLevel) last_ids_.level[level] = -1;
  }
}

void Checker::ReportOrder(EntryKind kind, std::string_view field, Finding what) {
  const LevelKeys levels = KeysOfLevels();
  form_.Write({reader_.line_number(), what, kind, field, levels.data(), kIdColumn,
               last_lines_[Layout(kind).own_level]});
}

Checker::LevelKeys Checker::KeysOfLevels() const {
  LevelKeys levels;
  for (size_t level = 0; level < kLevelCount; ++level) {
    levels[level] = KeyOfValue(last_ids_.level[level], static_cast<unsigned>(kLevelWidths[level]));
  }
  return levels;
}

}  // namespace zavtok
