#include "checker/hex_field.h"

namespace zavtok {

namespace {

// The value of a hexadecimal digit of either case, or -1.
int DigitValue(unsigned char byte) {
  if (byte >= '0' && byte <= '9') return byte - '0';
  if (byte >= 'A' && byte <= 'F') return byte - 'A' + 10;
  if (byte >= 'a' && byte <= 'f') return byte - 'a' + 10;
  return -1;
}

}  // namespace

bool NotUpperHex(std::string_view text) {
  for (const unsigned char byte : text) {
    if (!((byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'F'))) return true;
  }
  return false;
}

char HexDigit(unsigned value) {
  return static_cast<char>(value < 10 ? '0' + value : 'A' + (value - 10));
}

HexWordText HexWord(uint16_t value) {
  return {{HexDigit((value >> 12) & 15), HexDigit((value >> 8) & 15), HexDigit((value >> 4) & 15),
           HexDigit(value & 15)}};
}

IdValue ParseHexId(std::string_view field) {
  if (field.empty()) return 0;
  uint64_t value = 0;
  for (const unsigned char byte : field) {
    const int digit = DigitValue(byte);
    if (digit < 0) return 0;
    value = (value << 4) | static_cast<uint64_t>(digit);
    // Leading zeros may be any in number; a ninth significant digit makes it no number at all.
    if (value > 0xFFFFFFFFu) return 0;
  }
  return static_cast<IdValue>(static_cast<uint32_t>(value));
}

}  // namespace zavtok
