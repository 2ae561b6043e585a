#include "textio/byte_scan.h"

#include <cstdlib>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace zavtok {

namespace {

// One window's bits folded into what the whole scan noticed: an LF is stray unless the bit before
// it in the CR bits is set, a CR lone unless the bit after it in the LF bits is, and a UTF-8 pair
// stands where a continuation bit follows a lead bit; the last CR and lead bits of the window
// before are carried in, and the window's own last CR waits for the window after it.
struct Noticed {
  uint64_t ctrl_z = 0;
  uint64_t stray = 0;
  uint64_t lone_cr = 0;
  uint64_t utf8_pair = 0;
  uint64_t cr_before = 0;
  uint64_t lead_before = 0;

  void Add(const WindowBits& bits) {
    constexpr uint64_t kLastByte = uint64_t{1} << 63;
    ctrl_z |= bits.ctrl_z;
    stray |= bits.lf & ~((bits.cr << 1) | cr_before);
    lone_cr |= (bits.cr & ~((bits.lf >> 1) | kLastByte)) | (cr_before & ~bits.lf & 1);
    utf8_pair |= bits.utf8_continuation & ((bits.utf8_lead << 1) | lead_before);
    cr_before = bits.cr >> 63;
    lead_before = bits.utf8_lead >> 63;
  }
  WindowsSeen Seen() const { return {ctrl_z != 0, stray != 0, lone_cr != 0, utf8_pair != 0}; }
};

template <WindowBits (*Scan)(const unsigned char*)>
WindowsSeen ScanWith(const unsigned char* data, size_t count, uint64_t* cr_bits) {
  Noticed noticed;
  for (size_t w = 0; w < count; ++w) {
    const WindowBits bits = Scan(data + w * kScanWindow);
    cr_bits[w] = bits.cr;
    noticed.Add(bits);
  }
  return noticed.Seen();
}

}  // namespace

#if defined(ZAVTOK_HAS_AVX2_SCAN)
namespace {

// The bits of the 32 bytes equal to `value`.
__attribute__((target("avx2"), always_inline)) inline uint64_t Equal32(__m256i bytes,
                                                                       __m256i value) {
  return static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(bytes, value)));
}

// The bits of the 32 bytes within [low, low + span], as ScanWindow's ranges are found: moved so
// that `low` lands on -128, one signed compare.
__attribute__((target("avx2"), always_inline)) inline uint64_t Within32(__m256i bytes,
                                                                        unsigned char low,
                                                                        unsigned char span) {
  const __m256i moved = _mm256_add_epi8(bytes, _mm256_set1_epi8(static_cast<char>(-128 - low)));
  return static_cast<uint32_t>(_mm256_movemask_epi8(
      _mm256_cmpgt_epi8(_mm256_set1_epi8(static_cast<char>(-128 + span + 1)), moved)));
}

}  // namespace

