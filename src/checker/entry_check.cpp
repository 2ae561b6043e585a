// The checks of one entry line: its layout, and the order of its ID within its level.
#include <iterator>
#include <utility>

#include "checker/checker.h"

namespace zavtok {

// One level printed after the ID in an order or duplicate line, with the text before it.
struct ContextPiece {
  std::string_view prefix;
  Level level;
};

// The layout and the wording of one kind of entry line.
struct EntryLayout {
  size_t id_width;
  std::string_view error_label;
  std::string_view message_word;  // empty: the kind's IDs are never compared
  Level own_level;
  ContextPiece context[4];
  size_t context_count;
  // -1 for each level the entry resets, 0 for the levels it keeps.
  IdValue reset_mask[kLevelCount];
};

namespace {

// The ID field starts at character 3, right after the kind letter and its TAB.
constexpr size_t kIdStart = 2;

// An X line's code is tested but never read, compared or stored.
constexpr EntryLayout kXCode = {8, "X Entry Error      : ", "", kVendorLevel, {}, 0, {}};
constexpr EntryLayout kVendor = {4, "Vendor Entry Error : ", "VENDOR ", kVendorLevel, {},
                                 0, {0, -1, 0, 0, 0}};
constexpr EntryLayout kDevice = {
    4, "Device Entry Error : ", "DEVICE ", kDeviceLevel, {{", (Vendor ", kVendorLevel}},
    1, {0, 0, -1, 0, -1}};
constexpr EntryLayout kOem = {4,
                              "OEM Entry Error    : ",
                              "OEM ",
                              kOemLevel,
                              {{" (Device ", kDeviceLevel}, {", Vendor ", kVendorLevel}},
                              2,
                              {0, 0, 0, -1, 0}};
constexpr EntryLayout kSubsys = {
    4,
    "Subsys Entry Error : ",
    "SUBSYS ",
    kSubsysLevel,
    {{" (OEM ", kOemLevel}, {" Device ", kDeviceLevel}, {", Vendor ", kVendorLevel}},
    3,
    {}};
constexpr EntryLayout kRev = {2,
                              "Rev Entry Error    : ",
                              "REV ",
                              kRevLevel,
                              {{" (SUBSYS ", kSubsysLevel},
                               {" OEM ", kOemLevel},
                               {" Device ", kDeviceLevel},
                               {", Vendor ", kVendorLevel}},
                              4,
                              {}};

// The layout of each entry kind, by EntryKind; looked up rather than switched on, as the kind
// changes from line to line in no order a processor can guess.
constexpr const EntryLayout* kLayoutOf[] = {nullptr,  nullptr, &kVendor, &kDevice, &kOem,
                                            &kSubsys, &kRev,   &kXCode,  nullptr};
static_assert(std::size(kLayoutOf) == static_cast<size_t>(EntryKind::Unknown) + 1,
              "one layout slot per EntryKind, in its order");

// The ID field of an entry line, read in one pass: whether it is written in upper-case digits
// (NotUpperHex) and its value (ParseHexId).
struct IdField {
  std::string_view text;
  bool not_upper;
  IdValue value;
};

// A field of kWidth characters that the line holds whole, its digits looked at one after another
// with no loop: the same table as NotUpperHex and ParseHexId, read once, where calling both costs
// a third more instructions on a clean database.
template <size_t kWidth>
IdField ReadWholeField(std::string_view line) {
  const auto digit = [&line](size_t i) {
    return kDigits.of[static_cast<unsigned char>(line[kIdStart + i])];
  };
  uint8_t flags = 0;
  uint32_t value = 0;
  [&]<size_t... kIndex>(std::index_sequence<kIndex...>) {
    ((flags |= digit(kIndex), value = (value << 4) | (digit(kIndex) & 15u)), ...);
  }
  (std::make_index_sequence<kWidth>());
  return {line.substr(kIdStart, kWidth), (flags & kNotUpperDigit) != 0,
          (flags & kNoDigit) != 0 ? 0 : static_cast<IdValue>(value)};
}

// A field cut short by the end of the line: tested on the characters it has.
IdField ReadShortField(std::string_view line) {
  const std::string_view field =
      line.size() > kIdStart ? line.substr(kIdStart) : std::string_view();
  return {field, NotUpperHex(field), ParseHexId(field)};
}

}  // namespace

void Checker::CheckEntryLine(EntryKind kind, std::string_view line) {
  const EntryLayout& layout = *kLayoutOf[static_cast<int>(kind)];
  const size_t second_tab = kIdStart + layout.id_width;  // 0-based index of the second TAB

  // One check for every kind, its layout taken from the table, so that the kind of the line,
  // which changes from line to line, steers few branches.
  IdField field;
  if (line.size() < second_tab + 2) [[unlikely]] {
    field = ReadShortField(line.substr(0, second_tab));
    fieldError_ = true;
  } else {
    if (layout.id_width == 4) [[likely]] {
      field = ReadWholeField<4>(line);
    } else if (layout.id_width == 2) {
      field = ReadWholeField<2>(line);
    } else {
      field = ReadWholeField<8>(line);
    }
    fieldError_ = line[1] != '\t' || line[second_tab] != '\t' || field.not_upper;
  }
  if (fieldError_) [[unlikely]] {
    WriteLinePlace();
    channel_.Write(layout.error_label);
    channel_.Write(line.substr(0, kEchoLength));
    channel_.EndLine();
  }
  if (layout.message_word.empty()) [[unlikely]]
    return;

  const IdValue id = field.value;
  IdValue& own = last_ids_.level[layout.own_level];
  if (id <= own) [[unlikely]]
    WriteOrderLine(layout, field.text, id < own);
  own = id;
  // -1 has every bit set: OR-ing the mask in resets its levels without a branch on the kind.
  // Written out level by level, as the compiler does not unroll the loop of five.
  IdValue* levels = last_ids_.level;
  const IdValue* mask = layout.reset_mask;
  levels[kVendorLevel] |= mask[kVendorLevel];
  levels[kDeviceLevel] |= mask[kDeviceLevel];
  levels[kOemLevel] |= mask[kOemLevel];
  levels[kSubsysLevel] |= mask[kSubsysLevel];
  levels[kRevLevel] |= mask[kRevLevel];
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
  // Chosen as string_views: a choice between two char pointers would cost a strlen a line.
  static constexpr std::string_view kOutOfOrder = " out of order";
  static constexpr std::string_view kDuplicated = " duplicated";
  channel_.Write(out_of_order ? kOutOfOrder : kDuplicated);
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
