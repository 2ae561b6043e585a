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

// A field scan looks at its sixteen bytes and no further: what stands at byte 16 is not its own.
TEST(ByteScanTest, FieldScanStopsAtItsSixteenthByte) {
  struct Row {
    std::string bytes;  // 32 bytes
    uint32_t tab;
    uint32_t upper_hex;
  };
  const std::string head = "V\t0001\tvendor xy";
  const Row rows[] = {
      {head + "\t" + std::string(15, 'x'), 0x42, 0x3C},
      {head + "A" + std::string(15, 'x'), 0x42, 0x3C},
      {std::string(16, 'x') + "\t0" + std::string(14, 'x'), 0, 0},
      {std::string(15, 'x') + "\t0\t" + std::string(14, 'x'), 1u << 15, 0},
  };
  for (const Row& row : rows) {
    ASSERT_EQ(row.bytes.size(), 32u);
    const auto* bytes = reinterpret_cast<const unsigned char*>(row.bytes.data());
    const FieldBits plain = ScanFieldBytewise(bytes);
    const FieldBits fast = ScanField(bytes);
    EXPECT_EQ(plain.tab, row.tab) << row.bytes;
    EXPECT_EQ(plain.upper_hex, row.upper_hex) << row.bytes;
    EXPECT_EQ(fast.tab, row.tab) << row.bytes;
    EXPECT_EQ(fast.upper_hex, row.upper_hex) << row.bytes;
  }
}

// The kernel follows what the processor answers: AVX2 code only where it runs, and the run takes
// the kernel chosen for this processor.
// The escape scan finds what the tool forms escape, for every byte value at every position and
// both forms' specials, as the bytewise rule does; and the rule itself on its edges.
TEST(ByteScanTest, EscapeScanFindsEveryByteToEscapeAtEveryPosition) {
  const char specials[][2] = {{'\\', '\\'}, {'"', '\\'}};
  for (const auto& special : specials) {
    for (int value = 0; value < 256; ++value) {
      for (size_t at = 0; at < 16; ++at) {
        unsigned char bytes[16];
        for (size_t i = 0; i < 16; ++i) bytes[i] = static_cast<unsigned char>('a' + i);
        bytes[at] = static_cast<unsigned char>(value);
        const uint32_t expected = EscapeBitsBytewise(bytes, special[0], special[1]);
        EXPECT_EQ(EscapeBits(bytes, special[0], special[1]), expected)
            << "byte " << value << " at " << at;
        const bool escaped =
            value < 32 || value > 126 || value == special[0] || value == special[1];
        EXPECT_EQ(expected, escaped ? 1u << at : 0u) << "byte " << value << " at " << at;
      }
    }
  }
}

TEST(ByteScanTest, KernelChosenFollowsTheProcessor) {
  EXPECT_EQ(ChooseWindowsScan(false), &ScanWindowsWithoutAvx2);
#if defined(ZAVTOK_HAS_AVX2_SCAN)
  EXPECT_EQ(ChooseWindowsScan(true), &ScanWindowsAvx2LookingBack);
  EXPECT_EQ(RunWindowsScan(), ChooseWindowsScan(ProcessorHasAvx2()));
#else
  EXPECT_EQ(ChooseWindowsScan(true), &ScanWindowsWithoutAvx2);
  EXPECT_EQ(RunWindowsScan(), &ScanWindowsWithoutAvx2);
#endif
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

// A scan of windows against the bytewise one, and the bytewise one against the text itself: every
// byte of interest at every position of two windows, then windows of text made of the bytes that
// matter, with and without the faults a scan notices.
void ExpectAgreesWithTheBytewiseScan(WindowsScan scan) {
  for (const unsigned char byte : {10, 13, 26, 0, 9, 12, 14, 25, 27, 141, 154, 255}) {
    for (size_t at = 0; at < 2 * kScanWindow; ++at) {
      unsigned char windows[2 * kScanWindow];
      std::memset(windows, 'x', sizeof windows);
      windows[at] = byte;
      uint64_t plain[2] = {}, bits[2] = {};
      const WindowsSeen p = ScanWindowsBytewise(windows, 2, plain);
      const WindowsSeen s = scan(windows, 2, bits);
      ASSERT_EQ(bits[0], plain[0]) << int{byte} << " at " << at;
      ASSERT_EQ(bits[1], plain[1]) << int{byte} << " at " << at;
      ASSERT_EQ(s.ctrl_z, p.ctrl_z) << int{byte} << " at " << at;
      ASSERT_EQ(s.stray_lf, p.stray_lf) << int{byte} << " at " << at;
      ASSERT_EQ(p.ctrl_z, byte == 26);
      ASSERT_EQ(p.stray_lf, byte == 10);
    }
  }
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
        std::vector<uint64_t> plain(count + 1), bits(count + 1);
        const WindowsSeen p = ScanWindowsBytewise(data, count, plain.data());
        const WindowsSeen s = scan(data, count, bits.data());
        EXPECT_EQ(bits, plain) << c.name;
        EXPECT_EQ(s.ctrl_z, p.ctrl_z) << c.name;
        EXPECT_EQ(s.stray_lf, p.stray_lf) << c.name;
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

TEST(ByteScanTest, Avx2KernelAgreesWithTheBytewiseScan) {
#if defined(ZAVTOK_HAS_AVX2_SCAN)
  if (!ProcessorHasAvx2()) GTEST_SKIP() << "this processor has no AVX2";
  ExpectAgreesWithTheBytewiseScan(ScanWindowsAvx2);
#else
  GTEST_SKIP() << "this build has no AVX2 kernel";
#endif
}

// With SSE2 where the build has it; else the portable scan, held to the bytewise one all the same.
TEST(ByteScanTest, KernelWithoutAvx2AgreesWithTheBytewiseScan) {
  ExpectAgreesWithTheBytewiseScan(ScanWindowsWithoutAvx2);
}

TEST(ByteScanTest, ScanOfTheRunAgreesWithTheBytewiseScan) {
  ExpectAgreesWithTheBytewiseScan(ScanWindows);
}

}  // namespace
}  // namespace zavtok
