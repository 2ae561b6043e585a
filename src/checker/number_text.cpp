#include "checker/number_text.h"

#include <bit>
#include <cstring>

namespace zavtok {

namespace {

__extension__ typedef unsigned __int128 Wide;

constexpr int kMantissaBits = 40;
constexpr int kFieldWidth = 5;

Wide PowerOfTen(int exponent) {
  Wide value = 1;
  for (int i = 0; i < exponent; ++i) value *= 10;
  return value;
}

int BitLength(Wide value) {
  const auto high = static_cast<uint64_t>(value >> 64);
  if (high != 0) return 128 - std::countl_zero(high);
  return 64 - std::countl_zero(static_cast<uint64_t>(value));
}

int FloorDivide(int numerator, int denominator) {
  const int quotient = numerator / denominator;
  return (numerator % denominator != 0 && numerator < 0) ? quotient - 1 : quotient;
}

// A binary fraction mantissa / 2^shift, the form of the kilobyte value while it is worked on.
struct Binary {
  Wide mantissa;
  int shift;
};

// Rounds `value` to kMantissaBits significant bits, a value exactly halfway going to the greater.
Binary RoundToMantissa(Binary value) {
  const int excess = BitLength(value.mantissa) - kMantissaBits;
  if (excess <= 0) return value;
  Wide mantissa = value.mantissa >> excess;
  if ((value.mantissa >> (excess - 1)) & 1) ++mantissa;
  int shift = value.shift - excess;
  if (BitLength(mantissa) > kMantissaBits) {
    mantissa >>= 1;
    --shift;
  }
  return {mantissa, shift};
}

// numerator / denominator rounded to kMantissaBits significant bits; requires numerator > 0 and
// a quotient above 2^-kMantissaBits, which holds for every value the kilobyte text divides.
Binary DivideToMantissa(Wide numerator, Wide denominator) {
  // A few bits more than the mantissa holds, so the rounding below sees the true remainder.
  int shift = kMantissaBits + 1 + BitLength(denominator) - BitLength(numerator);
  if (shift < 0) shift = 0;
  const Wide scaled = numerator << shift;
  Wide quotient = scaled / denominator;
  const bool inexact = scaled % denominator != 0;
  // Fold the inexact remainder into a sticky bit below the rounding position.
  quotient = (quotient << 1) | (inexact ? 1 : 0);
  return RoundToMantissa({quotient, shift + 1});
}

}  // namespace

NumberText DecimalText(int64_t n) {
  // Two digits a step from a table, from the last digit back, then moved to the front in one
  // fixed-size copy: a line number of the report is half as many divisions.
  static constexpr char kPairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  // The digits end in the middle of the buffer, so that one copy of a whole NumberText's size from
  // their start stays inside it.
  constexpr size_t kSize = sizeof(NumberText::bytes);
  char digits[2 * kSize];
  char* start = digits + kSize;
  uint64_t magnitude = n < 0 ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
  while (magnitude >= 100) {
    start -= 2;
    std::memcpy(start, kPairs + 2 * (magnitude % 100), 2);
    magnitude /= 100;
  }
  if (magnitude >= 10) {
    start -= 2;
    std::memcpy(start, kPairs + 2 * magnitude, 2);
  } else {
    *--start = static_cast<char>('0' + magnitude);
  }
  if (n < 0) *--start = '-';
  NumberText text;
  text.length = static_cast<size_t>(digits + kSize - start);
  std::memcpy(text.bytes, start, kSize);
  return text;
}

NumberText KilobyteText(int64_t size) {
  const uint64_t bytes = size < 0 ? 0 : static_cast<uint64_t>(size);
  uint64_t tenths = 0;
  if (bytes != 0) {
    // v = bytes / 1024 lies in [2^(e-1), 2^e); g is the decimal exponent that scales it to about 1.
    const int e = BitLength(bytes) - 10;
    int g = FloorDivide(77 * e + 5, 256);
    Binary w = g <= 0 ? Binary{bytes * PowerOfTen(-g), 10}
                      : DivideToMantissa(bytes, Wide{1024} * PowerOfTen(g));
    if (w.mantissa < (Wide{1} << w.shift)) {
      w = RoundToMantissa({w.mantissa * 10, w.shift});
      --g;
    }
    // The first 12 significant digits of w, cut without rounding, make T = digits * 10^(g-11);
    // T is then rounded to tenths, halves upward.
    const Wide digits = (w.mantissa * PowerOfTen(11)) >> w.shift;
    const int exponent = g - 10;
    if (exponent >= 0) {
      tenths = static_cast<uint64_t>(digits * PowerOfTen(exponent));
    } else {
      const Wide unit = PowerOfTen(-exponent);
      tenths = static_cast<uint64_t>((digits + unit / 2) / unit);
    }
  }

  const NumberText whole = DecimalText(static_cast<int64_t>(tenths / 10));
  const size_t length = whole.length + 2;
  NumberText text;
  while (text.length + length < kFieldWidth) text.bytes[text.length++] = ' ';
  for (size_t i = 0; i < whole.length; ++i) text.bytes[text.length++] = whole.bytes[i];
  text.bytes[text.length++] = '.';
  text.bytes[text.length++] = static_cast<char>('0' + tenths % 10);
  return text;
}

}  // namespace zavtok
