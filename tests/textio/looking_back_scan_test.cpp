// Every window scan kernel where windows meet, against the bytewise scan and the text: the same CR
// bits and the same things noticed where a window's first byte meets the last one of the window
// before, in the first window (which has no byte before it), and, for the AVX2 kernel that finds
// stray LFs and lone CRs by a second load one byte back and looks again at windows with a byte
// from 128 on, in the rounds of four windows it takes together and in those left over before them.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "textio/byte_scan.h"
#include "textio/windows_scan_check.h"

namespace zavtok {
namespace {

class WindowEdgesTest : public ScanKernelTest {};

TEST_P(WindowEdgesTest, AgreesWithTheBytewiseScanAtEveryWindowEdge) {
  // A byte of interest at the edges of each half of each window, with or without a CR before it;
  // counts of windows from 1 to 10, so that a window is in a round or left over before the rounds.
  struct Mark {
    const char* name;
    std::string bytes;
  };
  const Mark marks[] = {
      {"an LF after a CR", "\r\n"},
      {"an LF after no CR", "x\n"},
      {"a Ctrl-Z", "x\x1A"},
      {"a Ctrl-Z after a CR", "\r\x1A"},
      {"a lone CR", "x\r"},
      {"a CR before a CR", "\r\r"},
      {"a UTF-8 pair", "\xC3\xA9"},
      {"a lead before no continuation", "\xC3x"},
      {"a continuation after no lead", "x\xA9"},
      {"a code page 437 pair", "\xC1\xBF"},
  };
  for (size_t count = 1; count <= 10; ++count) {
    for (size_t window = 0; window < count; ++window) {
      for (const size_t offset : {0, 1, 31, 32, 33, 63}) {
        for (const Mark& mark : marks) {
          // The mark's last byte lands at `offset` of `window`; its first, when it has room.
          std::string text(count * kScanWindow, 'x');
          const size_t at = window * kScanWindow + offset;
          text[at] = mark.bytes[1];
          if (at > 0) text[at - 1] = mark.bytes[0];
          ExpectScanOfText(GetParam().scan, text,
                           std::string(mark.name) + " at byte " + std::to_string(offset) +
                               " of window " + std::to_string(window) + " of " +
                               std::to_string(count));
        }
      }
    }
  }
}

TEST_P(WindowEdgesTest, AgreesWithTheBytewiseScanOnMixedText) {
  // No window at all, and text of every line end, CR LF pairs split across windows included.
  ExpectScanOfText(GetParam().scan, "", "no window");
  std::mt19937 random(11);
  const std::string alphabet = "ab\t\r\n\r\n\x1A\xC3\xA9\x81\xCD";
  for (const size_t count : {1, 2, 3, 4, 5, 9, 64}) {
    for (int round = 0; round < 40; ++round) {
      // Mostly clean text; a round in four may hold any of the bytes of interest alone.
      const bool faults = round % 4 == 0;
      std::string text;
      while (text.size() < count * kScanWindow) {
        text += faults ? alphabet[random() % alphabet.size()] : "ab\t"[random() % 3];
        if (random() % 8 == 0) text += "\r\n";
      }
      text.resize(count * kScanWindow);
      ExpectScanOfText(GetParam().scan, text,
                       std::to_string(count) + " windows, round " + std::to_string(round));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(ByName, WindowEdgesTest, testing::ValuesIn(ScanKernels()), KernelName);

}  // namespace
}  // namespace zavtok
