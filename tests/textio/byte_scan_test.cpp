// The byte scans against their portable counterparts: the same bits for every byte value at
// every position, and the same things noticed over windows of every kind of byte.
#include "textio/byte_scan.h"

#include <gtest/gtest.h>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "textio/windows_scan_check.h"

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

// The kernels by name: the rule first, each name found, and the kernel the run dispatches to on
// each kind of processor the one listed under its name, so that the tests of "avx2" and "sse2"
// below hold what the run takes.
TEST(ByteScanTest, KernelsAreListedByTheirNames) {
  std::vector<std::string> names;
  for (const ScanKernel& kernel : ScanKernels()) {
    names.push_back(kernel.name);
    EXPECT_EQ(FindScanKernel(kernel.name), &kernel);
    if (kernel.scan == nullptr) {
      EXPECT_FALSE(kernel.RunsHere()) << kernel.name;
    }
  }
  EXPECT_EQ(names, (std::vector<std::string>{"bytewise", "sse2", "avx2"}));
  EXPECT_EQ(FindScanKernel("bytewise")->scan, &ScanWindowsBytewise);
  EXPECT_EQ(FindScanKernel("bytewise")->list, &ListLineEndsBitwise);
  EXPECT_EQ(FindScanKernel("sse2")->list, &ListLineEndsBitwise);
#if defined(__SSE2__)
  EXPECT_EQ(FindScanKernel("sse2")->scan, ChooseWindowsScan(false));
#endif
#if defined(ZAVTOK_HAS_AVX2_SCAN)
  EXPECT_EQ(FindScanKernel("avx2")->scan, ChooseWindowsScan(true));
  EXPECT_EQ(FindScanKernel("avx2")->list, &ListLineEndsBmi);
  EXPECT_EQ(FindScanKernel("avx2")->RunsHere(), ProcessorHasAvx2() && ProcessorHasBmi());
#endif
}

#if defined(ZAVTOK_HAS_AVX2_SCAN)
// What the processor has, read off its CPUID leaves 1 and 7 (and, for AVX2, whether the system
// saves the AVX registers, XGETBV): the bits of Intel's and AMD's manuals, not the C library's
// account of them.
struct CpuidFeatures {
  bool avx2 = false;
  bool popcnt = false;
  bool bmi1 = false;
};

CpuidFeatures ReadCpuid() {
  CpuidFeatures features;
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) return features;
  features.popcnt = (ecx >> 23 & 1) != 0;
  // XGETBV only where OSXSAVE says the system has turned it on.
  bool os_saves_avx = false;
  if ((ecx >> 27 & 1) != 0 && (ecx >> 28 & 1) != 0) {
    unsigned low = 0, high = 0;
    __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    os_saves_avx = (low & 6) == 6;
  }
  if (__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) == 0) return features;
  features.bmi1 = (ebx >> 3 & 1) != 0;
  features.avx2 = os_saves_avx && (ebx >> 5 & 1) != 0;
  return features;
}
#endif

// The processor's own answers agree with its CPUID bits, so that a processor with AVX2, POPCNT
// and BMI1 takes the AVX2 kernel and its list of line ends.
TEST(ByteScanTest, ProcessorFeaturesAreThoseOfItsCpuidBits) {
#if defined(ZAVTOK_HAS_AVX2_SCAN)
  const CpuidFeatures has = ReadCpuid();
  EXPECT_EQ(ProcessorHasAvx2(), has.avx2);
  EXPECT_EQ(ProcessorHasBmi(), has.popcnt && has.bmi1);
  EXPECT_EQ(FindScanKernel("avx2")->RunsHere(), has.avx2 && has.popcnt && has.bmi1);
#else
  GTEST_SKIP() << "this build has no AVX2 kernel";
#endif
}

// The kernel follows what the processor answers: AVX2 code only where it runs.
TEST(ByteScanTest, KernelChosenFollowsTheProcessor) {
  EXPECT_EQ(ChooseWindowsScan(false), &ScanWindowsWithoutAvx2);
#if defined(ZAVTOK_HAS_AVX2_SCAN)
  EXPECT_EQ(ChooseWindowsScan(true), &ScanWindowsAvx2LookingBack);
#else
  EXPECT_EQ(ChooseWindowsScan(true), &ScanWindowsWithoutAvx2);
#endif
}

// A name forces its kernel only where this processor runs it; any other value forces nothing.
TEST(ByteScanTest, OnlyTheNameOfAKernelThisProcessorRunsForcesIt) {
  struct Row {
    const char* value;
    const char* kernel;  // the kernel forced, or nullptr for none
  };
  const Row rows[] = {
      {nullptr, nullptr}, {"", nullptr},       {"bytewise", "bytewise"}, {"sse2", "sse2"},
      {"avx2", "avx2"},   {"AVX2", nullptr},   {"avx2 ", nullptr},       {" sse2", nullptr},
      {"avx", nullptr},   {"avx512", nullptr}, {"bytewise,", nullptr},   {"none", nullptr},
  };
  for (const Row& row : rows) {
    const char* shown = row.value == nullptr ? "(unset)" : row.value;
    const ScanKernel* kernel = FindScanKernel(row.kernel);
    EXPECT_EQ(FindScanKernel(row.value), kernel) << shown;
    const WindowsScan expected = kernel != nullptr && kernel->RunsHere() ? kernel->scan : nullptr;
    EXPECT_EQ(ForcedWindowsScan(row.value), expected) << shown;
  }
}

