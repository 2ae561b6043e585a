// The field scan by saturating subtraction against the bytewise rule: the same TABs and digits for
// every byte value at every position of the window, the bytes next to the digit ranges included.
#include <gtest/gtest.h>

#include <cstring>

#include "textio/byte_scan.h"

namespace zavtok {
namespace {

TEST(SaturatingFieldScanTest, FindsTabsAndUpperCaseDigitsOfEveryByteAtEveryPosition) {
  // The filler sits on each side of each range in turn, so that a bound off by one shows wherever
  // the byte under test stands.
  for (const unsigned char filler : {'x', '/', ':', '@', 'G', '\x08', '\x0A', '\x80', '\xFF'}) {
    for (unsigned byte = 0; byte < 256; ++byte) {
      for (size_t at = 0; at < kFieldWindow; ++at) {
        unsigned char bytes[kFieldWindow];
        std::memset(bytes, filler, sizeof bytes);
        bytes[at] = static_cast<unsigned char>(byte);
        const FieldBits fast = ScanField(bytes);
        const FieldBits plain = ScanFieldBytewise(bytes);
        ASSERT_EQ(fast.tab, plain.tab) << byte << " at " << at << " among " << int{filler};
        ASSERT_EQ(fast.upper_hex, plain.upper_hex)
            << byte << " at " << at << " among " << int{filler};
      }
    }
  }
}

}  // namespace
}  // namespace zavtok
