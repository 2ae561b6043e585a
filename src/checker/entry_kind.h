// The words the checker speaks in: the kinds of lines, the levels of IDs and how much of a faulty
// line a diagnostic shows. Names only; how each kind is checked and worded is entry_layout.h's.
#ifndef ZAVTOK_CHECKER_ENTRY_KIND_H_
#define ZAVTOK_CHECKER_ENTRY_KIND_H_

#include <cstddef>
#include <string_view>

namespace zavtok {

// How much of a faulty line a diagnostic shows.
inline constexpr size_t kEchoLength = 52;

// The kind of one line, from its length and its first byte alone (case-sensitive).
enum class EntryKind { Blank, Comment, Vendor, Device, Oem, Subsys, Rev, XCode, Unknown };

// How many kinds there are; Unknown stays the last.
inline constexpr size_t kEntryKindCount = static_cast<size_t>(EntryKind::Unknown) + 1;

// The kind of a line that holds at least one byte, by its first byte.
constexpr EntryKind KindOfFirstByte(unsigned char byte) {
  switch (byte) {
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

// The kind of a whole line: Blank when it is empty, else by its first byte.
constexpr EntryKind ClassifyLine(std::string_view line) {
  return line.empty() ? EntryKind::Blank : KindOfFirstByte(static_cast<unsigned char>(line[0]));
}

// The ID levels, in the order of the hierarchy, and a slot that no kind reads: lines without a
// level of their own store into it, so that every line takes the same steps.
enum Level { kVendorLevel, kDeviceLevel, kOemLevel, kSubsysLevel, kRevLevel, kLevelCount };
inline constexpr Level kNoLevel = kLevelCount;

}  // namespace zavtok

#endif  // ZAVTOK_CHECKER_ENTRY_KIND_H_
