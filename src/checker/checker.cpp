#include "checker/checker.h"

#include <algorithm>
#include <cstring>

#include "checker/entry_layout.h"
#include "checker/number_text.h"
#include "platform/message_line.h"

namespace zavtok {

EntryKind ClassifyLine(std::string_view line) {
  if (line.empty()) return EntryKind::Blank;
  return KindOfFirstByte(static_cast<unsigned char>(line[0]));
}

Checker::Checker(Platform& platform, BufferSizes sizes, RunOptions options, CheckPath path)
    : platform_(platform),
      options_(options),
      path_(path),
      channel_(platform, state_, sizes.output_buffer),
      reader_(platform, state_, sizes.read_block,
              path == CheckPath::kFast ? ReaderPath::kFast : ReaderPath::kPlain) {}

int Checker::Run() {
  channel_.Start();
  channel_.Write("ZAVTOK Version 0.02\xE1");
  channel_.EndLine();
  channel_.EndLine();

  reader_.Open(kDatabaseName);
  place_length_ = std::min(std::strlen(reader_.name()), kLongestName);
  std::memcpy(place_, reader_.name(), place_length_);
  place_[place_length_++] = ':';
  database_size_ = reader_.QueryFileSize();
  channel_.Write("QUARVEL.TXT   : ");
  channel_.Write(KilobyteText(database_size_).View());
  channel_.Write("Kb");
  channel_.EndLine();
  channel_.EndLine();

  counters_ = RunCounters{};
  last_ids_ = LastIds{};
  last_keys_ = LastKeys{};
  if (path_ == CheckPath::kFast) {
    CheckLinesFast();
  } else {
    while (!reader_.AtEnd()) {
      reader_.ReadLine(line_);
      HandleLine(line_.View());
    }
  }
  reader_.Close();

  const RunCounters& c = counters_;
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
  const int status = channel_.EndRun(kStatusDone);
  WriteNotes();
  return status;
}

void Checker::HandleLine(std::string_view line) {
  lineHandled_ = false;
  const EntryKind kind = ClassifyLine(line);
  if (kind != EntryKind::Unknown) {
    ++counters_[kind];
    lineHandled_ = true;
    if (kind != EntryKind::Blank && kind != EntryKind::Comment) CheckEntryLine(kind, line);
  }
  if (!lineHandled_) {
    WriteLinePlace();
    channel_.Write("Unknown line   : ");
    channel_.Write(line.substr(0, kEchoLength));
    channel_.EndLine();
  }
}

void Checker::WriteLinePlace() {
  if (!options_.line_numbers) return;
  channel_.Write(reader_.name());
  channel_.Write(":");
  channel_.Write(DecimalText(reader_.line_number()).View());
  channel_.Write(": ");
}

void Checker::WriteNotes() {
  const TextNotes& notes = reader_.notes();
  if (notes.byte_order_mark) {
    MessageLine message;
    message.Add("zavtok: note: ").AddShown(reader_.name());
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

void Checker::WriteCountLine(std::string_view label, int64_t count) {
  channel_.Write(label);
  channel_.Write(DecimalText(count).View());
  channel_.EndLine();
}

}  // namespace zavtok
