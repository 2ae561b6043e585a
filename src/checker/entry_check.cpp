// The checks of one entry line as they read: its layout, and the order of its ID within its
// level. The plain path; fast_check.cpp takes the same steps many lines at a time.
#include "checker/checker.h"
#include "checker/entry_layout.h"

namespace zavtok {

void Checker::CheckEntryLine(EntryKind kind, std::string_view line) {
  const EntryLayout& layout = Layout(kind);
  // The ID field: the characters from the third on, at most the kind's width of them.
  const std::string_view field =
      line.size() > kIdStart ? line.substr(kIdStart, layout.id_width) : std::string_view();

  fieldError_ = line.size() < layout.min_length() || line[1] != '\t' ||
                line[layout.second_tab()] != '\t' || NotUpperHex(field);
  if (fieldError_) {
    WriteLinePlace();
    channel_.Write(layout.error_label);
    channel_.Write(line.substr(0, kEchoLength));
    channel_.EndLine();
  }
  if (layout.message_word.empty()) return;

  // A field in lower case counts with its value; one that is no number at all, as 0.
  const IdValue id = ParseHexId(field);
  IdValue& own = last_ids_.level[layout.own_level];
  if (id < own) WriteOrderLine(layout, field, true);
  if (id == own) WriteOrderLine(layout, field, false);
  own = id;
  for (const Level level : layout.resets) last_ids_.level[level] = -1;
}

void Checker::WriteOrderLine(const EntryLayout& layout, std::string_view field, bool out_of_order) {
  WriteLinePlace();
  channel_.Write(layout.message_word);
  channel_.Write(field);
  for (size_t i = 0; i < layout.context_count; ++i) {
    channel_.Write(layout.context[i].prefix);
    WriteContextId(last_ids_.level[layout.context[i].level]);
  }
  if (layout.context_count > 0) channel_.Write(")");
  channel_.Write(out_of_order ? " out of order" : " duplicated");
  channel_.EndLine();
}

void Checker::WriteContextId(IdValue id) {
  // A level with no ID yet has no four-digit form.
  if (id < 0 || id > 0xFFFF) {
    channel_.Write("----");
    return;
  }
  channel_.Write(HexWord(static_cast<uint16_t>(id)).View());
}

}  // namespace zavtok
