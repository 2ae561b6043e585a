// The hexadecimal ID fields of entry lines, and how an ID is held: testing how a field is
// written, reading its value, writing a remembered ID back as four digits, and the key of a
// field, which orders and repeats exactly as its value. Plain functions over bytes, no state.
#ifndef ZAVTOK_CHECKER_HEX_FIELD_H_
#define ZAVTOK_CHECKER_HEX_FIELD_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace zavtok {

// An ID read from a line; -1 where a level has no ID.
using IdValue = int32_t;

// True when `text` holds a byte that is not "0" to "9" or "A" to "F"; false for the empty text.
bool NotUpperHex(std::string_view text);

// The upper-case digit of a value 0..15.
char HexDigit(unsigned value);

// Four hexadecimal digits, leading zeros included.
struct HexWordText {
  char bytes[4];

  std::string_view View() const { return {bytes, sizeof bytes}; }
};

// The four upper-case digits of `value`, most significant first.
HexWordText HexWord(uint16_t value);

// The value of a field of hexadecimal digits, either case; 0 for a field that is empty, holds any
// other byte, or needs more than 32 bits.
IdValue ParseHexId(std::string_view field);

// An ID as the big-endian number of the bytes of its upper-case digits. "0" to "9" and "A" to "F"
// ascend as their values do, so among fields of one width keys order and repeat exactly as the
// values they spell: an ID written in upper case is compared without being read as a number. The
// largest key, of "FFFF", is 0x46464646, so -1 stays free for a level with no ID.
using IdKey = int32_t;

// The 4 bytes at `bytes` as one big-endian number: one load, byte-swapped. For 4 upper-case
// digits it is their key; with KeyMask(2), that of the first 2.
inline uint32_t KeyBytes(const unsigned char* bytes) {
  uint32_t word;
  std::memcpy(&word, bytes, sizeof word);
  return __builtin_bswap32(word);
}

// What of KeyBytes a field of `width` (2 or 4) digits keeps: its own bytes, in place, the rest
// cleared.
constexpr uint32_t KeyMask(unsigned width) {
  return ~uint32_t{0} << (8 * (4 - width));
}

// The key of `value` written as `width` (2 or 4) upper-case digits, as KeyBytes & KeyMask(width)
// gives it for those digits; -1 stays -1. `value` must fit the width.
IdKey KeyOfValue(IdValue value, unsigned width);

}  // namespace zavtok

#endif  // ZAVTOK_CHECKER_HEX_FIELD_H_
