// The kilobyte text of the size line as a table of cases: a byte count and exactly the text it
// gives. Run against the checker's KilobyteText and against the fuzzer's reference checker.
#ifndef ZAVTOK_TESTS_CHECKER_KILOBYTE_CASES_H_
#define ZAVTOK_TESTS_CHECKER_KILOBYTE_CASES_H_

#include <cstdint>
#include <string_view>

namespace zavtok {

struct KilobyteCase {
  int64_t bytes;
  std::string_view expected;
};

inline constexpr KilobyteCase kKilobyteCases[] = {
    {0, "  0.0"},
    {1, "  0.0"},
    {51, "  0.0"},
    {52, "  0.1"},
    {256, "  0.3"},  // exact halves, upward below 10,240
    {768, "  0.8"},
    {1023, "  1.0"},
    {1280, "  1.3"},
    {10240, " 10.0"},
    {10496, " 10.2"},  // exact half 10.25, downward
    {12544, " 12.3"},  // exact half 12.25, upward
    {67328, " 65.8"},
    {68352, " 66.7"},
    {102400, "100.0"},
    {1023948, "999.9"},
    {1023949, "1000.0"},  // wider than the field, never cut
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

}  // namespace zavtok

#endif  // ZAVTOK_TESTS_CHECKER_KILOBYTE_CASES_H_
