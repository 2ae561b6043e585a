/*
 * Checks the two texts made from 64-bit counts: the plain decimal form and the kilobyte form with
 * one decimal, padded on the left to five characters. The kilobyte form is held against a fixed
 * table and against integer arithmetic done here, with exact halves left to the table and the last
 * test.
 */
#include "checker/number_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "checker/kilobyte_cases.h"

namespace zavtok {
namespace {

TEST(DecimalTextTest, IsThePlainDecimalForm) {
  struct Case {
    int64_t n;
    std::string expected;
  };
  // INT64_MIN is the hard one, as its magnitude does not fit in int64_t.
  const Case cases[] = {
      {0, "0"},
      {7, "7"},
      {10, "10"},
      {-1, "-1"},
      {32767, "32767"},
      {32768, "32768"},
      {-2147483648LL, "-2147483648"},
      {2147483647, "2147483647"},
      {2147483648LL, "2147483648"},
      {INT64_MAX, "9223372036854775807"},
      {INT64_MIN, "-9223372036854775808"},
  };
  for (const Case& c : cases) EXPECT_EQ(DecimalText(c.n).View(), c.expected) << c.n;
}

TEST(KilobyteTextTest, FollowsTheTableExactlyHalvesIncluded) {
  for (const KilobyteCase& c : kKilobyteCases) {
    EXPECT_EQ(KilobyteText(c.bytes).View(), c.expected) << c.bytes;
  }
}

// Apart from the exact halves, whose direction the 40-bit rounding decides, the text is the count
// in kilobytes rounded to the nearest tenth.
TEST(KilobyteTextTest, IsTheNearestTenthForEveryCountButTheExactHalves) {
  auto nearest = [](uint64_t bytes) {
    // tenths = round(bytes * 10 / 1024); the exact halves are skipped below.
    return (bytes * 10 + 512) / 1024;
  };
  auto check = [&](uint64_t bytes) {
    // 256 bytes give 2560, which leaves 512 modulo 1024: exactly 0.25.
    if ((bytes * 10) % 1024 == 512) return;
    const uint64_t tenths = nearest(bytes);
    std::string expected = std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
    // The guard keeps the unsigned subtraction from wrapping for texts wider than five characters.
    if (expected.size() < 5) expected.insert(0, 5 - expected.size(), ' ');
    ASSERT_EQ(KilobyteText(static_cast<int64_t>(bytes)).View(), expected) << bytes;
  };
  for (uint64_t bytes = 0; bytes < 3'000'000; ++bytes) check(bytes);
  // Growing by a sixteenth reaches 2^40 in about two hundred steps.
  for (uint64_t bytes = 3'000'000; bytes < (uint64_t{1} << 40); bytes = bytes * 17 / 16 + 1) {
    check(bytes);
    check(bytes + 1);
  }
}

TEST(KilobyteTextTest, RoundsExactHalvesBelowTenKilobytesUpward) {
  // Exact halves fall only on odd multiples of 256, so this step visits each one.
  for (uint64_t bytes = 256; bytes < 10240; bytes += 512) {
    const uint64_t tenths = (bytes * 10 + 512) / 1024;
    std::string expected = std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
    expected.insert(0, 5 - expected.size(), ' ');
    EXPECT_EQ(KilobyteText(static_cast<int64_t>(bytes)).View(), expected) << bytes;
  }
}

}  // namespace
}  // namespace zavtok
