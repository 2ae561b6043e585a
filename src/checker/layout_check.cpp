#include "checker/layout_check.h"

#include <algorithm>
#include <cstring>

#include "checker/entry_layout.h"
#include "checker/hex_field.h"
#include "checker/number_text.h"

namespace zavtok {

namespace {

// How a reason names a kind and its ID field: "a Device entry", "a Device ID", "IDs".
struct KindWords {
  std::string_view entry;
  std::string_view id;
  std::string_view ids;
};

KindWords WordsOf(EntryKind kind) {
  switch (kind) {
    case EntryKind::Vendor:
      return {"a Vendor entry", "a Vendor ID", "IDs"};
    case EntryKind::Device:
      return {"a Device entry", "a Device ID", "IDs"};
    case EntryKind::Oem:
      return {"an OEM entry", "an OEM ID", "IDs"};
    case EntryKind::Subsys:
      return {"a Subsystem entry", "a Subsystem ID", "IDs"};
    case EntryKind::Rev:
      return {"a Revision entry", "a Revision ID", "IDs"};
    case EntryKind::XCode:
      return {"an X entry", "an X code", "codes"};
    case EntryKind::Blank:
    case EntryKind::Comment:
    case EntryKind::Unknown:
      break;
  }
  return {"an entry", "an ID", "IDs"};
}

bool IsHexDigit(unsigned char byte) {
  return (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'F') ||
         (byte >= 'a' && byte <= 'f');
}

// A reason as it is composed; what does not fit its room is dropped.
class Reason {
 public:
  Reason& Add(std::string_view words) {
    const size_t room = ReasonText::kCapacity - text_.length;
    const size_t size = std::min(words.size(), room);
    std::memcpy(text_.bytes + text_.length, words.data(), size);
    text_.length += size;
    return *this;
  }
  Reason& Number(int64_t n) { return Add(DecimalText(n).View()); }
  // A byte of the line, named so that the reason stays printable ASCII: "a blank", "a TAB",
  // "'x'", or "the byte 0x01".
  Reason& Byte(unsigned char byte) {
    if (byte == ' ') return Add("a blank");
    if (byte == '\t') return Add("a TAB");
    if (byte > ' ' && byte < 127) {
      const char quoted[] = {'\'', static_cast<char>(byte), '\''};
      return Add({quoted, sizeof quoted});
    }
    static constexpr char kDigits[] = "0123456789ABCDEF";
    const char hex[] = {'0', 'x', kDigits[byte >> 4], kDigits[byte & 15]};
    return Add("the byte ").Add({hex, sizeof hex});
  }
  ReasonText Text() const { return text_; }