// Two loads of 32 bytes a window, and the Ctrl-Z compares ORed into one register that is looked
// at once for the whole scan; every other bit leaves the vectors, to be folded as the SSE2 scan
// folds them. The kernel of the first window, and of the windows a scan must tell apart.
__attribute__((target("avx2"))) WindowsSeen ScanWindowsAvx2(const unsigned char* data, size_t count,
                                                            uint64_t* cr_bits) {
  const __m256i cr = _mm256_set1_epi8(kCr);
  const __m256i lf = _mm256_set1_epi8(kLf);
  const __m256i ctrl_z = _mm256_set1_epi8(kCtrlZ);
  constexpr unsigned char kLeadSpan = kUtf8LeadHigh - kUtf8LeadLow;
  constexpr unsigned char kContinuationSpan = kUtf8ContinuationHigh - kUtf8ContinuationLow;
  __m256i any_ctrl_z = _mm256_setzero_si256();
  Noticed noticed;
  for (size_t w = 0; w < count; ++w) {
    const auto* window = reinterpret_cast<const __m256i*>(data + w * kScanWindow);
    const __m256i low = _mm256_loadu_si256(window);
    const __m256i high = _mm256_loadu_si256(window + 1);
    any_ctrl_z = _mm256_or_si256(any_ctrl_z, _mm256_or_si256(_mm256_cmpeq_epi8(low, ctrl_z),
                                                             _mm256_cmpeq_epi8(high, ctrl_z)));
    const uint64_t cr_bits_here = Equal32(low, cr) | Equal32(high, cr) << 32;
    const uint64_t lf_bits = Equal32(low, lf) | Equal32(high, lf) << 32;
    const uint64_t lead_bits =
        Within32(low, kUtf8LeadLow, kLeadSpan) | Within32(high, kUtf8LeadLow, kLeadSpan) << 32;
    const uint64_t continuation_bits = Within32(low, kUtf8ContinuationLow, kContinuationSpan) |
                                       Within32(high, kUtf8ContinuationLow, kContinuationSpan)
                                           << 32;
    cr_bits[w] = cr_bits_here;
    noticed.Add({cr_bits_here, lf_bits, 0, lead_bits, continuation_bits});
  }
  WindowsSeen seen = noticed.Seen();
  seen.ctrl_z = !_mm256_testz_si256(any_ctrl_z, any_ctrl_z);
  return seen;
}

bool ProcessorHasAvx2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
}

bool ProcessorHasBmi() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("popcnt") && __builtin_cpu_supports("bmi");
}

// Each word's first three bits are written whether it holds them or not (TZCNT of a word without
// bits is 64, an index past the word that the count leaves out), so that a database of lines of
// some 35 bytes, two a word, meets no branch on how many a word holds: only a word of more than
// three line ends takes the loop, 0.5% of the words of the real shape. A fourth store a word
// would save 2.4 mispredictions in a thousand lines and cost 2.7 instructions a line.
__attribute__((target("popcnt,bmi"))) size_t ListLineEndsBmi(const uint64_t* bits, size_t words,
                                                             uint32_t* ends) {
  size_t count = 0;
  for (size_t w = 0; w < words; ++w) {
    uint64_t rest = bits[w];
    const auto base = static_cast<uint32_t>(w * 64);
    const auto here = static_cast<size_t>(_mm_popcnt_u64(rest));
    uint32_t* const out = ends + count;
    out[0] = base + static_cast<uint32_t>(_tzcnt_u64(rest));
    rest = _blsr_u64(rest);
    out[1] = base + static_cast<uint32_t>(_tzcnt_u64(rest));
    rest = _blsr_u64(rest);
    out[2] = base + static_cast<uint32_t>(_tzcnt_u64(rest));
    rest = _blsr_u64(rest);
    if (here > 3) [[unlikely]] {
      for (size_t k = 3; rest != 0; ++k) {
        out[k] = base + static_cast<uint32_t>(_tzcnt_u64(rest));
        rest = _blsr_u64(rest);
      }
    }
    count += here;
  }
  return count;
}
#endif

