// The byte scans of the hot path, done many bytes at a time: where the line ends, Ctrl-Z, LF and
// the bytes UTF-8 is made of stand in a window, and which bytes of an entry line's head are TABs or
// upper-case hexadecimal digits. Each answer is a bitmask, bit i for byte i. The one unit that
// holds processor-specific code; each scan has a portable counterpart of the same results.
#ifndef ZAVTOK_TEXTIO_BYTE_SCAN_H_
#define ZAVTOK_TEXTIO_BYTE_SCAN_H_

#include <cstddef>
#include <cstdint>
#include <span>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zavtok {

// The bytes that shape DOS text: CR ends a line, an LF right after it belongs to that line end,
// and Ctrl-Z ends the text.
inline constexpr unsigned char kCr = 13;
inline constexpr unsigned char kLf = 10;
inline constexpr unsigned char kCtrlZ = 26;

// The bytes a window scan looks at.
inline constexpr size_t kScanWindow = 64;
// The bytes a field scan looks at.
inline constexpr size_t kFieldWindow = 16;

// The bytes that can begin a UTF-8 sequence of two to four bytes (C2 to F4) and those that can
// continue one (80 to BF). Code page 437 text holds them too, but seldom one right after the other.
inline constexpr unsigned char kUtf8LeadLow = 0xC2;
inline constexpr unsigned char kUtf8LeadHigh = 0xF4;
inline constexpr unsigned char kUtf8ContinuationLow = 0x80;
inline constexpr unsigned char kUtf8ContinuationHigh = 0xBF;

inline constexpr bool IsUtf8Lead(unsigned char byte) {
  return byte >= kUtf8LeadLow && byte <= kUtf8LeadHigh;
}
inline constexpr bool IsUtf8Continuation(unsigned char byte) {
  return byte >= kUtf8ContinuationLow && byte <= kUtf8ContinuationHigh;
}

// Where the CR, LF and Ctrl-Z bytes of one window stand, and the bytes that can begin or continue
// a UTF-8 sequence.
struct WindowBits {
  uint64_t cr;
  uint64_t lf;
  uint64_t ctrl_z;
  uint64_t utf8_lead;
  uint64_t utf8_continuation;
};

// Where the TABs and the upper-case hexadecimal digits ("0" to "9", "A" to "F") of a field
// window stand.
struct FieldBits {
  uint32_t tab;
  uint32_t upper_hex;
};

// The rule, one byte after another: reads exactly kScanWindow bytes.
inline WindowBits ScanWindowBytewise(const unsigned char* window) {
  WindowBits bits = {0, 0, 0, 0, 0};
  for (size_t i = 0; i < kScanWindow; ++i) {
    bits.cr |= static_cast<uint64_t>(window[i] == kCr) << i;
    bits.lf |= static_cast<uint64_t>(window[i] == kLf) << i;
    bits.ctrl_z |= static_cast<uint64_t>(window[i] == kCtrlZ) << i;
    bits.utf8_lead |= static_cast<uint64_t>(IsUtf8Lead(window[i])) << i;
    bits.utf8_continuation |= static_cast<uint64_t>(IsUtf8Continuation(window[i])) << i;
  }
  return bits;
}

// The rule, one byte after another: reads exactly kFieldWindow bytes.
inline FieldBits ScanFieldBytewise(const unsigned char* bytes) {
  FieldBits bits = {0, 0};
  for (size_t i = 0; i < kFieldWindow; ++i) {
    const unsigned char byte = bytes[i];
    const bool digit = (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'F');
    bits.tab |= static_cast<uint32_t>(byte == '\t') << i;
    bits.upper_hex |= static_cast<uint32_t>(digit) << i;
  }
  return bits;
}

// The rule, one byte after another: bit i set where bytes[i] of 16 is outside printable ASCII
// (32 to 126) or is `special` or `other_special`, the bytes a form made for tools must escape.
inline uint32_t EscapeBitsBytewise(const unsigned char* bytes, char special, char other_special) {
  uint32_t bits = 0;
  for (size_t i = 0; i < 16; ++i) {
    const unsigned char byte = bytes[i];
    const bool escaped = byte < 32 || byte > 126 || byte == static_cast<unsigned char>(special) ||
                         byte == static_cast<unsigned char>(other_special);
    bits |= static_cast<uint32_t>(escaped) << i;
  }
  return bits;
}

#if defined(__SSE2__)
namespace byte_scan_detail {

// The bits of the 16 bytes equal to `value`: one compare and one gather.
inline uint32_t Equal16(__m128i bytes, char value) {
  return static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(value))));
}

