// The checks of entry lines the fast way: every line takes the same few steps, chosen by a table
// entry for its first byte, and the head of the line is looked at once, 16 bytes at a time. A line
// that is not plainly right (a fault of its layout, an ID not above the last of its level, a line
// of no known kind) goes the slow way, which finds what the plain check of entry_check.cpp finds
// and hands it to the form's fast writer. The walk is a template over the form's type, built for
// each type the checker runs (the table's, or any FastForm of a caller), so that no line asks
// which form is running. Owns nothing: the reader, the counters and the form are the checker's.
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
// - The walk keeps the last keys in slots of its own order, not in Level's: every kind stores into
//   its own slot and then resets two neighbouring ones with one 8-byte store; kinds without a
//   level store into kNoSlot, which their own reset returns to -1. The slow way hands the form
//   the keys in Level's order.
// - A clean line stores no line number: the walk stores it only before a line goes the slow way.
//   A form that shows related lines (Form::kKeepsRelatedLines, a constant of its type) is walked
//   with a count of its own and each entry's number stored beside its key; the report form's walk
//   has neither.
// - Keys are the big-endian ASCII of upper-case digits: they order as the values do, and the
//   largest, of "FFFF", is positive, so -1 stays free for a level with no ID.
// - The form's stored texts are zero-padded to their slot and refuse at compile time a text longer
//   than it; the longest line a store can write fits the channel's line room (each form's
//   static_assert, over forms/fixed_stores.h's LongestStoredMessage).
#ifndef ZAVTOK_CHECKER_FAST_CHECK_H_
#define ZAVTOK_CHECKER_FAST_CHECK_H_

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <type_traits>
#include <utility>

#include "checker/entry_layout.h"
#include "checker/forms/form.h"
#include "checker/hex_field.h"
#include "textio/byte_scan.h"
#include "textio/line_reader.h"
#include "textio/run_state.h"

