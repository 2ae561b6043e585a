#include "checker/number_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace zavtok {
namespace {

TEST(DecimalTextTest, IsThePlainDecimalForm) {
  struct Case {
    int64_t n;
    std::string expected;
  };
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
  struct Case {
    int64_t bytes;
    std::string expected;
  };
  const Case cases[] = {
      {0, "  0.0"},
      {1, "  0.0"},
      {51, "  0.0"},
      {52, "  0.1"},
      {256, "  0.3"},
      {768, "  0.8"},
      {1023, "  1.0"},
      {1280, "  1.3"},
      {10240, " 10.0"},
      {10496, " 10.2"},
      {12544, " 12.3"},
      {67328, " 65.8"},
      {68352, " 66.7"},
      {102400, "100.0"},
      {1023948, "999.9"},
      {1023949, "1000.0"},
      {1048576, "1024.0"},
      // Sizes past the signed 32-bit range are shown truly.
      {2147483647LL, "2097152.0"},
      {2147483648LL, "2097152.0"},
      {4294967296LL + 512, "4194304.5"},
      {107374182400LL, "104857600.0"},
      // Far past 2^40, where the twelve digits kept end at the tenths or above them.
      {10'239'999'999'996LL, "10000000000.0"},
      {102'400'000'000'000LL, "100000000000.0"},
      {-5, "  0.0"},
  };
  for (const Case& c : cases) EXPECT_EQ(KilobyteText(c.bytes).View(), c.expected) << c.bytes;
}

// Apart from the exact halves, whose direction the procedure decides, the text is the count in
// kilobytes rounded to the nearest tenth.
TEST(KilobyteTextTest, IsTheNearestTenthForEveryCountButTheExactHalves) {
  auto nearest = [](uint64_t bytes) {
    // tenths = round(bytes * 10 / 1024); the exact halves are skipped below.
    return (bytes * 10 + 512) / 1024;
  };
  auto check = [&](uint64_t bytes) {
    if ((bytes * 10) % 1024 == 512) return;
    const uint64_t tenths = nearest(bytes);
    std::string expected = std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
    if (expected.size() < 5) expected.insert(0, 5 - expected.size(), ' ');
    ASSERT_EQ(KilobyteText(static_cast<int64_t>(bytes)).View(), expected) << bytes;
  };
  for (uint64_t bytes = 0; bytes < 3'000'000; ++bytes) check(bytes);
  for (uint64_t bytes = 3'000'000; bytes < (uint64_t{1} << 40); bytes = bytes * 17 / 16 + 1) {
    check(bytes);
    check(bytes + 1);
  }
}

TEST(KilobyteTextTest, RoundsExactHalvesBelowTenKilobytesUpward) {
  for (uint64_t bytes = 256; bytes < 10240; bytes += 512) {
    const uint64_t tenths = (bytes * 10 + 512) / 1024;
    std::string expected = std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
    expected.insert(0, 5 - expected.size(), ' ');
    EXPECT_EQ(KilobyteText(static_cast<int64_t>(bytes)).View(), expected) << bytes;
  }
}

}  // namespace
}  // namespace zavtok
