// The byte scans against their portable counterparts: the same bits for every byte value at
// every position, and the same things noticed over windows of every kind of byte.
#include "textio/byte_scan.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace zavtok {
namespace {

TEST(ByteScanTest, FieldScanFindsTabsAndUpperCaseDigitsOfEveryByteAtEveryPosition) {
  for (unsigned byte = 0; byte < 256; ++byte) {
    for (size_t at = 0; at < kFieldWindow; ++at) {
      unsigned char bytes[kFieldWindow];
      std::memset(bytes, 'x', sizeof bytes);
      bytes[at] = static_cast<unsigned char>(byte);
      const FieldBits fast = ScanField(bytes);
      const FieldBits plain = ScanFieldBytewise(bytes);
      const bool digit = (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'F');
      ASSERT_EQ(fast.tab, plain.tab) << byte << " at " << at;
      ASSERT_EQ(fast.upper_hex, plain.upper_hex) << byte << " at " << at;
      ASSERT_EQ(plain.tab, byte == '\t' ? 1u << at : 0u) << byte << " at " << at;
      ASSERT_EQ(plain.upper_hex, digit ? 1u << at : 0u) << byte << " at " << at;
    }
  }
}

TEST(ByteScanTest, WindowScanFindsEveryByteOfInterestAtEveryPosition) {
  for (const unsigned char byte : {10, 13, 26, 0, 9, 12, 14, 25, 27, 141, 154, 255}) {
    for (size_t at = 0; at < kScanWindow; ++at) {
      unsigned char window[kScanWindow];
      std::memset(window, 'x', sizeof window);
      window[at] = byte;
      const WindowBits fast = ScanWindow(window);
      const WindowBits plain = ScanWindowBytewise(window);
      ASSERT_EQ(fast.cr, plain.cr);
      ASSERT_EQ(fast.lf, plain.lf);
      ASSERT_EQ(fast.ctrl_z, plain.ctrl_z);
      ASSERT_EQ(plain.cr | plain.lf | plain.ctrl_z,
                byte == 10 || byte == 13 || byte == 26 ? uint64_t{1} << at : 0)
          << int{byte} << " at " << at;
    }
  }
}

// Windows of text made of the bytes that matter, with and without the faults a scan notices.
TEST(ByteScanTest, EveryScanOfWindowsAgreesWithTheBytewiseOne) {
  struct Case {
    const char* name;
    std::string alphabet;
  };
  const Case cases[] = {
      {"CR LF line ends", "ab\t"},
      {"lone CRs", "ab\r"},
      {"Ctrl-Z bytes", "ab\x1A"},
      {"lone LFs", "ab\n"},
  };
  std::mt19937 random(7);
  for (const Case& c : cases) {
    for (size_t count : {0, 1, 2, 3, 7, 64}) {
      for (int round = 0; round < 20; ++round) {
        std::string text;
        while (text.size() < count * kScanWindow) {
          text += c.alphabet[random() % c.alphabet.size()];
          if (random() % 8 == 0) text += "\r\n";
        }
        text.resize(count * kScanWindow);
        const auto* data = reinterpret_cast<const unsigned char*>(text.data());
        std::vector<uint64_t> plain(count + 1), without(count + 1), dispatched(count + 1);
        const WindowsSeen p = ScanWindowsBytewise(data, count, plain.data());
        const WindowsSeen w = ScanWindowsWithoutAvx2(data, count, without.data());
        const WindowsSeen d = ScanWindows(data, count, dispatched.data());
        EXPECT_EQ(without, plain) << c.name;
        EXPECT_EQ(dispatched, plain) << c.name;
        EXPECT_EQ(w.ctrl_z, p.ctrl_z) << c.name;
        EXPECT_EQ(d.ctrl_z, p.ctrl_z) << c.name;
        EXPECT_EQ(w.stray_lf, p.stray_lf) << c.name;
        EXPECT_EQ(d.stray_lf, p.stray_lf) << c.name;
        const bool has_ctrl_z = text.find('\x1A') != std::string::npos;
        bool has_stray = false;
        for (size_t i = 0; i < text.size(); ++i) {
          has_stray = has_stray || (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'));
        }
        EXPECT_EQ(p.ctrl_z, has_ctrl_z) << c.name;
        EXPECT_EQ(p.stray_lf, has_stray) << c.name;
      }
    }
  }
}

}  // namespace
}  // namespace zavtok