namespace zavtok {

namespace fast_check_detail {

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
static_assert(static_cast<IdKey>('F' << 24 | 'F' << 16 | 'F' << 8 | 'F') > 0,
              "the largest key is positive, so -1 stays free");

// Where the walk keeps the last key of each level: in an order of its own, in which the two levels
// any kind resets are neighbours, so that one 8-byte store of -1 resets both. The slots of no
// level fill the pairs, and kNoSlot takes the key of the kinds without a level of their own.
enum Slot : uint8_t {
  kVendorSlot,
  kDeviceSlot,
  kAfterVendorSlot,
  kOemSlot,
  kRevSlot,
  kSubsysSlot,
  kAfterOemSlot,
  kNoSlot,
  kAfterNoSlot,
  kSlotCount
};

// Called where a level has no slot: not a constant, so a table over such a level does not compile.
inline uint8_t NoSlotForThisLevel() {
  return kSlotCount;
}

constexpr uint8_t SlotOf(Level level) {
  switch (level) {
    case kVendorLevel:
      return kVendorSlot;
    case kDeviceLevel:
      return kDeviceSlot;
    case kOemLevel:
      return kOemSlot;
    case kSubsysLevel:
      return kSubsysSlot;
    case kRevLevel:
      return kRevSlot;
    case kLevelCount:
      return kNoSlot;
  }
  return NoSlotForThisLevel();
}

// SlotOf as a table, for a level known only as the run goes.
inline constexpr std::array<uint8_t, kLevelCount + 1> kSlotOfLevel = [] {
  std::array<uint8_t, kLevelCount + 1> slots{};
  for (size_t level = 0; level <= kLevelCount; ++level) slots[level] = SlotOf(Level(level));
  return slots;
}();

// The first of the two slots a kind resets: those of its resets, with a slot of no level beside a
// lone one; kNoSlot's pair for kinds that reset none.
constexpr uint8_t ResetPairOf(const EntryLayout& layout) {
  return layout.resets[0] == kNoLevel ? uint8_t{kNoSlot} : SlotOf(layout.resets[0]);
}

// Each kind's pair holds the slots of exactly the levels it resets, never its own, and kNoSlot,
// which the kinds without a level store into, is reset by each of them.
constexpr bool ResetPairsHoldTheResets() {
  for (size_t kind = 0; kind < kEntryKindCount; ++kind) {
    const EntryLayout layout = LayoutOf(static_cast<EntryKind>(kind));
    const unsigned pair = ResetPairOf(layout);
    if (pair + 1 >= kSlotCount) return false;
    for (size_t level = 0; level < kLevelCount; ++level) {
      const unsigned slot = SlotOf(static_cast<Level>(level));
      const bool in_pair = slot == pair || slot == pair + 1;
      const bool reset = layout.resets[0] == level || layout.resets[1] == level;
      if (in_pair != reset) return false;
    }
    if (layout.own_level == kNoLevel && pair != kNoSlot) return false;
    const unsigned own = SlotOf(layout.own_level);
    if (layout.own_level != kNoLevel && (own == pair || own == pair + 1)) return false;
  }
  return true;
}
static_assert(ResetPairsHoldTheResets());

// What the fast path takes of each kind of line; 16 bytes, so that the table is indexed by a
// shift.
struct alignas(16) LineRule {
  uint32_t layout;     // the bits of the head that must be TABs, and above them, shifted by 16,
                       // the bits that must be upper-case digits
  uint8_t min_length;  // the shortest line that passes
  uint8_t kind;        // the EntryKind, counted
  uint8_t own;         // the slot compared and stored; kNoSlot for kinds without a level
  uint8_t reset_pair;  // the first of the two slots reset to -1 after it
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
  rule.own = SlotOf(layout.own_level);
  rule.reset_pair = ResetPairOf(layout);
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

// The keys by slot in the order of the levels, each slot known as the program is built.
template <size_t... kLevel>
std::array<IdKey, sizeof...(kLevel)> KeysByLevel(const IdKey* keys,
                                                 std::index_sequence<kLevel...>) {
  return {keys[kSlotOfLevel[kLevel]]...};
}

// What the fast check found of a line that is not plainly right.
struct UnusualLine {
  // The rule of its kind.
  const LineRule* rule;
  // The TABs and the upper-case digits stand where the kind wants them, as far as the line
  // reaches.
  bool tabs_ok;
  bool digits_ok;
  // The key of its ID field, when those digits are upper case.
  IdKey key;
};

// The column of a faulty layout, from the head's bits: the first position where the kind wants a
// TAB or an upper-case digit and the line has none, or the one just past the line's end when that
// comes first. The view must have kFieldWindow bytes readable from its start.
inline int64_t LayoutColumnOfHead(const LineRule& rule, std::string_view line) {
  const FieldBits head = ScanField(reinterpret_cast<const unsigned char*>(line.data()));
  const uint32_t departs =
      ((rule.layout & 0xFFFF) & ~head.tab) | ((rule.layout >> 16) & ~head.upper_hex);
  // A sentinel past the window: a line that departs nowhere in it ends before its layout does.
  const auto first = static_cast<size_t>(std::countr_zero(departs | 1u << kFieldWindow));
  return static_cast<int64_t>(std::min(first, line.size())) + 1;
}

// The steps of CheckEntryLine, on the keys by slot, for a line that is not plainly right: its
// findings go to `form`'s fast writer, as line `number`. `lines`, only for a form that keeps
// related lines, holds by slot the line of the entry that holds each key, and is kept up to date
// here; the report form's walk passes none, so that every argument stays in a register. Not
// inlined: the walk keeps its registers for the lines that never come here.
template <typename FormType, typename... Lines>
[[gnu::noinline]] void CheckLineTheSlowWay(FormType& form, int64_t number, const UnusualLine& found,
                                           std::string_view line, IdKey* keys, Lines*... lines) {
  static_assert(sizeof...(Lines) == (FormType::kKeepsRelatedLines ? 1 : 0));
  const LineRule& rule = *found.rule;
  const auto kind = static_cast<EntryKind>(rule.kind);
  // The form takes the levels in their own order.
  const auto levels = [keys] {
    return KeysByLevel(keys, std::make_index_sequence<kLevelCount + 1>());
  };
  if (kind == EntryKind::Unknown) {
    Form::WriteFast(form, {number, Finding::Unknown, kind, line, levels().data(), kLineColumn, 0});
    return;
  }
  const EntryLayout& layout = Layout(kind);
  if (layout.id_width == 0) return;
  // A line long enough has every position the layout tests inside it, so the head's bits answer
  // for them; a shorter one is faulty by its length alone.
  const std::string_view field = line.substr(std::min(kIdStart, line.size()), layout.id_width);
  const bool whole = line.size() >= layout.min_length();
  if (!whole || !found.tabs_ok || !found.digits_ok) {
    Form::WriteFast(form, {number, Finding::Layout, kind, line, levels().data(),
                           LayoutColumnOfHead(rule, line), 0});
  }
  if (layout.message_word.empty()) return;

  // A field of upper-case digits is its key; any other is read as the plain check reads it.
  const IdKey id = whole && found.digits_ok
                       ? found.key
                       : KeyOfValue(ParseHexId(field), static_cast<unsigned>(layout.id_width));
  const IdKey own = keys[rule.own];
  if (id <= own) {
    int64_t related = 0;
    if constexpr (FormType::kKeepsRelatedLines) related = (lines[rule.own], ...);
    Form::WriteFast(form, {number, id < own ? Finding::OutOfOrder : Finding::Duplicate, kind, field,
                           levels().data(), kIdColumn, related});
  }
  keys[rule.own] = id;
  if constexpr (FormType::kKeepsRelatedLines) ((lines[rule.own] = number), ...);
  const int64_t both_reset = -1;
  std::memcpy(keys + rule.reset_pair, &both_reset, sizeof both_reset);
}

// The lines a walk keeps for a form that shows related lines: the number of the line at hand,
// counted by the walk itself, as the walk of a block keeps its own count to itself, and by slot
// the line of the entry that holds its key.
template <bool kKeeps>
struct KeptLines {
  int64_t number;
  int64_t of[kSlotCount] = {};