// Bytes within [low, low + span] as a mask: moved so that `low` lands on -128, one signed compare.
inline __m128i Within(__m128i bytes, char low, char span) {
  const __m128i moved = _mm_add_epi8(bytes, _mm_set1_epi8(static_cast<char>(-128 - low)));
  return _mm_cmplt_epi8(moved, _mm_set1_epi8(static_cast<char>(-128 + span + 1)));
}

}  // namespace byte_scan_detail

// Four loads of 16 bytes, three compares and two ranges each.
inline WindowBits ScanWindow(const unsigned char* window) {
  using byte_scan_detail::Equal16;
  using byte_scan_detail::Within;
  WindowBits bits = {0, 0, 0, 0, 0};
  for (size_t offset = 0; offset < kScanWindow; offset += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(window + offset));
    bits.cr |= static_cast<uint64_t>(Equal16(bytes, kCr)) << offset;
    bits.lf |= static_cast<uint64_t>(Equal16(bytes, kLf)) << offset;
    bits.ctrl_z |= static_cast<uint64_t>(Equal16(bytes, kCtrlZ)) << offset;
    const auto lead = Within(bytes, static_cast<char>(kUtf8LeadLow),
                             static_cast<char>(kUtf8LeadHigh - kUtf8LeadLow));
    const auto continuation =
        Within(bytes, static_cast<char>(kUtf8ContinuationLow),
               static_cast<char>(kUtf8ContinuationHigh - kUtf8ContinuationLow));
    bits.utf8_lead |= static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(lead)))
                      << offset;
    bits.utf8_continuation |=
        static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(continuation))) << offset;
  }
  return bits;
}

// One load and four compares for the 16 bytes a form made for tools escapes or copies as a run.
inline uint32_t EscapeBits(const unsigned char* bytes, char special, char other_special) {
  using byte_scan_detail::Equal16;
  const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
  const auto printable =
      static_cast<uint32_t>(_mm_movemask_epi8(byte_scan_detail::Within(chunk, ' ', 126 - ' ')));
  return (~printable & 0xFFFF) | Equal16(chunk, special) | Equal16(chunk, other_special);
}

// One load for the whole head of an entry line, whatever its kind. A byte is a digit where its
// unsigned distance above "0" is at most 9 or above "A" at most 5, that is where a saturating
// subtraction of the bound from the distance leaves 0: the two remainders meet in one minimum and
// one compare with 0, fewer steps than two ranges as compare masks and an OR.
inline FieldBits ScanField(const unsigned char* bytes) {
  const __m128i head = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
  const __m128i past_digits =
      _mm_subs_epu8(_mm_sub_epi8(head, _mm_set1_epi8('0')), _mm_set1_epi8(9));
  const __m128i past_letters =
      _mm_subs_epu8(_mm_sub_epi8(head, _mm_set1_epi8('A')), _mm_set1_epi8(5));
  const __m128i digits =
      _mm_cmpeq_epi8(_mm_min_epu8(past_digits, past_letters), _mm_setzero_si128());
  return {byte_scan_detail::Equal16(head, '\t'), static_cast<uint32_t>(_mm_movemask_epi8(digits))};
}
#else
inline WindowBits ScanWindow(const unsigned char* window) {
  return ScanWindowBytewise(window);
}
inline FieldBits ScanField(const unsigned char* bytes) {
  return ScanFieldBytewise(bytes);
}
inline uint32_t EscapeBits(const unsigned char* bytes, char special, char other_special) {
  return EscapeBitsBytewise(bytes, special, other_special);
}
#endif

// What a scan of whole windows noticed besides the CR bits.
struct WindowsSeen {
  // Whether any Ctrl-Z stood in them.
  bool ctrl_z = false;
  // Whether an LF stood where the byte before it was no CR; the byte before the first window
  // counts as none.
  bool stray_lf = false;
  // Whether a CR stood where the byte after it was no LF; the last byte's CR does not count, as
  // the byte after it is not in the windows.
  bool lone_cr = false;
  // Whether a byte that can begin a UTF-8 sequence stood right before one that can continue it:
  // where the text may hold UTF-8.
  bool utf8_pair = false;
};

// A scan of `count` windows of kScanWindow bytes from `data`, storing each window's CR bits in
// cr_bits[0, count).
using WindowsScan = WindowsSeen (*)(const unsigned char* data, size_t count, uint64_t* cr_bits);

// The entries a list of line ends may be written past its count, so that each word of bits is
// written out without a branch on how many bits it holds.
inline constexpr size_t kLineEndsSlack = 3;

