// The checks of entry lines the fast way: every line takes the same few steps, chosen by a table
// entry for its first byte, and the head of the line is looked at once, 16 bytes at a time. A line
// that is not plainly right (a fault of its layout, an ID not above the last of its level, a line
// of no known kind) goes the slow way, which gives what the plain check of entry_check.cpp gives.
// Report lines are written whole, as fixed-size stores into the room the channel gives.
#include <algorithm>
#include <cstring>

#include "checker/checker.h"
#include "checker/entry_layout.h"
#include "checker/number_text.h"
#include "textio/byte_scan.h"

namespace zavtok {

namespace {

static_assert(kIdStart + 8 + 2 <= kFieldWindow, "the head of every entry line fits one field scan");

// What the fast path takes of each kind of line; 16 bytes, so that the table is indexed by a
// shift.
struct alignas(16) LineRule {
  uint32_t layout;     // the bits of the head that must be TABs, and above them, shifted by 16,
                       // the bits that must be upper-case digits
  uint8_t min_length;  // the shortest line that passes
  uint8_t kind;        // the EntryKind, counted
  uint8_t own;         // the level compared and stored; kNoLevel for kinds without
  uint8_t resets[2];   // the levels reset to -1 after it; kNoLevel pads
  uint32_t key_mask;   // what of the 4 bytes at the ID field makes its key
};

// The TAB bits of a head, and its digit bits above them, as LineRule::layout holds them.
constexpr uint32_t LayoutBits(uint32_t tabs, uint32_t digits) {
  return tabs | digits << 16;
}

constexpr LineRule RuleOf(EntryKind kind) {
  const EntryLayout layout = LayoutOf(kind);
  LineRule rule{};
  rule.kind = static_cast<uint8_t>(kind);
  if (kind == EntryKind::Unknown) {
    // No byte is both a TAB and a digit: a line of no known kind always goes the slow way.
    rule.layout = LayoutBits(0xFFFF, 0xFFFF);
  } else if (layout.id_width > 0) {
    rule.layout =
        LayoutBits(1u << 1 | 1u << layout.second_tab(), ((1u << layout.id_width) - 1) << kIdStart);
    rule.min_length = static_cast<uint8_t>(layout.min_length());
  }
  rule.own = static_cast<uint8_t>(layout.own_level);
  rule.resets[0] = static_cast<uint8_t>(layout.resets[0]);
  rule.resets[1] = static_cast<uint8_t>(layout.resets[1]);
  // A kind that compares nothing keeps a key of 0, above the -1 of its slot; Rev keeps the two
  // bytes of its field, the others four.
  rule.key_mask = layout.message_word.empty() ? 0 : KeyMask(static_cast<unsigned>(layout.id_width));
  return rule;
}

static_assert(sizeof(LineRule) == 16);

struct RuleTable {
  LineRule of[256];
};

// The rule by first byte. An empty line is looked up as CR, which no line begins with.
constexpr RuleTable MakeRuleTable() {
  RuleTable table{};
  for (unsigned byte = 0; byte < 256; ++byte) {
    table.of[byte] =
        RuleOf(byte == '\r' ? EntryKind::Blank : KindOfFirstByte(static_cast<unsigned char>(byte)));
  }
  return table;
}

constexpr RuleTable kRules = MakeRuleTable();

// A text held with room after it for one fixed-size store of Size bytes.
template <size_t Size>
struct StoredText {
  char bytes[Size];
  size_t length;
};

template <size_t Size>
constexpr StoredText<Size> Stored(std::string_view text) {
  StoredText<Size> stored{};
  for (size_t i = 0; i < text.size() && i < Size; ++i) stored.bytes[i] = text[i];
  stored.length = text.size();
  return stored;
}

// The wording of one kind, each piece ready for one store.
struct StoredWording {
  StoredText<32> error_label;
  StoredText<16> message_word;
  StoredText<16> context[4];
};

constexpr StoredWording WordingOf(EntryKind kind) {
  const EntryLayout layout = LayoutOf(kind);
  StoredWording wording{};
  wording.error_label = Stored<32>(layout.error_label);
  wording.message_word = Stored<16>(layout.message_word);
  for (size_t i = 0; i < layout.context_count; ++i) {
    wording.context[i] = Stored<16>(layout.context[i].prefix);
  }
  return wording;
}

constexpr std::array<StoredWording, kEntryKindCount> kWordings =
    TableByKind<StoredWording>(WordingOf);

constexpr StoredText<32> kUnknownLabel = Stored<32>("Unknown line   : ");
// The endings of an order line, without and with the context's closing parenthesis.
constexpr StoredText<16> kEndings[2][2] = {
    {Stored<16>(" duplicated"), Stored<16>(" out of order")},
    {Stored<16>(") duplicated"), Stored<16>(") out of order")},
};

// One store of the whole padded text; the line goes on after its true length.
template <size_t Size>
unsigned char* Store(unsigned char* out, const StoredText<Size>& text) {
  std::memcpy(out, text.bytes, Size);
  return out + text.length;
}

}  // namespace

// Inlined into both calls: a call per line costs as much as the check.
template <bool kCrAfterLine>
[[gnu::always_inline]] inline bool Checker::CheckLineFast(std::string_view line) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(line.data());
  // An empty line is looked up as CR: in the walk of a block the byte after a line is its CR.
  const LineRule& rule = kRules.of[kCrAfterLine || !line.empty() ? bytes[0] : '\r'];
  ++counters_.of[rule.kind];
  // The line's head, its ID field's key and the own level's last key, whatever the kind: a view
  // of NextLine may be read past its end.
  const FieldBits head = ScanField(bytes);
  const auto key = static_cast<IdKey>(KeyBytes(bytes + kIdStart) & rule.key_mask);
  IdKey* const keys = last_keys_.level;
  const uint32_t layout = LayoutBits(head.tab, head.upper_hex) & rule.layout;
  const bool usual =
      (layout == rule.layout) & (line.size() >= rule.min_length) & (key > keys[rule.own]);
  if (!usual) [[unlikely]] {
    // Only a report line can halt the run within a block.
    CheckUnusualLine(static_cast<EntryKind>(rule.kind), line,
                     (layout & 0xFFFF) == (rule.layout & 0xFFFF),
                     (layout >> 16) == (rule.layout >> 16), key);
    return !state_.Halted();
  }
  // The resets are stores of -1, the same two for every kind; kinds with fewer reset the slot
  // that no kind reads.
  keys[rule.own] = key;
  keys[rule.resets[0]] = -1;
  keys[rule.resets[1]] = -1;
  return true;
}

