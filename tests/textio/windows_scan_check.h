// The check every window scan kernel is held to: on a text of whole windows, the CR bits and what
// it noticed (Ctrl-Z, stray LF, lone CR, UTF-8 pair) are those of the bytewise scan, and those the
// text holds, read off it byte by byte.
#ifndef ZAVTOK_TESTS_TEXTIO_WINDOWS_SCAN_CHECK_H_
#define ZAVTOK_TESTS_TEXTIO_WINDOWS_SCAN_CHECK_H_

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "textio/byte_scan.h"

namespace zavtok {

// A kernel as a test names it in its messages.
inline void PrintTo(const ScanKernel& kernel, std::ostream* out) {
  *out << kernel.name;
}

// A test run once with each kernel of ScanKernels(), named by it ("/avx2"); a kernel this build
// or processor does not run is skipped, saying why.
class ScanKernelTest : public testing::TestWithParam<ScanKernel> {
 protected:
  void SetUp() override {
    if (const char* why = GetParam().why_not_here()) {
      GTEST_SKIP() << "the " << GetParam().name << " kernel is not run here: " << why;
    }
  }
};

inline std::string KernelName(const testing::TestParamInfo<ScanKernel>& info) {
  return info.param.name;
}

// Scans `text` (whole windows) with `scan` from a buffer of exactly its size, so that a read
// before the first window or after the last is a fault the sanitizers see.
inline void ExpectScanOfText(WindowsScan scan, const std::string& text, const std::string& label) {
  const size_t count = text.size() / kScanWindow;
  ASSERT_EQ(text.size(), count * kScanWindow) << label;
  const std::vector<unsigned char> data(text.begin(), text.end());
  std::vector<uint64_t> plain(count + 1, 0), bits(count + 1, 0), held(count + 1, 0);
  const WindowsSeen p = ScanWindowsBytewise(data.data(), count, plain.data());
  const WindowsSeen s = scan(data.data(), count, bits.data());
  EXPECT_EQ(bits, plain) << label;
  EXPECT_EQ(s.ctrl_z, p.ctrl_z) << label;
  EXPECT_EQ(s.stray_lf, p.stray_lf) << label;
  EXPECT_EQ(s.lone_cr, p.lone_cr) << label;
  EXPECT_EQ(s.utf8_pair, p.utf8_pair) << label;
  bool ctrl_z = false;
  bool stray_lf = false;
  bool lone_cr = false;
  bool utf8_pair = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte == '\r') held[i / kScanWindow] |= uint64_t{1} << (i % kScanWindow);
    ctrl_z = ctrl_z || byte == 0x1A;
    stray_lf = stray_lf || (byte == '\n' && (i == 0 || text[i - 1] != '\r'));
    // The last byte's CR has no byte after it in the text.
    lone_cr = lone_cr || (byte == '\r' && i + 1 < text.size() && text[i + 1] != '\n');
    const auto before = i > 0 ? static_cast<unsigned char>(text[i - 1]) : 0;
    utf8_pair = utf8_pair || (before >= 0xC2 && before <= 0xF4 && byte >= 0x80 && byte <= 0xBF);
  }
  EXPECT_EQ(plain, held) << label;
  EXPECT_EQ(p.ctrl_z, ctrl_z) << label;
  EXPECT_EQ(p.stray_lf, stray_lf) << label;
  EXPECT_EQ(p.lone_cr, lone_cr) << label;
  EXPECT_EQ(p.utf8_pair, utf8_pair) << label;
}

}  // namespace zavtok

#endif  // ZAVTOK_TESTS_TEXTIO_WINDOWS_SCAN_CHECK_H_