// Writes, in order, the index of every set bit of bits[0, words) to `ends` (bit i of word w is
// index w * 64 + i) and answers how many there are: the line ends of a block, from its CR bits.
// `ends` must have room for that many and kLineEndsSlack more; what stands past the count is no
// line end.
using LineEndsList = size_t (*)(const uint64_t* bits, size_t words, uint32_t* ends);

// The rule: one set bit after another.
size_t ListLineEndsBitwise(const uint64_t* bits, size_t words, uint32_t* ends);

// The list of line ends of the run: through the list RunLineEndsList answers.
size_t ListLineEnds(const uint64_t* bits, size_t words, uint32_t* ends);

// The scan of the run: through the kernel RunWindowsScan answers.
WindowsSeen ScanWindows(const unsigned char* data, size_t count, uint64_t* cr_bits);

// The kernel for a processor that has AVX2 or not: the fastest one it can run.
WindowsScan ChooseWindowsScan(bool processor_has_avx2);

// The kernel ScanWindows takes, chosen once per process: the one the environment variable
// ZAVTOK_SCAN_KERNEL names where this processor runs it (ForcedWindowsScan), else
// ChooseWindowsScan's answer for this processor.
WindowsScan RunWindowsScan();

// The list of line ends ListLineEnds takes: that of the kernel RunWindowsScan answers.
LineEndsList RunLineEndsList();

// The kernel without AVX2: through ScanWindow, with SSE2 where the build has it.
WindowsSeen ScanWindowsWithoutAvx2(const unsigned char* data, size_t count, uint64_t* cr_bits);

// The rule, one window after another through ScanWindowBytewise.
WindowsSeen ScanWindowsBytewise(const unsigned char* data, size_t count, uint64_t* cr_bits);

// One window scan kernel by its name, so that the tests, the fuzzer and the benchmark can call
// each one and make the run take it.
struct ScanKernel {
  // Its name, as ZAVTOK_SCAN_KERNEL gives it: "bytewise", "sse2" or "avx2".
  const char* name;
  // The kernel; nullptr where the build has none of this kind.
  WindowsScan scan;
  // The list of line ends that goes with it: the rule for the kernels of a processor that may
  // lack POPCNT and BMI1, their instructions for the one of a processor with AVX2.
  LineEndsList list;
  // Why this processor does not run it ("this processor has no AVX2"), or nullptr where it does.
  const char* (*why_not_here)();

  bool RunsHere() const { return why_not_here() == nullptr; }
};

// Every window scan kernel, the rule first, then each faster one; those the build or the processor
// lack are listed too, so that what calls them by name can say why it passes them over.
std::span<const ScanKernel> ScanKernels();

// The kernel listed under `name`, or nullptr where none is.
const ScanKernel* FindScanKernel(const char* name);

// The kernel listed under `name` where this processor runs it; nullptr for no name, a name of no
// kernel, or one this processor does not run. A run takes its own kernel then: every kernel gives
// the same answers, so a stray or mistyped variable costs no more than the speed it meant to
// change, and what forces a kernel checks that it runs (the tests, the fuzz runs).
WindowsScan ForcedWindowsScan(const char* name);

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
// The build has an AVX2 kernel, whatever processor it runs on.
#define ZAVTOK_HAS_AVX2_SCAN 1

// The first window of the AVX2 kernel, or as many windows as asked, each on its own; a helper of
// ScanWindowsAvx2LookingBack, which also takes a block again with it where it met something to
// tell apart. Call only where ProcessorHasAvx2 answers true.
WindowsSeen ScanWindowsAvx2(const unsigned char* data, size_t count, uint64_t* cr_bits);

// Whether the processor (and the system, which saves its registers) runs AVX2 code.
bool ProcessorHasAvx2();

// Whether the processor has POPCNT and BMI1 (TZCNT, BLSR), which the AVX2 kernel's list of line
// ends takes: a processor without them does not run that kernel.
bool ProcessorHasBmi();

// The list of line ends of the AVX2 kernel: three unconditional stores a word of bits (TZCNT and
// BLSR), and the count advanced by POPCNT of the word; call it only where ProcessorHasBmi answers
// true.
size_t ListLineEndsBmi(const uint64_t* bits, size_t words, uint32_t* ends);

// The AVX2 kernel ScanWindows runs where the processor has AVX2, listed as "avx2"; call it only
// on such a processor.
WindowsSeen ScanWindowsAvx2LookingBack(const unsigned char* data, size_t count, uint64_t* cr_bits);
#endif

}  // namespace zavtok

#endif  // ZAVTOK_TEXTIO_BYTE_SCAN_H_