void Checker::CheckLinesFast() {
  // The lines of a block in one walk, then the one at its end, which may need the next block.
  while (!reader_.AtEnd()) {
    reader_.EachLineInBlock([this](std::string_view line) { return CheckLineFast<true>(line); });
    if (reader_.AtEnd()) break;
    CheckLineFast<false>(reader_.NextLine());
  }
}

unsigned char* Checker::StoreLinePlace(unsigned char* out) {
  if (!options_.line_numbers) return out;
  std::memcpy(out, place_, place_length_);
  out += place_length_;
  const NumberText number = DecimalText(reader_.line_number());
  std::memcpy(out, number.bytes, sizeof number.bytes);
  out += number.length;
  std::memcpy(out, ": ", 2);
  return out + 2;
}

// The writers of the slow way, inlined into it: a call per report line costs a tenth of its
// instructions.
[[gnu::always_inline]] inline void Checker::StoreEchoLine(std::string_view label,
                                                          std::string_view line) {
  unsigned char* const start = channel_.BeginLine();
  unsigned char* out = StoreLinePlace(start);
  // The label as one 32-byte store (every label lies in a StoredText<32>), the echo as one of
  // 64 bytes: a view of NextLine may be read that far.
  std::memcpy(out, label.data(), 32);
  out += label.size();
  static_assert(kEchoLength <= LineReader::kLineSlack);
  std::memcpy(out, line.data(), LineReader::kLineSlack);
  out += std::min(line.size(), kEchoLength);
  std::memcpy(out, "\r\n", 2);
  channel_.EndLineAt(out + 2);
}

[[gnu::always_inline]] inline void Checker::StoreOrderLine(const EntryLayout& layout,
                                                           std::string_view field,
                                                           bool out_of_order) {
  const StoredWording& wording = kWordings[static_cast<size_t>(&layout - kLayouts.data())];
  unsigned char* const start = channel_.BeginLine();
  unsigned char* out = StoreLinePlace(start);
  out = Store(out, wording.message_word);
  // The field as it stands, at most 4 bytes of the line, stored as 8.
  std::memcpy(out, field.data(), 8);
  out += field.size();
  for (size_t i = 0; i < layout.context_count; ++i) {
    out = Store(out, wording.context[i]);
    // A 4-digit key is its digits, most significant first; a level with no ID shows as ----.
    const IdKey id = last_keys_.level[layout.context[i].level];
    const uint32_t digits = id < 0 ? 0x2D2D2D2Du : __builtin_bswap32(static_cast<uint32_t>(id));
    std::memcpy(out, &digits, 4);
    out += 4;
  }
  out = Store(out, kEndings[layout.context_count > 0][out_of_order]);
  std::memcpy(out, "\r\n", 2);
  channel_.EndLineAt(out + 2);
}

void Checker::CheckUnusualLine(EntryKind kind, std::string_view line, bool tabs_ok, bool digits_ok,
                               IdKey key) {
  if (kind == EntryKind::Unknown) {
    StoreEchoLine({kUnknownLabel.bytes, kUnknownLabel.length}, line);
    return;
  }
  const EntryLayout& layout = Layout(kind);
  if (layout.id_width == 0) return;
  // The steps of CheckEntryLine, on keys. A line long enough has every position the layout tests
  // inside it, so the head's bits answer for them; a shorter one is faulty by its length alone.
  const std::string_view field = line.substr(std::min(kIdStart, line.size()), layout.id_width);
  const bool whole = line.size() >= layout.min_length();
  if (!whole || !tabs_ok || !digits_ok) {
    const StoredText<32>& label = kWordings[static_cast<size_t>(kind)].error_label;
    StoreEchoLine({label.bytes, label.length}, line);
  }
  if (layout.message_word.empty()) return;

  // A field of upper-case digits is its key; any other is read as the plain check reads it.
  const IdKey id = whole && digits_ok
                       ? key
                       : KeyOfValue(ParseHexId(field), static_cast<unsigned>(layout.id_width));
  IdKey& own = last_keys_.level[layout.own_level];
  if (id <= own) StoreOrderLine(layout, field, id < own);
  own = id;
  for (const Level level : layout.resets) last_keys_.level[level] = -1;
}

}  // namespace zavtok
