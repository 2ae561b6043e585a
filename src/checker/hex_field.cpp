#include "checker/hex_field.h"

namespace zavtok {

namespace {

// What one byte is as a digit of an ID field: its value 0..15 in the low bits, kNotUpperDigit
// added for every byte but "0" to "9" and "A" to "F", and kNoDigit too for a byte that is no
// hexadecimal digit in either case.
constexpr uint8_t kNotUpperDigit = 0x20;
constexpr uint8_t kNoDigit = 0x40;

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
constexpr DigitTable kDigits = MakeDigitTable();

}  // namespace

bool NotUpperHex(std::string_view text) {
  uint8_t flags = 0;
  for (const unsigned char byte : text) flags |= kDigits.of[byte];
  return (flags & kNotUpperDigit) != 0;
}

char HexDigit(unsigned value) {
  return "0123456789ABCDEF"[value & 15];
}

HexWordText HexWord(uint16_t value) {
  return {{HexDigit((value >> 12) & 15), HexDigit((value >> 8) & 15), HexDigit((value >> 4) & 15),
           HexDigit(value & 15)}};
}

IdValue ParseHexId(std::string_view field) {
  if (field.empty()) return 0;
  uint64_t value = 0;
  for (const unsigned char byte : field) {
    const uint8_t digit = kDigits.of[byte];
    if (digit & kNoDigit) return 0;
    value = (value << 4) | (digit & 15u);
    // Leading zeros may be any in number; a ninth significant digit makes it no number at all.
    if (value > 0xFFFFFFFFu) return 0;
  }
  return static_cast<IdValue>(static_cast<uint32_t>(value));
}

IdKey KeyOfValue(IdValue value, unsigned width) {
  if (value < 0) return -1;
  // The four digits of the value, then as many of them as the width keeps, moved to the top.
  const auto digits = static_cast<uint32_t>(value);
  const auto digit = [digits](unsigned shift) {
    return static_cast<uint32_t>(static_cast<unsigned char>(HexDigit(digits >> shift)));
  };
  const uint32_t word = digit(12) << 24 | digit(8) << 16 | digit(4) << 8 | digit(0);
  return static_cast<IdKey>(word << (8 * (4 - width)));
}

}  // namespace zavtok