// Which kernel the run takes, checked in the process that runs: the one ZAVTOK_SCAN_KERNEL names,
// or the processor's own where it names none. A value that names no kernel, or one this
// processor does not run, fails here, so that a suite run to hold a kernel never passes on
// another one.
TEST(ByteScanTest, TheRunTakesTheKernelTheEnvironmentForces) {
  const char* forced = std::getenv("ZAVTOK_SCAN_KERNEL");
  const ScanKernel* running = nullptr;
  for (const ScanKernel& kernel : ScanKernels()) {
    if (kernel.scan == RunWindowsScan()) running = &kernel;
  }
  ASSERT_NE(running, nullptr) << "the run's kernel is not in the list";
  std::printf("the run scans with the %s kernel\n", running->name);
  EXPECT_EQ(RunLineEndsList(), running->list) << "the list of line ends is not its kernel's";
  if (forced == nullptr || *forced == '\0') {
#if defined(ZAVTOK_HAS_AVX2_SCAN)
    EXPECT_EQ(RunWindowsScan(), ChooseWindowsScan(ProcessorHasAvx2() && ProcessorHasBmi()));
#else
    EXPECT_EQ(RunWindowsScan(), ChooseWindowsScan(false));
#endif
    return;
  }
  const ScanKernel* kernel = FindScanKernel(forced);
  ASSERT_NE(kernel, nullptr) << "ZAVTOK_SCAN_KERNEL=" << forced
                             << " names no kernel; the run takes " << running->name;
  ASSERT_TRUE(kernel->RunsHere()) << "ZAVTOK_SCAN_KERNEL=" << forced << ": "
                                  << kernel->why_not_here() << "; the run takes " << running->name;
  EXPECT_STREQ(running->name, kernel->name);
  EXPECT_EQ(RunWindowsScan(), kernel->scan);
  EXPECT_EQ(RunLineEndsList(), kernel->list);
}

TEST(ByteScanTest, WindowScanFindsEveryByteOfInterestAtEveryPosition) {
  for (unsigned byte = 0; byte < 256; ++byte) {
    for (size_t at = 0; at < kScanWindow; ++at) {
      unsigned char window[kScanWindow];
      std::memset(window, 'x', sizeof window);
      window[at] = static_cast<unsigned char>(byte);
      const WindowBits fast = ScanWindow(window);
      const WindowBits plain = ScanWindowBytewise(window);
      ASSERT_EQ(fast.cr, plain.cr);
      ASSERT_EQ(fast.lf, plain.lf);
      ASSERT_EQ(fast.ctrl_z, plain.ctrl_z);
      ASSERT_EQ(fast.utf8_lead, plain.utf8_lead) << byte << " at " << at;
      ASSERT_EQ(fast.utf8_continuation, plain.utf8_continuation) << byte << " at " << at;
      const uint64_t bit = uint64_t{1} << at;
      ASSERT_EQ(plain.cr | plain.lf | plain.ctrl_z,
                byte == 10 || byte == 13 || byte == 26 ? bit : 0)
          << byte << " at " << at;
      ASSERT_EQ(plain.utf8_lead, byte >= 0xC2 && byte <= 0xF4 ? bit : 0) << byte << " at " << at;
      ASSERT_EQ(plain.utf8_continuation, byte >= 0x80 && byte <= 0xBF ? bit : 0)
          << byte << " at " << at;
    }
  }
}

// A scan of windows against the bytewise one and the text itself: every byte of interest at every
// position of two windows, then windows of text made of the bytes that matter, with and without
// the faults a scan notices.
void ExpectAgreesWithTheBytewiseScan(WindowsScan scan) {
  for (const char byte : {10, 13, 26, 0, 9, 12, 14, 25, 27, -115, -102, -1}) {
    for (size_t at = 0; at < 2 * kScanWindow; ++at) {
      std::string windows(2 * kScanWindow, 'x');
      windows[at] = byte;
      ExpectScanOfText(
          scan, windows,
          std::to_string(static_cast<unsigned char>(byte)) + " at " + std::to_string(at));
      if (testing::Test::HasFailure()) return;
    }
  }
  // Two bytes side by side, from the edges of the lead and continuation ranges and the line ends,
  // at every position of two windows.
  const unsigned char edges[] = {'x',  10,   13,   26,   0x7F, 0x80, 0x81, 0xBF,
                                 0xC0, 0xC1, 0xC2, 0xDF, 0xE0, 0xF4, 0xF5, 0xFF};
  for (const unsigned char first : edges) {
    for (const unsigned char second : edges) {
      for (size_t at = 1; at < 2 * kScanWindow; ++at) {
        std::string windows(2 * kScanWindow, 'x');
        windows[at - 1] = static_cast<char>(first);
        windows[at] = static_cast<char>(second);
        ExpectScanOfText(
            scan, windows,
            std::to_string(first) + " " + std::to_string(second) + " at " + std::to_string(at));
        if (testing::Test::HasFailure()) return;
      }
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
      {"UTF-8", "ab\xC3\xA9\xE2\x94\x80"},
      {"code page 437 accents and box drawing", "ab\x81\x82\xC9\xCD\xBA"},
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
        ExpectScanOfText(scan, text,
                         std::string(c.name) + ", " + std::to_string(count) + " windows");
      }
    }
  }
}