 private:
  ReasonText text_;
};

}  // namespace

bool KeepsLayout(EntryKind kind, std::string_view line) {
  const EntryLayout& layout = Layout(kind);
  if (line.size() < layout.min_length()) return false;
  return line[1] == '\t' && line[layout.second_tab()] == '\t' &&
         !NotUpperHex(line.substr(kIdStart, layout.id_width));
}

LayoutDeparture FirstDeparture(EntryKind kind, std::string_view line) {
  const EntryLayout& layout = Layout(kind);
  for (size_t at = 1; at < layout.min_length(); ++at) {
    const auto column = static_cast<int64_t>(at) + 1;
    if (at >= line.size()) return {Departure::EndsShort, column};
    if (at == 1) {
      if (line[at] != '\t') return {Departure::NoTabAfterKind, column};
    } else if (at == layout.second_tab()) {
      if (line[at] != '\t') return {Departure::NoTabAfterId, column};
    } else if (at < layout.second_tab()) {
      if (NotUpperHex(line.substr(at, 1))) return {Departure::IdDigit, column};
    }
    // After the second TAB, any byte is the text the layout asks for.
  }
  return {};
}

int64_t EndColumnOf(const Diagnostic& diagnostic) {
  const auto past = [&](int64_t end) { return std::max(end, diagnostic.column + 1); };
  const std::string_view text = diagnostic.text;
  switch (diagnostic.what) {
    case Finding::Unknown:
      return past(static_cast<int64_t>(text.size()) + 1);
    case Finding::OutOfOrder:
    case Finding::Duplicate:
      return past(kIdColumn + static_cast<int64_t>(text.size()));
    case Finding::Layout:
      break;
  }
  const LayoutDeparture departure = FirstDeparture(diagnostic.kind, text);
  if (departure.what != Departure::IdDigit) return diagnostic.column + 1;
  // The rest of the ID field, as far as the line reaches.
  const auto field_end = static_cast<int64_t>(kIdStart + Layout(diagnostic.kind).id_width) + 1;
  return past(std::min(field_end, static_cast<int64_t>(text.size()) + 1));
}

ReasonText LayoutReason(EntryKind kind, std::string_view line) {
  const EntryLayout& layout = Layout(kind);
  const KindWords words = WordsOf(kind);
  const LayoutDeparture departure = FirstDeparture(kind, line);
  const auto byte = [&] { return static_cast<unsigned char>(line[departure.column - 1]); };
  const auto width = static_cast<int64_t>(layout.id_width);
  Reason reason;
  switch (departure.what) {
    case Departure::None:
      break;
    case Departure::NoTabAfterKind:
      reason.Add("byte 2 is ").Byte(byte()).Add(", not a TAB");
      break;
    case Departure::IdDigit:
      reason.Add(kind == EntryKind::XCode ? "the code holds " : "the ID holds ").Byte(byte());
      reason.Add(" at byte ").Number(departure.column).Add(": ");
      // A TAB inside the field: the ID is shorter than its kind's.
      if (byte() == '\t') {
        reason.Add(words.id).Add(" is ").Number(width).Add(" hexadecimal digits");
      } else {
        reason.Add(words.ids).Add(" are upper-case hexadecimal digits");
      }
      break;
    case Departure::NoTabAfterId:
      reason.Add(kind == EntryKind::XCode ? "the byte after the code, "
                                          : "the byte after the ID, ");
      reason.Number(departure.column).Add(", is ").Byte(byte()).Add(", not a TAB");
      // A digit there: the ID is longer than its kind's.
      if (IsHexDigit(byte()))
        reason.Add(": ").Add(words.id).Add(" is ").Number(width).Add(" digits");
      break;
    case Departure::EndsShort: {
      const int64_t length = departure.column - 1;
      reason.Add("the line ends at byte ").Number(length).Add(": ");
      const int64_t id_end = static_cast<int64_t>(kIdStart) + width;
      if (length == 1) {
        reason.Add(words.entry).Add(" needs a TAB after its letter");
      } else if (length == static_cast<int64_t>(kIdStart)) {
        reason.Add(words.entry).Add(" needs its ").Number(width).Add("-digit ");
        reason.Add(kind == EntryKind::XCode ? "code" : "ID").Add(" after its first TAB");
      } else if (length < id_end) {
        reason.Add(words.id).Add(" is ").Number(width).Add(" hexadecimal digits");
      } else if (length == id_end) {
        reason.Add(words.entry).Add(" needs a TAB after its ");
        reason.Add(kind == EntryKind::XCode ? "code" : "ID");
      } else {
        reason.Add(words.entry).Add(" needs a name after its second TAB");
      }
      break;
    }
  }
  return reason.Text();
}

bool FindLayoutFix(EntryKind kind, std::string_view line, LayoutFix* fix) {
  const EntryLayout& layout = Layout(kind);
  // A line too short has nothing that could be mended in place.
  if (layout.id_width == 0 || line.size() < layout.min_length()) return false;
  // The head of the line, through the first byte of its text, mended; the layout reads no further.
  char head[LayoutFix::kCapacity];
  const size_t head_size = layout.min_length();
  static_assert(kIdStart + 8 + 2 <= LayoutFix::kCapacity, "the widest head fits a fix");
  std::memcpy(head, line.data(), head_size);
  for (const size_t tab : {size_t{1}, layout.second_tab()}) {
    if (head[tab] == ' ') head[tab] = '\t';
  }
  for (size_t at = kIdStart; at < layout.second_tab(); ++at) {
    if (head[at] >= 'a' && head[at] <= 'f') head[at] = static_cast<char>(head[at] - 'a' + 'A');
  }
  const std::string_view mended(head, head_size);
  size_t first = 0;
  while (first < head_size && head[first] == line[first]) ++first;
  if (first == head_size) return false;
  // Only a mend after which the whole layout holds is safe: the rest of the line is unchanged.
  if (!KeepsLayout(kind, mended)) return false;
  size_t last = head_size;
  while (head[last - 1] == line[last - 1]) --last;
  fix->column = static_cast<int64_t>(first) + 1;
  fix->end_column = static_cast<int64_t>(last) + 1;
  fix->length = last - first;
  std::memcpy(fix->text, head + first, fix->length);
  return true;
}

}  // namespace zavtok
