// The layout and the wording of each kind of line, and the words every diagnostic shares, stated
// once for the plain check, the fast one and every report form. A kind added without its row does
// not compile: the tables are constant and LayoutOf has no row for it.
#ifndef ZAVTOK_CHECKER_ENTRY_LAYOUT_H_
#define ZAVTOK_CHECKER_ENTRY_LAYOUT_H_

#include <array>
#include <cstddef>
#include <string_view>

#include "checker/entry_kind.h"

namespace zavtok {

// The words of the diagnostics that every kind shares.
inline constexpr std::string_view kUnknownLabel = "Unknown line   : ";
inline constexpr std::string_view kOutOfOrderEnding = " out of order";
inline constexpr std::string_view kDuplicatedEnding = " duplicated";
// Closes the context of an order line that prints any.
inline constexpr std::string_view kContextEnd = ")";
// A context level with no ID yet: it has no four-digit form.
inline constexpr std::string_view kNoIdText = "----";

// The ID field starts at character 3, right after the kind letter and its TAB.
inline constexpr size_t kIdStart = 2;

// One level printed after the ID in an order or duplicate line, with the text before it.
struct ContextPiece {
  std::string_view prefix;
  Level level;
};

// How one kind of line is written and checked. Kinds that are no entries (Blank, Comment,
// Unknown) have an ID width of 0.
struct EntryLayout {
  size_t id_width;
  std::string_view error_label;
  std::string_view message_word;  // empty: the kind's IDs are never compared
  Level own_level;                // kNoLevel when never compared
  std::array<ContextPiece, 4> context;
  size_t context_count;
  // The levels the entry resets to -1 after its own; kNoLevel pads the list.
  std::array<Level, 2> resets;

  // The 0-based index of the second TAB, and the shortest line that passes.
  constexpr size_t second_tab() const { return kIdStart + id_width; }
  constexpr size_t min_length() const { return second_tab() + 2; }
};

// Called where a kind has no row: not a constant, so a table built over a kind without its row
// fails to compile.
inline EntryLayout NoRowForThisKind() {
  return {};
}

constexpr EntryLayout LayoutOf(EntryKind kind) {
  switch (kind) {
    case EntryKind::Blank:
    case EntryKind::Comment:
    case EntryKind::Unknown:
      return {0, "", "", kNoLevel, {}, 0, {kNoLevel, kNoLevel}};
    case EntryKind::Vendor:
      return {4, "Vendor Entry Error : ", "VENDOR ", kVendorLevel, {}, 0, {kDeviceLevel, kNoLevel}};
    case EntryKind::Device:
      return {4, "Device Entry Error : ", "DEVICE ", kDeviceLevel, {{{", (Vendor ", kVendorLevel}}},
              1, {kOemLevel, kRevLevel}};
    case EntryKind::Oem:
      return {4,
              "OEM Entry Error    : ",
              "OEM ",
              kOemLevel,
              {{{" (Device ", kDeviceLevel}, {", Vendor ", kVendorLevel}}},
              2,
              {kSubsysLevel, kNoLevel}};
    case EntryKind::Subsys:
      return {4,
              "Subsys Entry Error : ",
              "SUBSYS ",
              kSubsysLevel,
              {{{" (OEM ", kOemLevel}, {" Device ", kDeviceLevel}, {", Vendor ", kVendorLevel}}},
              3,
              {kNoLevel, kNoLevel}};
    case EntryKind::Rev:
      return {2,
              "Rev Entry Error    : ",
              "REV ",
              kRevLevel,
              {{{" (SUBSYS ", kSubsysLevel},
                {" OEM ", kOemLevel},
                {" Device ", kDeviceLevel},
                {", Vendor ", kVendorLevel}}},
              4,
              {kNoLevel, kNoLevel}};
    // An X line's code is tested but never read, compared or stored.
    case EntryKind::XCode:
      return {8, "X Entry Error      : ", "", kNoLevel, {}, 0, {kNoLevel, kNoLevel}};
  }
  return NoRowForThisKind();
}

// A table with one entry per kind, built by `make` from each kind in turn.
template <typename T, typename Make>
constexpr std::array<T, kEntryKindCount> TableByKind(Make make) {
  std::array<T, kEntryKindCount> table{};
  for (size_t kind = 0; kind < kEntryKindCount; ++kind) table[kind] = make(EntryKind(kind));
  return table;
}

// Called where a level has no name: not a constant, so a table over a level without its name fails
// to compile.
inline std::string_view NoNameForThisLevel() {
  return {};
}

// The name of a level, as the diagnostics of tools name the IDs above an entry.
constexpr std::string_view LevelName(Level level) {
  switch (level) {
    case kVendorLevel:
      return "vendor";
    case kDeviceLevel:
      return "device";
    case kOemLevel:
      return "oem";
    case kSubsysLevel:
      return "subsystem";
    case kRevLevel:
      return "revision";
    case kLevelCount:
      break;
  }
  return NoNameForThisLevel();
}

inline constexpr std::array<std::string_view, kLevelCount> kLevelNames = [] {
  std::array<std::string_view, kLevelCount> names{};
  for (size_t level = 0; level < kLevelCount; ++level) names[level] = LevelName(Level(level));
  return names;
}();

inline constexpr std::array<EntryLayout, kEntryKindCount> kLayouts =
    TableByKind<EntryLayout>(LayoutOf);

constexpr const EntryLayout& Layout(EntryKind kind) {
  return kLayouts[static_cast<size_t>(kind)];
}

// The digits of each level's IDs: those of the kind whose own level it is, 2 for a revision.
inline constexpr std::array<size_t, kLevelCount> kLevelWidths = [] {
  std::array<size_t, kLevelCount> widths{};
  for (const EntryLayout& layout : kLayouts) {
    if (layout.own_level != kNoLevel) widths[layout.own_level] = layout.id_width;
  }
  return widths;
}();

}  // namespace zavtok

#endif  // ZAVTOK_CHECKER_ENTRY_LAYOUT_H_
