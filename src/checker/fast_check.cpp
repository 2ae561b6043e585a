// The checks of entry lines the fast way: every line takes the same few steps, chosen by a table
// entry for its first byte, and the head of the line is looked at once, 16 bytes at a time. A line
// that is not plainly right (a fault of its layout, an ID not above the last of its level, a line
// of no known kind) goes the slow way, which finds what the plain check of entry_check.cpp finds
// and hands it to the report form's fast writer.
//
// Three ways compare here: this path, the plain path (checker.cpp, entry_check.cpp: one rule after
// another on lines the reader copies byte by byte), and the fuzzer's reference checker, which
// shares no code with either. The tests and the fuzzer hold all three to the same report.
//
// What this path relies on, stated once (each one a type or a static_assert can hold is held
// below):
// - A view of the reader has LineReader::kLineSlack bytes readable from its start, whatever its
//   length: the head scan, the key load and the form's echo store read that far.
// - The reader marks a CR at the block's fill, so the walk of a block ends within it; a line the
//   walk hands over has the byte after its CR inside the block (LineReader::EachLineInBlock).
// - An empty line of the walk is looked up by the byte after it, its CR; no line begins with a CR,
//   so the rule for CR is the blank line's. NextLine's empty line is looked up as CR explicitly.
// - Every kind stores into its own level and resets two: kinds with fewer use the slot kNoLevel,
//   one past the levels, which no kind reads.
// - Keys are the big-endian ASCII of upper-case digits: they order as the values do, and the
//   largest, of "FFFF", is positive, so -1 stays free for a level with no ID.
// - The form's stored texts are zero-padded to their slot and refuse at compile time a text longer
//   than it; the longest line a store can write fits the channel's line room.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "checker/checker.h"
#include "checker/entry_layout.h"
#include "checker/report_form.h"
#include "textio/byte_scan.h"

namespace zavtok {

namespace {

// The widest ID field of any kind.
constexpr size_t WidestIdField() {
  size_t widest = 0;
  for (size_t kind = 0; kind < kEntryKindCount; ++kind) {
    widest = std::max(widest, LayoutOf(static_cast<EntryKind>(kind)).id_width);
  }
  return widest;
}

static_assert(kIdStart + WidestIdField() + 2 <= kFieldWindow,
              "the head of every entry line, up to its shortest length, fits one field scan");
static_assert(kFieldWindow <= LineReader::kLineSlack && kIdStart + 4 <= LineReader::kLineSlack,
              "the head scan and the key load stay within a view's readable bytes");
static_assert(static_cast<size_t>(kNoLevel) + 1 == sizeof(LastKeys::level) / sizeof(IdKey),
              "the slot that no kind reads is the last of the levels");
static_assert(static_cast<IdKey>('F' << 24 | 'F' << 16 | 'F' << 8 | 'F') > 0,
              "the largest key is positive, so -1 stays free");
static_assert(ReportForm::kLongestStore <= kLineRoom,
              "the longest line a store writes fits the room the channel gives");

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

static_assert(sizeof(LineRule) == 16);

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
  // bytes of its field, the others four. A mask, as a shift by a count from the table costs more.
  rule.key_mask = layout.message_word.empty() ? 0 : KeyMask(static_cast<unsigned>(layout.id_width));
  return rule;
}

struct RuleTable {
  LineRule of[256];
};

// The rule by first byte, for every byte value. An empty line is looked up as CR.
constexpr RuleTable MakeRuleTable() {
  RuleTable table{};
  for (unsigned byte = 0; byte < 256; ++byte) {
    table.of[byte] =
        RuleOf(byte == '\r' ? EntryKind::Blank : KindOfFirstByte(static_cast<unsigned char>(byte)));
  }
  return table;
}

constexpr RuleTable kRules = MakeRuleTable();

static_assert(kRules.of[static_cast<unsigned char>('\r')].kind ==
              static_cast<uint8_t>(EntryKind::Blank));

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

void Checker::CheckUnusualLine(EntryKind kind, std::string_view line, bool tabs_ok, bool digits_ok,
                               IdKey key) {
  const int64_t number = reader_.line_number();
  if (kind == EntryKind::Unknown) {
    form_.Store({number, Finding::kUnknown, kind, line, nullptr});
    return;
  }
  const EntryLayout& layout = Layout(kind);
  if (layout.id_width == 0) return;
  // The steps of CheckEntryLine, on keys. A line long enough has every position the layout tests
  // inside it, so the head's bits answer for them; a shorter one is faulty by its length alone.
  const std::string_view field = line.substr(std::min(kIdStart, line.size()), layout.id_width);
  const bool whole = line.size() >= layout.min_length();
  if (!whole || !tabs_ok || !digits_ok)
    form_.Store({number, Finding::kLayout, kind, line, nullptr});
  if (layout.message_word.empty()) return;

  // A field of upper-case digits is its key; any other is read as the plain check reads it.
  const IdKey id = whole && digits_ok
                       ? key
                       : KeyOfValue(ParseHexId(field), static_cast<unsigned>(layout.id_width));
  IdKey& own = last_keys_.level[layout.own_level];
  if (id <= own) {
    form_.Store({number, id < own ? Finding::kOutOfOrder : Finding::kDuplicate, kind, field,
                 last_keys_.level});
  }
  own = id;
  for (const Level level : layout.resets) last_keys_.level[level] = -1;
}

}  // namespace zavtok
