// The hexadecimal ID fields of entry lines: testing how a field is written, reading its value and
// writing a remembered ID back as four digits. Plain functions over bytes, with no state.
#ifndef ZAVTOK_CHECKER_HEX_FIELD_H_
#define ZAVTOK_CHECKER_HEX_FIELD_H_

#include <cstdint>
#include <string_view>

namespace zavtok {

// An ID read from a line; -1 where a level has no ID.
using IdValue = int32_t;

// What one byte is as a digit of an ID field: its value 0..15 in the low bits, kNotUpperDigit
// added for every byte but "0" to "9" and "A" to "F", and kNoDigit too for a byte that is no
// hexadecimal digit in either case. OR-ing the entries of a field tells both at once.
inline constexpr uint8_t kNotUpperDigit = 0x20;
inline constexpr uint8_t kNoDigit = 0x40;

struct DigitTable {
  uint8_t of[256];
};

constexpr DigitTable MakeDigitTable() {
  DigitTable table{};
  for (unsigned byte = 0; byte < 256; ++byte) {
    if (byte >= '0' && byte <= '9') {
      table.of[byte] = static_cast<uint8_t>(byte - '0');
    } else if (byte >= 'A' && byte <= 'F') {
      table.of[byte] = static_cast<uint8_t>(byte - 'A' + 10);
    } else if (byte >= 'a' && byte <= 'f') {
      table.of[byte] = static_cast<uint8_t>(kNotUpperDigit | (byte - 'a' + 10));
    } else {
      table.of[byte] = kNotUpperDigit | kNoDigit;
    }
  }
  return table;
}

// The digit of every byte value, looked up once per byte of a field.
inline constexpr DigitTable kDigits = MakeDigitTable();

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

}  // namespace zavtok

#endif  // ZAVTOK_CHECKER_HEX_FIELD_H_