#if defined(ZAVTOK_HAS_AVX2_SCAN)
namespace {

// One window of ScanWindowsAvx2LookingBack: answers its CR bits, and folds into the two registers
// what makes the window one to look at again. Reads the byte before `window`.
//
// The first takes the signed minimum of the bytes XOR Ctrl-Z, which is 0 for a Ctrl-Z and negative
// for a byte from 128 on, where UTF-8 may stand: a byte of it at most 0 tells of either, in the
// two instructions a Ctrl-Z compare and its OR take. The second takes the bytes where a CR before
// and an LF at it differ: a stray LF or a lone CR, in what an AND-NOT takes for the stray LF alone.
__attribute__((target("avx2"), always_inline)) inline uint64_t ScanWindowLookingBack(
    const unsigned char* window, __m256i& unusual_bytes, __m256i& odd_line_ends) {
  const __m256i cr = _mm256_set1_epi8(kCr);
  const __m256i lf = _mm256_set1_epi8(kLf);
  const __m256i ctrl_z = _mm256_set1_epi8(kCtrlZ);
  const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(window));
  const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(window + 32));
  const __m256i low_before = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(window - 1));
  const __m256i high_before = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(window + 31));
  unusual_bytes = _mm256_min_epi8(unusual_bytes, _mm256_min_epi8(_mm256_xor_si256(low, ctrl_z),
                                                                 _mm256_xor_si256(high, ctrl_z)));
  odd_line_ends = _mm256_or_si256(
      odd_line_ends,
      _mm256_or_si256(
          _mm256_xor_si256(_mm256_cmpeq_epi8(low_before, cr), _mm256_cmpeq_epi8(low, lf)),
          _mm256_xor_si256(_mm256_cmpeq_epi8(high_before, cr), _mm256_cmpeq_epi8(high, lf))));
  return Equal32(low, cr) | Equal32(high, cr) << 32;
}

// Whether any of `bytes` is set.
__attribute__((target("avx2"), always_inline)) inline bool Any(__m256i bytes) {
  return !_mm256_testz_si256(bytes, bytes);
}

// Folds the stray LF and the lone CR bytes of the 32 bytes from `bytes` into their registers, told
// apart. Reads the byte before `bytes`.
__attribute__((target("avx2"), always_inline)) inline void LookAtLineEnds(
    const unsigned char* bytes, __m256i& stray, __m256i& lone) {
  const __m256i after_cr = _mm256_cmpeq_epi8(
      _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes - 1)), _mm256_set1_epi8(kCr));
  const __m256i at_lf = _mm256_cmpeq_epi8(
      _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes)), _mm256_set1_epi8(kLf));
  stray = _mm256_or_si256(stray, _mm256_andnot_si256(after_cr, at_lf));
  lone = _mm256_or_si256(lone, _mm256_andnot_si256(at_lf, after_cr));
}

// The stray LF and lone CR bytes of windows [1, count) into `seen`: a second look at a scan whose
// register of odd line ends was set, as every block of a file with LF line ends sets it.
__attribute__((target("avx2"))) void NoticeLineEnds(const unsigned char* data, size_t count,
                                                    WindowsSeen& seen) {
  __m256i stray = _mm256_setzero_si256();
  __m256i lone = _mm256_setzero_si256();
  for (size_t w = 1; w < count; ++w) {
    LookAtLineEnds(data + w * kScanWindow, stray, lone);
    LookAtLineEnds(data + w * kScanWindow + 32, stray, lone);
  }
  seen.stray_lf = seen.stray_lf || Any(stray);
  seen.lone_cr = seen.lone_cr || Any(lone);
}

// Folds the Ctrl-Z bytes and the UTF-8 pairs of the 32 bytes from `bytes` into their registers.
// A lead byte is moved so that C2 lands on -128, then found below the end of its range; a
// continuation byte 80 to BF is below -64 as it is. Reads the byte before `bytes`.
__attribute__((target("avx2"), always_inline)) inline void LookAtUnusualBytes(
    const unsigned char* bytes, __m256i& ctrl_z, __m256i& pairs) {
  const __m256i here = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes));
  const __m256i before = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes - 1));
  ctrl_z = _mm256_or_si256(ctrl_z, _mm256_cmpeq_epi8(here, _mm256_set1_epi8(kCtrlZ)));
  const __m256i lead = _mm256_cmpgt_epi8(
      _mm256_set1_epi8(static_cast<char>(-128 + (kUtf8LeadHigh - kUtf8LeadLow) + 1)),
      _mm256_add_epi8(before, _mm256_set1_epi8(static_cast<char>(-128 - kUtf8LeadLow))));
  const __m256i continuation =
      _mm256_cmpgt_epi8(_mm256_set1_epi8(static_cast<char>(kUtf8ContinuationHigh + 1)), here);
  pairs = _mm256_or_si256(pairs, _mm256_and_si256(lead, continuation));
}

