#include "checker/hex_field.h"

namespace zavtok {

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

}  // namespace zavtok