  void Next() { ++number; }
  void Keep(uint8_t slot) { of[slot] = number; }
};

// The report form's walk keeps none: nothing of it is in the walk's code.
template <>
struct KeptLines<false> {
  explicit KeptLines(int64_t) {}
  void Next() {}
  void Keep(uint8_t) {}
};

}  // namespace fast_check_detail

// Every line of the database `reader` has open, each with one table entry by its first byte and
// one look at its head, the last keys of the levels in registers and on the stack; each line is
// counted in `counters`, and a line that is not plainly right goes the slow way, which hands its
// findings to `form`'s fast writer. Ends at the database's end or once `state` is halted.
template <FastForm FormType>
void CheckLinesFast(LineReader& reader, const RunState& state, RunCounters& counters,
                    FormType& form) {
  using namespace fast_check_detail;
  // The last key of each level by slot; -1 where none has come.
  IdKey keys[kSlotCount];
  std::fill(std::begin(keys), std::end(keys), -1);
  KeptLines<FormType::kKeepsRelatedLines> kept{reader.line_number()};
  UnusualLine unusual{};
  // Checks one line and answers whether it is plainly right; inlined into both calls, as a call
  // per line costs as much as the check. A line that is not leaves what was found in `unusual`
  // and changes nothing else. `cr_after`: the view is followed by its CR (the walk of a block).
  const auto check = [&](std::string_view line, auto cr_after) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(line.data());
    // An empty line is looked up as CR: in the walk of a block the byte after a line is its CR.
    const LineRule& rule = kRules.of[cr_after || !line.empty() ? bytes[0] : '\r'];
    ++counters.of[rule.kind];
    kept.Next();
    // The line's head, its ID field's key and the own level's last key, whatever the kind: a
    // view of NextLine may be read past its end.
    const FieldBits head = ScanField(bytes);
    const auto key = static_cast<IdKey>(KeyBytes(bytes + kIdStart) & rule.key_mask);
    const uint32_t layout = LayoutBits(head.tab, head.upper_hex) & rule.layout;
    const bool usual =
        layout == rule.layout && line.size() >= rule.min_length && key > keys[rule.own];
    if (!usual) [[unlikely]] {
      unusual = {&rule, (layout & 0xFFFF) == (rule.layout & 0xFFFF),
                 (layout >> 16) == (rule.layout >> 16), key};
      return false;
    }
    // The resets: one store of -1 into the kind's pair of slots, the same for every kind.
    keys[rule.own] = key;
    kept.Keep(rule.own);
    const int64_t both_reset = -1;
    std::memcpy(keys + rule.reset_pair, &both_reset, sizeof both_reset);
    return true;
  };
  // The slow way for the line `check` last answered false for; answers false once the run is
  // halted, which only a report line can do within a block.
  const auto check_unusual = [&](std::string_view line) {
    if constexpr (FormType::kKeepsRelatedLines) {
      CheckLineTheSlowWay(form, reader.line_number(), unusual, line, keys, kept.of);
    } else {
      CheckLineTheSlowWay(form, reader.line_number(), unusual, line, keys);
    }
    return !state.Halted();
  };
  // The lines of a block in one walk, then the one at its end, which may need the next block.
  while (!reader.AtEnd()) {
    reader.EachLineInBlock([&](std::string_view line) { return check(line, std::true_type{}); },
                           check_unusual);
    if (reader.AtEnd()) break;
    const std::string_view line = reader.NextLine();
    if (!check(line, std::false_type{})) check_unusual(line);
  }
}

}  // namespace zavtok

#endif  // ZAVTOK_CHECKER_FAST_CHECK_H_