// The Ctrl-Z bytes and UTF-8 pairs of windows [1, count) into `seen`: a second look at a scan
// whose register of unusual bytes was set, as every block of a database whose names hold accented
// letters sets it.
__attribute__((target("avx2"))) void NoticeUnusualBytes(const unsigned char* data, size_t count,
                                                        WindowsSeen& seen) {
  __m256i ctrl_z = _mm256_setzero_si256();
  __m256i pairs = _mm256_setzero_si256();
  for (size_t w = 1; w < count; ++w) {
    LookAtUnusualBytes(data + w * kScanWindow, ctrl_z, pairs);
    LookAtUnusualBytes(data + w * kScanWindow + 32, ctrl_z, pairs);
  }
  seen.ctrl_z = seen.ctrl_z || Any(ctrl_z);
  seen.utf8_pair = seen.utf8_pair || Any(pairs);
}

}  // namespace

// Each window's bytes are compared with CR once more as loaded one byte back, so that an LF is
// stray, or a CR lone, where that load and the LF compare disagree: only the CR bits leave the
// vectors, where ScanWindowsAvx2 takes the other bits out too and shifts them against each other.
// A clean database of code page 437 text without accents sets neither register; where one is set,
// a second look at the windows tells what it stood for. The first window, with no byte before it
// in the data, is ScanWindowsAvx2's; the rest go four a round, so that the loop's own steps count
// once for four windows.
__attribute__((target("avx2"))) WindowsSeen ScanWindowsAvx2LookingBack(const unsigned char* data,
                                                                       size_t count,
                                                                       uint64_t* cr_bits) {
  if (count == 0) return {};
  WindowsSeen seen = ScanWindowsAvx2(data, 1, cr_bits);
  __m256i unusual_bytes = _mm256_set1_epi8(127);
  __m256i odd_line_ends = _mm256_setzero_si256();
  // The windows left over from the rounds are taken before them.
  size_t w = 1;
  for (; (count - w) % 4 != 0; ++w) {
    cr_bits[w] = ScanWindowLookingBack(data + w * kScanWindow, unusual_bytes, odd_line_ends);
  }
  for (; w < count; w += 4) {
    cr_bits[w] = ScanWindowLookingBack(data + w * kScanWindow, unusual_bytes, odd_line_ends);
    cr_bits[w + 1] =
        ScanWindowLookingBack(data + (w + 1) * kScanWindow, unusual_bytes, odd_line_ends);
    cr_bits[w + 2] =
        ScanWindowLookingBack(data + (w + 2) * kScanWindow, unusual_bytes, odd_line_ends);
    cr_bits[w + 3] =
        ScanWindowLookingBack(data + (w + 3) * kScanWindow, unusual_bytes, odd_line_ends);
  }
  if (Any(odd_line_ends)) [[unlikely]] {
    NoticeLineEnds(data, count, seen);
  }
  if (Any(_mm256_cmpgt_epi8(_mm256_set1_epi8(1), unusual_bytes))) [[unlikely]] {
    NoticeUnusualBytes(data, count, seen);
  }
  return seen;
}
#endif

size_t ListLineEndsBitwise(const uint64_t* bits, size_t words, uint32_t* ends) {
  size_t count = 0;
  for (size_t w = 0; w < words; ++w) {
    for (size_t i = 0; i < 64; ++i) {
      if ((bits[w] >> i & 1) != 0) ends[count++] = static_cast<uint32_t>(w * 64 + i);
    }
  }
  return count;
}

WindowsScan ChooseWindowsScan(bool processor_has_avx2) {
#if defined(ZAVTOK_HAS_AVX2_SCAN)
  if (processor_has_avx2) return ScanWindowsAvx2LookingBack;
#else
  (void)processor_has_avx2;
#endif
  return ScanWindowsWithoutAvx2;
}

