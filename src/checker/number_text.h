// Numbers turned into report text by ZAVTOK's own rules, with no locale and no allocation: the
// counts of the summary and the database size in kilobytes.
#ifndef ZAVTOK_CHECKER_NUMBER_TEXT_H_
#define ZAVTOK_CHECKER_NUMBER_TEXT_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zavtok {

// The text of one number, held in place.
struct NumberText {
  char bytes[24];
  size_t length = 0;

  std::string_view View() const { return {bytes, length}; }
};

// The plain decimal form of n: its digits without leading zeros, "-" in front when negative.
NumberText DecimalText(int64_t n);

// A byte count in kilobytes with one decimal, right-aligned in a field of 5 and never cut:
// 1,280 gives "  1.3", 1,048,576 gives "1024.0". Exact halves go up or down as the rounding of a
// 40-bit binary mantissa cut to 12 decimal digits takes them (10,496 gives " 10.2"). A negative
// count is taken as 0.
NumberText KilobyteText(int64_t size);

}  // namespace zavtok

#endif  // ZAVTOK_CHECKER_NUMBER_TEXT_H_
