// The byte scans of the hot path, done many bytes at a time: where the line ends, Ctrl-Z and LF
// bytes of a window stand, and which bytes of an entry line's head are TABs or upper-case
// hexadecimal digits. Each answer is a bitmask, bit i for byte i. The one unit that holds
// processor-specific code; each scan has a portable counterpart of the same results.
#ifndef ZAVTOK_TEXTIO_BYTE_SCAN_H_
#define ZAVTOK_TEXTIO_BYTE_SCAN_H_

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zavtok {

// The bytes a window scan looks at.
inline constexpr size_t kScanWindow = 64;
// The bytes a field scan looks at.
inline constexpr size_t kFieldWindow = 16;

// Where the CR, LF and Ctrl-Z bytes of one window stand.
struct WindowBits {
  uint64_t cr;
  uint64_t lf;
  uint64_t ctrl_z;
};

// Where the TABs and the upper-case hexadecimal digits ("0" to "9", "A" to "F") of a field
// window stand.
struct FieldBits {
  uint32_t tab;
  uint32_t upper_hex;
};

// The rule, one byte after another: reads exactly kScanWindow bytes.
inline WindowBits ScanWindowBytewise(const unsigned char* window) {
  WindowBits bits = {0, 0, 0};
  for (size_t i = 0; i < kScanWindow; ++i) {
    bits.cr |= static_cast<uint64_t>(window[i] == 13) << i;
    bits.lf |= static_cast<uint64_t>(window[i] == 10) << i;
    bits.ctrl_z |= static_cast<uint64_t>(window[i] == 26) << i;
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

#if defined(__SSE2__)
namespace byte_scan_detail {

// Compares 16 bytes with one value at once and gathers the answers into 16 bits (PCMPEQB and
// PMOVMSKB): two instructions where a byte loop takes sixteen compares.
inline uint32_t Equal16(__m128i bytes, char value) {
  return static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(value))));
}

// Bytes within [low, low + span] as a compare mask: the byte moved down so that `low` lands on
// -128 is then below -128 + span + 1 exactly inside the range, one add and one signed compare.
// SSE2 has no unsigned compare; this needs no sign flip of its own.
inline __m128i Within(__m128i bytes, char low, char span) {
  const __m128i moved = _mm_add_epi8(bytes, _mm_set1_epi8(static_cast<char>(-128 - low)));
  return _mm_cmplt_epi8(moved, _mm_set1_epi8(static_cast<char>(-128 + span + 1)));
}

}  // namespace byte_scan_detail

// Four loads of 16 bytes, three compares each: a window's line ends, Ctrl-Z and LF bytes in
// twelve compares instead of 192, so that a block is scanned once, as it arrives, and the lines
// are then found by walking set bits.
inline WindowBits ScanWindow(const unsigned char* window) {
  using byte_scan_detail::Equal16;
  WindowBits bits = {0, 0, 0};
  for (size_t offset = 0; offset < kScanWindow; offset += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(window + offset));
    bits.cr |= static_cast<uint64_t>(Equal16(bytes, 13)) << offset;
    bits.lf |= static_cast<uint64_t>(Equal16(bytes, 10)) << offset;
    bits.ctrl_z |= static_cast<uint64_t>(Equal16(bytes, 26)) << offset;
  }
  return bits;
}

// One load for the whole head of an entry line: its TAB positions and its ID digits are then
// checked by two mask compares, whatever the kind, with no loop and no branch per byte.
inline FieldBits ScanField(const unsigned char* bytes) {
  using byte_scan_detail::Within;
  const __m128i head = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
  const __m128i digits = _mm_or_si128(Within(head, '0', 9), Within(head, 'A', 5));
  return {byte_scan_detail::Equal16(head, '\t'), static_cast<uint32_t>(_mm_movemask_epi8(digits))};
}

// ScanField's answers with fewer steps: a byte is a digit where its unsigned distance above "0" is
// at most 9 or above "A" at most 5, that is where a saturating subtraction of the bound from the
// distance leaves 0. The two remainders meet in one minimum and one compare with 0, where two
// ranges as compare masks need a copy of each bound and an OR.
inline FieldBits ScanFieldBySaturation(const unsigned char* bytes) {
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
inline FieldBits ScanFieldBySaturation(const unsigned char* bytes) {
  return ScanFieldBytewise(bytes);
}
#endif

// What a scan of whole windows noticed besides the CR bits.
struct WindowsSeen {
  // Whether any Ctrl-Z stood in them.
  bool ctrl_z = false;
  // Whether an LF stood where the byte before it was no CR; the byte before the first window
  // counts as none.
  bool stray_lf = false;
};

// Scans `count` windows of kScanWindow bytes from `data`, storing each window's CR bits in
// cr_bits[0, count). With AVX2 where the processor has it, else SSE2 or the portable scan.
WindowsSeen ScanWindows(const unsigned char* data, size_t count, uint64_t* cr_bits);

// The same without AVX2: through ScanWindow, with SSE2 where the build has it.
WindowsSeen ScanWindowsWithoutAvx2(const unsigned char* data, size_t count, uint64_t* cr_bits);

// The same, one window after another through ScanWindowBytewise.
WindowsSeen ScanWindowsBytewise(const unsigned char* data, size_t count, uint64_t* cr_bits);

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
// The AVX2 kernel ScanWindows runs where the processor has AVX2, by name for its tests; call it
// only on such a processor.
WindowsSeen ScanWindowsAvx2LookingBack(const unsigned char* data, size_t count, uint64_t* cr_bits);
#endif

}  // namespace zavtok

#endif  // ZAVTOK_TEXTIO_BYTE_SCAN_H_