namespace {

// Why each kernel does not run here, or nullptr where it does.
const char* BytewiseWhyNotHere() {
  return nullptr;
}

#if defined(__SSE2__)
constexpr WindowsScan kSse2Scan = ScanWindowsWithoutAvx2;
const char* Sse2WhyNotHere() {
  return nullptr;
}
#else
constexpr WindowsScan kSse2Scan = nullptr;
const char* Sse2WhyNotHere() {
  return "this build has no SSE2";
}
#endif

#if defined(ZAVTOK_HAS_AVX2_SCAN)
constexpr WindowsScan kAvx2Scan = ScanWindowsAvx2LookingBack;
constexpr LineEndsList kBmiList = ListLineEndsBmi;
const char* Avx2WhyNotHere() {
  if (!ProcessorHasAvx2()) return "this processor has no AVX2";
  return ProcessorHasBmi() ? nullptr : "this processor has no POPCNT and BMI1";
}
#else
constexpr WindowsScan kAvx2Scan = nullptr;
constexpr LineEndsList kBmiList = nullptr;
const char* Avx2WhyNotHere() {
  return "this build has no AVX2 kernel";
}
#endif

// A kernel added here is forced by its name at once; its fuzz run is one more name in
// fuzz/CMakeLists.txt.
constexpr ScanKernel kScanKernels[] = {
    {"bytewise", ScanWindowsBytewise, ListLineEndsBitwise, BytewiseWhyNotHere},
    {"sse2", kSse2Scan, ListLineEndsBitwise, Sse2WhyNotHere},
    {"avx2", kAvx2Scan, kBmiList, Avx2WhyNotHere},
};

// The kernel of the run, asked once per process; the answer does not change. The variable is a
// knob for the tests and the fuzzer, read here rather than through the platform since it is the
// kernels' alone and reading it calls no system.
const ScanKernel& RunScanKernel() {
  static const ScanKernel& kernel = []() -> const ScanKernel& {
    const ScanKernel* forced = FindScanKernel(std::getenv("ZAVTOK_SCAN_KERNEL"));
    if (forced != nullptr && forced->RunsHere()) return *forced;
    // Else the fastest this processor runs, the last of the list that runs here.
    const ScanKernel* fastest = &kScanKernels[0];
    for (const ScanKernel& each : kScanKernels) {
      if (each.RunsHere()) fastest = &each;
    }
    return *fastest;
  }();
  return kernel;
}

}  // namespace

std::span<const ScanKernel> ScanKernels() {
  return kScanKernels;
}

const ScanKernel* FindScanKernel(const char* name) {
  if (name == nullptr) return nullptr;
  for (const ScanKernel& kernel : kScanKernels) {
    if (std::strcmp(kernel.name, name) == 0) return &kernel;
  }
  return nullptr;
}

WindowsScan ForcedWindowsScan(const char* name) {
  const ScanKernel* kernel = FindScanKernel(name);
  return kernel != nullptr && kernel->RunsHere() ? kernel->scan : nullptr;
}

WindowsScan RunWindowsScan() {
  return RunScanKernel().scan;
}

LineEndsList RunLineEndsList() {
  return RunScanKernel().list;
}

WindowsSeen ScanWindows(const unsigned char* data, size_t count, uint64_t* cr_bits) {
  return RunWindowsScan()(data, count, cr_bits);
}

size_t ListLineEnds(const uint64_t* bits, size_t words, uint32_t* ends) {
  return RunLineEndsList()(bits, words, ends);
}

WindowsSeen ScanWindowsWithoutAvx2(const unsigned char* data, size_t count, uint64_t* cr_bits) {
  return ScanWith<ScanWindow>(data, count, cr_bits);
}

WindowsSeen ScanWindowsBytewise(const unsigned char* data, size_t count, uint64_t* cr_bits) {
  return ScanWith<ScanWindowBytewise>(data, count, cr_bits);
}

}  // namespace zavtok
