#include "checker/checker.h"

#include "checker/number_text.h"

namespace zavtok {

EntryKind ClassifyLine(std::string_view line) {
  if (line.empty()) return EntryKind::Blank;
  switch (line[0]) {
    case ';':
      return EntryKind::Comment;
    case 'V':
      return EntryKind::Vendor;
    case 'D':
      return EntryKind::Device;
    case 'O':
      return EntryKind::Oem;
    case 'S':
      return EntryKind::Subsys;
    case 'R':
      return EntryKind::Rev;
    case 'X':
      return EntryKind::XCode;
    default:
      return EntryKind::Unknown;
  }
}

Checker::Checker(Platform& platform, BufferSizes sizes)
    : channel_(platform, state_, sizes.output_buffer),
      reader_(platform, state_, sizes.read_block) {}

int Checker::Run() {
  channel_.Start();
  channel_.Write("ZAVTOK Version 0.02\xE1");
  channel_.EndLine();
  channel_.EndLine();

  reader_.Open(kDatabaseName);
  database_size_ = reader_.QueryFileSize();
  channel_.Write("QUARVEL.TXT   : ");
  channel_.Write(KilobyteText(database_size_).View());
  channel_.Write("Kb");
  channel_.EndLine();
  channel_.EndLine();

  counters_ = RunCounters{};
  last_ids_ = LastIds{};
  while (!reader_.AtEnd()) {
    reader_.ReadLine(line_);
    HandleLine(line_.View());
  }
  reader_.Close();

  const RunCounters& c = counters_;
  channel_.EndLine();
  channel_.Write("Found and checked ");
  channel_.Write(DecimalText(c.vendor + c.device + c.oem + c.subsys + c.rev + c.xcode).View());
  channel_.Write(" entries");
  channel_.EndLine();
  channel_.EndLine();
  WriteCountLine("Vendors       : ", c.vendor);
  WriteCountLine("Devices       : ", c.device);
  WriteCountLine("OEM IDs       : ", c.oem);
  WriteCountLine("Subsystem IDs : ", c.subsys);
  WriteCountLine("Revision IDs  : ", c.rev);
  WriteCountLine("X Codes       : ", c.xcode);
  channel_.EndLine();
  WriteCountLine("Comment Lines : ", c.comment);
  WriteCountLine("Blank Lines   : ", c.blank);
  return channel_.EndRun(kStatusDone);
}

void Checker::HandleLine(std::string_view line) {
  lineHandled_ = false;
  const EntryKind kind = ClassifyLine(line);
  int64_t* counter = nullptr;
  switch (kind) {
    case EntryKind::Blank:
      counter = &counters_.blank;
      break;
    case EntryKind::Comment:
      counter = &counters_.comment;
      break;
    case EntryKind::Vendor:
      counter = &counters_.vendor;
      break;
    case EntryKind::Device:
      counter = &counters_.device;
      break;
    case EntryKind::Oem:
      counter = &counters_.oem;
      break;
    case EntryKind::Subsys:
      counter = &counters_.subsys;
      break;
    case EntryKind::Rev:
      counter = &counters_.rev;
      break;
    case EntryKind::XCode:
      counter = &counters_.xcode;
      break;
    case EntryKind::Unknown:
      break;
  }
  if (counter != nullptr) {
    ++*counter;
    lineHandled_ = true;
    if (kind != EntryKind::Blank && kind != EntryKind::Comment) CheckEntryLine(kind, line);
  }
  if (!lineHandled_) {
    channel_.Write("Unknown line   : ");
    channel_.Write(line.substr(0, kEchoLength));
    channel_.EndLine();
  }
}

void Checker::WriteCountLine(std::string_view label, int64_t count) {
  channel_.Write(label);
  channel_.Write(DecimalText(count).View());
  channel_.EndLine();
}

}  // namespace zavtok
