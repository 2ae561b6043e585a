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
  // The key of the value's four digits, of which a narrower field keeps the last, moved to the top.
  const HexWordText digits = HexWord(static_cast<uint16_t>(value));
  const uint32_t word = KeyBytes(reinterpret_cast<const unsigned char*>(digits.bytes));
  return static_cast<IdKey>(word << (8 * (4 - width)));
}

}  // namespace zavtok
