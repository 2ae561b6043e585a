// The checks of one entry line: its layout, and the order of its ID within its level.
#include "checker/checker.h"

namespace zavtok {

namespace {

// The ID field starts at character 3, right after the kind letter and its TAB.
constexpr size_t kIdStart = 2;

// One level printed after the ID in an order or duplicate line, with the text before it.
struct ContextPiece {
  const char* prefix;
  Level level;
};

// The layout and the wording of one kind of entry line.
struct EntryLayout {
  size_t id_width;
  const char* error_label;
  const char* message_word;  // nullptr: the kind's IDs are never compared
  Level own_level;
  ContextPiece context[4];
  size_t context_count;
  unsigned reset_levels;  // bit per Level, set to -1 after the entry
};

constexpr unsigned Bit(Level level) {
  return 1u << level;
}

const EntryLayout& LayoutOf(EntryKind kind) {
  // An X line's code is tested but never read, compared or stored.
  static constexpr EntryLayout kXCode = {8, "X Entry Error      : ", nullptr, kVendorLevel, {}, 0,
                                         0};
  static constexpr EntryLayout kVendor = {4, "Vendor Entry Error : ", "VENDOR ", kVendorLevel, {},
                                          0, Bit(kDeviceLevel)};
  static constexpr EntryLayout kDevice = {
      4, "Device Entry Error : ",        "DEVICE ", kDeviceLevel, {{", (Vendor ", kVendorLevel}},
      1, Bit(kOemLevel) | Bit(kRevLevel)};
  static constexpr EntryLayout kOem = {4,
                                       "OEM Entry Error    : ",
                                       "OEM ",
                                       kOemLevel,
                                       {{" (Device ", kDeviceLevel}, {", Vendor ", kVendorLevel}},
                                       2,
                                       Bit(kSubsysLevel)};
  static constexpr EntryLayout kSubsys = {
      4,
      "Subsys Entry Error : ",
      "SUBSYS ",
      kSubsysLevel,
      {{" (OEM ", kOemLevel}, {" Device ", kDeviceLevel}, {", Vendor ", kVendorLevel}},
      3,
      0};
  static constexpr EntryLayout kRev = {2,
                                       "Rev Entry Error    : ",
                                       "REV ",
                                       kRevLevel,
                                       {{" (SUBSYS ", kSubsysLevel},
                                        {" OEM ", kOemLevel},
                                        {" Device ", kDeviceLevel},
                                        {", Vendor ", kVendorLevel}},
                                       4,
                                       0};
  switch (kind) {
    case EntryKind::Vendor:
      return kVendor;
    case EntryKind::Device:
      return kDevice;
    case EntryKind::Oem:
      return kOem;
    case EntryKind::Subsys:
      return kSubsys;
    case EntryKind::Rev:
      return kRev;
    default:
      return kXCode;
  }
}

}  // namespace

void Checker::CheckEntryLine(EntryKind kind, std::string_view line) {
  const EntryLayout& layout = LayoutOf(kind);
  const size_t second_tab = kIdStart + layout.id_width;  // 0-based index of the second TAB
  const std::string_view field =
      line.size() > kIdStart ? line.substr(kIdStart, layout.id_width) : std::string_view();

  fieldError_ = line.size() < second_tab + 2 || line[1] != '\t' || line[second_tab] != '\t' ||
                NotUpperHex(field);
  if (fieldError_) {
    channel_.Write(layout.error_label);
    channel_.Write(line.substr(0, kEchoLength));
    channel_.EndLine();
  }
  if (layout.message_word == nullptr) return;

  const IdValue id = ParseHexId(field);
  IdValue& own = last_ids_.level[layout.own_level];
  if (id <= own) {
    channel_.Write(layout.message_word);
    channel_.Write(field);
    for (size_t i = 0; i < layout.context_count; ++i) {
      channel_.Write(layout.context[i].prefix);
      WriteContextId(last_ids_.level[layout.context[i].level]);
    }
    if (layout.context_count > 0) channel_.Write(")");
    channel_.Write(id < own ? " out of order" : " duplicated");
    channel_.EndLine();
  }
  own = id;
  for (int level = 0; level < kLevelCount; ++level) {
    if (layout.reset_levels & Bit(static_cast<Level>(level))) last_ids_.level[level] = -1;
  }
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