// Every kernel by its name: "ByName/WindowsScanTest.AgreesWithTheBytewiseScan/avx2" is the kernel
// the run takes on a processor with AVX2.
class WindowsScanTest : public ScanKernelTest {};

TEST_P(WindowsScanTest, AgreesWithTheBytewiseScan) {
  ExpectAgreesWithTheBytewiseScan(GetParam().scan);
}

INSTANTIATE_TEST_SUITE_P(ByName, WindowsScanTest, testing::ValuesIn(ScanKernels()), KernelName);

// The AVX2 kernel's helper for its first window, which scans any number of windows on its own.
TEST(ByteScanTest, Avx2FirstWindowHelperAgreesWithTheBytewiseScan) {
#if defined(ZAVTOK_HAS_AVX2_SCAN)
  if (!ProcessorHasAvx2()) GTEST_SKIP() << "this processor has no AVX2";
  ExpectAgreesWithTheBytewiseScan(ScanWindowsAvx2);
#else
  GTEST_SKIP() << "this build has no AVX2 kernel";
#endif
}

TEST(ByteScanTest, ScanOfTheRunAgreesWithTheBytewiseScan) {
  ExpectAgreesWithTheBytewiseScan(ScanWindows);
}

// A list of line ends gives the index of every set bit, in order, over words of every count of
// bits (the counts around the stores a word takes without a branch above all), and writes
// nothing past its slack: the rule against the bits, each other list against the rule.
void ExpectListsEveryLineEnd(LineEndsList list) {
  std::vector<std::vector<uint64_t>> cases = {
      {},
      {0},
      {1},
      {uint64_t{1} << 63},
      {~uint64_t{0}},
      {0x8000000000000001u, 0, 0x10},
      {0x5555555555555555u, 0xAAAAAAAAAAAAAAAAu},
  };
  // The lowest k bits, and k bits spread over the word, for every k.
  for (unsigned k = 1; k < 64; ++k) {
    cases.push_back({(uint64_t{1} << k) - 1, ~uint64_t{0} << k});
    uint64_t spread = 0;
    for (unsigned i = 0; i < k; ++i) spread |= uint64_t{1} << (i * 64 / k);
    cases.push_back({spread, 0, spread >> 1});
  }
  std::mt19937_64 random(31);
  for (const int density : {1, 4, 8, 16, 32}) {
    std::vector<uint64_t> words(100);
    for (uint64_t& word : words) {
      for (unsigned i = 0; i < 64; ++i) {
        if (random() % 64 < static_cast<uint64_t>(density)) word |= uint64_t{1} << i;
      }
    }
    cases.push_back(words);
  }
  constexpr uint32_t kUntouched = 0xDEADBEEF;
  for (const std::vector<uint64_t>& words : cases) {
    std::vector<uint32_t> expected;
    for (size_t i = 0; i < words.size() * 64; ++i) {
      if ((words[i / 64] >> (i % 64) & 1) != 0) expected.push_back(static_cast<uint32_t>(i));
    }
    std::vector<uint32_t> ends(expected.size() + kLineEndsSlack + 8, kUntouched);
    const size_t count = list(words.data(), words.size(), ends.data());
    const std::string label =
        std::to_string(words.size()) + " words, " + std::to_string(expected.size()) + " bits";
    ASSERT_EQ(count, expected.size()) << label;
    EXPECT_EQ(std::vector<uint32_t>(ends.begin(), ends.begin() + static_cast<ptrdiff_t>(count)),
              expected)
        << label;
    for (size_t i = expected.size() + kLineEndsSlack; i < ends.size(); ++i) {
      EXPECT_EQ(ends[i], kUntouched) << label << ": entry " << i << " written";
    }
  }
}

class LineEndsListTest : public ScanKernelTest {};

TEST_P(LineEndsListTest, ListsEveryLineEndAndNothingPastItsSlack) {
  ExpectListsEveryLineEnd(GetParam().list);
}

INSTANTIATE_TEST_SUITE_P(ByName, LineEndsListTest, testing::ValuesIn(ScanKernels()), KernelName);

TEST(ByteScanTest, ListOfTheRunListsEveryLineEnd) {
  ExpectListsEveryLineEnd(ListLineEnds);
}

}  // namespace
}  // namespace zavtok
