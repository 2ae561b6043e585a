#include "checker/report_form.h"

#include <algorithm>
#include <cstring>

#include "platform/message_line.h"

namespace zavtok {

ReportForm::ReportForm(ConsoleChannel& channel, Platform& platform, const RunOptions& options)
    : channel_(channel), platform_(platform), line_numbers_(options.line_numbers) {}

void ReportForm::SetDatabase(const char* name) {
  name_ = name;
  place_length_ = std::min(std::strlen(name), kLongestName);
  std::memcpy(place_, name, place_length_);
  place_[place_length_++] = ':';
}

void ReportForm::WriteBanner() {
  channel_.Write("ZAVTOK Version 0.02\xE1");
  channel_.EndLine();
  channel_.EndLine();
}

void ReportForm::WriteSizeLine(int64_t size) {
  channel_.Write("QUARVEL.TXT   : ");
  channel_.Write(KilobyteText(size).View());
  channel_.Write("Kb");
  channel_.EndLine();
  channel_.EndLine();
}

void ReportForm::WriteSummary(const RunCounters& c) {
  channel_.EndLine();
  channel_.Write("Found and checked ");
  channel_.Write(DecimalText(c[EntryKind::Vendor] + c[EntryKind::Device] + c[EntryKind::Oem] +
                             c[EntryKind::Subsys] + c[EntryKind::Rev] + c[EntryKind::XCode])
                     .View());
  channel_.Write(" entries");
  channel_.EndLine();
  channel_.EndLine();
  WriteCountLine("Vendors       : ", c[EntryKind::Vendor]);
  WriteCountLine("Devices       : ", c[EntryKind::Device]);
  WriteCountLine("OEM IDs       : ", c[EntryKind::Oem]);
  WriteCountLine("Subsystem IDs : ", c[EntryKind::Subsys]);
  WriteCountLine("Revision IDs  : ", c[EntryKind::Rev]);
  WriteCountLine("X Codes       : ", c[EntryKind::XCode]);
  channel_.EndLine();
  WriteCountLine("Comment Lines : ", c[EntryKind::Comment]);
  WriteCountLine("Blank Lines   : ", c[EntryKind::Blank]);
}

void ReportForm::WriteCountLine(std::string_view label, int64_t count) {
  channel_.Write(label);
  channel_.Write(DecimalText(count).View());
  channel_.EndLine();
}

void ReportForm::WriteNotes(const TextNotes& notes) {
  if (notes.byte_order_mark) {
    MessageLine message;
    message.Add("zavtok: note: ").AddShown(name_);
    message.Add(" begins with a UTF-8 byte order mark");
    platform_.WriteErrorLine(message.View());
  }
  if (notes.stray_line_feeds > 0) {
    MessageLine message;
    message.Add("zavtok: note: ").Add(DecimalText(notes.stray_line_feeds).View());
    message.Add(notes.stray_line_feeds == 1 ? " line feed" : " line feeds");
    message.Add(
        " without a carriage return: this format ends lines with CR LF, so those lines ran "
        "together (unix2dos converts the file)");
    platform_.WriteErrorLine(message.View());
  }
  if (notes.long_lines > 0) {
    MessageLine message;
    message.Add("zavtok: note: ").Add(DecimalText(notes.long_lines).View());
    message.Add(notes.long_lines == 1
                    ? " line longer than 255 bytes was cut: line "
                    : " lines longer than 255 bytes were cut; the first is line ");
    message.Add(DecimalText(notes.first_long_line).View());
    platform_.WriteErrorLine(message.View());
  }
}

}  // namespace zavtok
