// The glyph table built for the character sets a terminal may have beyond UTF-8: every set the C
// library can convert to, a multi-byte set that has every glyph, sets that lack some, and the
// converters each build opens and closes.
#include <gtest/gtest.h>
#include <iconv.h>
#include <malloc.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal_glyphs.h"

#if defined(__SANITIZE_ADDRESS__)
#define ZAVTOK_UNDER_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZAVTOK_UNDER_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(ZAVTOK_UNDER_ADDRESS_SANITIZER)
#include <sanitizer/lsan_interface.h>
#endif

namespace zavtok {
namespace {

const iconv_t kNoConverter = reinterpret_cast<iconv_t>(static_cast<intptr_t>(-1));

// The names `iconv -l` gives of the character sets that the C library can both write and read.
std::vector<std::string> ConvertibleCharacterSets() {
  std::string listed;
  if (FILE* list = popen("iconv -l 2>/dev/null", "r")) {
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, list)) > 0;) listed.append(buffer, n);
    pclose(list);
  }
  // One name a line, each ended by "//"; at a terminal several on a line, apart by commas.
  std::vector<std::string> names;
  std::string name;
  for (char c : listed + "\n") {
    if (c != ',' && c != ' ' && c != '\n') {
      name.push_back(c);
      continue;
    }
    while (!name.empty() && name.back() == '/') name.pop_back();
    if (name.empty()) continue;
    const iconv_t to = iconv_open(name.c_str(), "UTF-8");
    const iconv_t from = iconv_open("UTF-32LE", name.c_str());
    if (to != kNoConverter && from != kNoConverter) names.push_back(name);
    if (to != kNoConverter) iconv_close(to);
    if (from != kNoConverter) iconv_close(from);
    name.clear();
  }
  return names;
}

// The characters `form` reads as in the set that `from_set` reads, from its initial state and
// back to it; false when the set does not read the form whole.
bool ReadBack(iconv_t from_set, std::string_view form, std::u32string* characters) {
  iconv(from_set, nullptr, nullptr, nullptr, nullptr);
  char* in = const_cast<char*>(form.data());
  size_t in_left = form.size();
  unsigned char utf32[64];
  char* out = reinterpret_cast<char*>(utf32);
  size_t out_left = sizeof utf32;
  if (iconv(from_set, &in, &in_left, &out, &out_left) == static_cast<size_t>(-1) ||
      iconv(from_set, nullptr, nullptr, &out, &out_left) == static_cast<size_t>(-1)) {
    return false;
  }
  characters->clear();
  for (size_t i = 0; i + 4 <= sizeof utf32 - out_left; i += 4) {
    characters->push_back(utf32[i] | utf32[i + 1] << 8 | utf32[i + 2] << 16 |
                          static_cast<char32_t>(utf32[i + 3]) << 24);
  }
  return in_left == 0;
}

bool IsControl(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}
bool IsAsciiLetterOrDigit(char32_t c) {
  return c < 0x80 && std::isalnum(static_cast<int>(c));
}

// What is wrong with the form of `byte` in the set that `from_set` reads; empty when nothing is.
std::string FaultOfForm(unsigned char byte, std::string_view form, iconv_t from_set) {
  if (form.empty()) return "no form";
  if (form.size() > kMaxGlyphSize) return "longer than kMaxGlyphSize";
  // As a terminal takes the bytes: each of them, the first too, is no C0 control and no DEL,
  // and a form of one byte is none of the 8-bit controls either.
  for (unsigned char part : form) {
    if (part < 0x20 || part == 0x7F) return "a raw control byte " + std::to_string(part);
  }
  const auto first = static_cast<unsigned char>(form[0]);
  if (form.size() == 1 && first >= 0x80 && first <= 0x9F) return "a lone 8-bit control";
  // The ASCII table's form (caret notation, '?', the byte itself) is read as ASCII.
  if (form == TerminalGlyphs().Glyph(byte)) return "";
  // Any other is a whole character of the set: the glyph, or one that is neither a control nor
  // a letter or digit standing for another byte.
  std::u32string characters;
  if (!ReadBack(from_set, form, &characters)) return "not read back whole";
  if (characters.size() != 1)
    return "read back as " + std::to_string(characters.size()) + " characters";
  const char32_t shown = characters[0];
  if (shown == Cp437Glyph(byte)) return "";
  if (IsControl(shown)) return "read back as a control";
  if (IsAsciiLetterOrDigit(shown)) return "read back as a letter or digit";
  return "";
}

// The form the set that `to_set` writes gives the glyph of `byte`, from its initial state and back
// to it (at most 16 bytes); empty when the set has none.
std::string OwnForm(iconv_t to_set, unsigned char byte) {
  const char32_t glyph = Cp437Glyph(byte);
  unsigned char utf32[4] = {
      static_cast<unsigned char>(glyph), static_cast<unsigned char>(glyph >> 8),
      static_cast<unsigned char>(glyph >> 16), static_cast<unsigned char>(glyph >> 24)};
  iconv(to_set, nullptr, nullptr, nullptr, nullptr);
  char* in = reinterpret_cast<char*>(utf32);
  size_t in_left = sizeof utf32;
  char form[16];
  char* out = form;
  size_t out_left = sizeof form;
  if (iconv(to_set, &in, &in_left, &out, &out_left) == static_cast<size_t>(-1) ||
      iconv(to_set, nullptr, nullptr, &out, &out_left) == static_cast<size_t>(-1)) {
    return "";
  }
  return std::string(form, sizeof form - out_left);
}

// Every character set the C library knows, as the terminal's: no byte of the database reaches the
// terminal as a control byte, none shows as a letter or digit other than itself, and every form is
// whole in its set. A byte falls back to the ASCII table's form only where the set's own form of
// its glyph is not safe: every safe form is kept.
TEST(TerminalCharsetTest, EverySetTheLibraryConvertsShowsEveryByteSafely) {
  const std::vector<std::string> codesets = ConvertibleCharacterSets();
  if (codesets.empty()) GTEST_SKIP() << "iconv -l names no character set the C library converts";
  std::vector<std::string> faults;
  for (const std::string& codeset : codesets) {
    TerminalGlyphs glyphs;
    glyphs.Build(codeset.c_str());
    const iconv_t from_set = iconv_open("UTF-32LE", codeset.c_str());
    const iconv_t to_set = iconv_open(codeset.c_str(), "UTF-32LE");
    const TerminalGlyphs ascii;
    for (int b = 0; b < 256; ++b) {
      const auto byte = static_cast<unsigned char>(b);
      const std::string_view form = glyphs.Glyph(byte);
      if (const std::string fault = FaultOfForm(byte, form, from_set); !fault.empty()) {
        faults.push_back(codeset + " byte " + std::to_string(b) + ": " + fault + " " +
                         testing::PrintToString(std::string(form)));
      }
      const std::string own = to_set == kNoConverter ? "" : OwnForm(to_set, byte);
      if (form == ascii.Glyph(byte) && !own.empty() && own != form &&
          FaultOfForm(byte, own, from_set).empty()) {
        faults.push_back(codeset + " byte " + std::to_string(b) + ": the safe form " +
                         testing::PrintToString(own) + " was not kept");
      }
    }
    if (to_set != kNoConverter) iconv_close(to_set);
    iconv_close(from_set);
  }
  std::string first_faults;
  for (size_t i = 0; i < faults.size() && i < 20; ++i) first_faults += faults[i] + "\n";
  EXPECT_TRUE(faults.empty()) << faults.size() << " faults in " << codesets.size()
                              << " sets, the first of them:\n"
                              << first_faults;
}

// Exact forms in sets whose converters hold a trap: UTF-7 writes each glyph as a shifted sequence
// of five bytes or more, too long for the table, and leaves its converter shifted after a glyph
// that did not fit; SHIFT_JIS writes two-byte forms that begin with a byte from 128 to 159;
// IBM922 writes the smiling face and its fellows as the control bytes 1 to 31 themselves.
TEST(TerminalCharsetTest, SetsWithTrapsInTheirConvertersShowTheirOwnForms) {
  struct Case {
    const char* codeset;
    int byte;
    std::string_view shown;
  };
  const Case cases[] = {
      {"UTF-7", 1, "^A"},
      {"UTF-7", 2, "^B"},
      {"UTF-7", 3, "^C"},
      {"UTF-7", 128, "?"},
      {"UTF-7", '+', "+-"},
      {"UTF-7", 'A', "A"},
      {"SHIFT_JIS", 9, "\x81\x9B"},    // U+25CB, the circle of TAB
      {"SHIFT_JIS", 20, "\x81\xF7"},   // U+00B6
      {"SHIFT_JIS", 27, "\x81\xA9"},   // U+2190, the arrow of ESC
      {"SHIFT_JIS", 155, "\x81\x91"},  // U+00A2
      {"SHIFT_JIS", 179, "\x84\xA0"},  // U+2502
      {"SHIFT_JIS", 224, "\x83\xBF"},  // U+03B1
      {"SHIFT_JIS", 254, "\x81\xA1"},  // U+25A0
      {"SHIFT_JIS", 1, "^A"},
      {"SHIFT_JIS", 176, "?"},
      {"IBM922", 1, "^A"},
      {"IBM922", 2, "^B"},
      {"IBM922", 7, "^G"},
      {"IBM922", 20, "\xB6"},
      {"IBM922", 128, "\xC7"},
      {"IBM922", 225, "\xDF"},
      {"IBM922", 176, "?"},
  };
  for (const Case& c : cases) {
    TerminalGlyphs glyphs;
    glyphs.Build(c.codeset);
    EXPECT_EQ(glyphs.Glyph(static_cast<unsigned char>(c.byte)), c.shown)
        << c.codeset << " byte " << c.byte;
  }
}

// The Japanese sets write the cent and pound signs and the not sign of bytes 155, 156 and 170 as
// their double-byte forms. CP932 and its kin read those back as the fullwidth signs (U+FFE0,
// U+FFE1, U+FFE2), not as the glyphs themselves, and the yen sign of 157, their byte 5Ch, as a
// backslash. Each of those forms is no control and no letter or digit: it is kept, not shown as
// '?'. EUC-JP and SHIFT_JIS, which read the same forms back as the glyphs, stand beside them.
TEST(TerminalCharsetTest, JapaneseSetsShowTheirFullwidthForms) {
  struct Case {
    const char* codeset;
    std::string_view cent, pound, yen, not_sign;  // bytes 155, 156, 157 and 170
  };
  const Case cases[] = {
      {"CP932", "\x81\x91", "\x81\x92", "\\", "\x81\xCA"},
      {"WINDOWS-31J", "\x81\x91", "\x81\x92", "\\", "\x81\xCA"},
      {"SJIS-OPEN", "\x81\x91", "\x81\x92", "\\", "\x81\xCA"},
      {"SHIFT_JIS", "\x81\x91", "\x81\x92", "\\", "\x81\xCA"},
      {"EUC-JP-MS", "\xA1\xF1", "\xA1\xF2", "\\", "\xA2\xCC"},
      {"EUCJP-WIN", "\xA1\xF1", "\xA1\xF2", "\\", "\xA2\xCC"},
      {"EUC-JP", "\xA1\xF1", "\xA1\xF2", "\\", "\xA2\xCC"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.codeset);
    const iconv_t probe = iconv_open(c.codeset, "UTF-8");
    if (probe == kNoConverter) {
      ADD_FAILURE() << "the C library has no " << c.codeset;
      continue;
    }
    iconv_close(probe);
    TerminalGlyphs glyphs;
    glyphs.Build(c.codeset);
    EXPECT_EQ(glyphs.Glyph(155), c.cent);
    EXPECT_EQ(glyphs.Glyph(156), c.pound);
    EXPECT_EQ(glyphs.Glyph(157), c.yen);
    EXPECT_EQ(glyphs.Glyph(170), c.not_sign);
  }
}

// GB18030 holds every character of Unicode: each glyph in its own form of two or four bytes.
TEST(TerminalCharsetTest, Gb18030ShowsEveryGlyphInItsOwnForm) {
  TerminalGlyphs glyphs;
  glyphs.Build("GB18030");
  struct Case {
    int byte;
    std::string_view shown;
  };
  const Case cases[] = {
      {1, "\x81\x37\xA8\x32"},    // U+263A, the smiling face
      {9, "\xA1\xF0"},            // U+25CB, the circle of TAB
      {127, "\x81\x36\xE7\x37"},  // U+2302, the house
      {128, "\x81\x30\x87\x35"},  // U+00C7
      {225, "\x81\x30\x89\x38"},  // U+00DF, the banner's letter
      {7, "\x81\x36\xA6\x31"},    // U+2022, the bullet of BEL
      {10, "\x81\x37\x9F\x32"},   // U+25D9, the inverse circle of LF
      {13, "\x81\x37\xAC\x38"},   // U+266A, the note of CR
      {'A', "A"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(glyphs.Glyph(static_cast<unsigned char>(c.byte)), c.shown) << "byte " << c.byte;
  }
  // None of them falls back to a single ASCII byte.
  for (int byte = 1; byte < 256; ++byte) {
    if (byte >= 0x20 && byte < 0x7F) continue;
    EXPECT_GE(glyphs.Glyph(static_cast<unsigned char>(byte)).size(), 2u) << "byte " << byte;
  }
}

// Where the set has no form for the glyph, the byte is still never sent as itself, nor shown as a
// letter or digit that a reader would take for text of the line.
TEST(TerminalCharsetTest, SetsWithoutTheGlyphNeverSendTheControlByte) {
  for (const char* codeset : {"ASCII", "ISO-8859-1", "KOI8-R"}) {
    TerminalGlyphs glyphs;
    glyphs.Build(codeset);
    for (int byte : {1, 127}) {
      const std::string_view shown = glyphs.Glyph(static_cast<unsigned char>(byte));
      SCOPED_TRACE(std::string(codeset) + " byte " + std::to_string(byte));
      ASSERT_FALSE(shown.empty());
      EXPECT_NE(shown, std::string(1, static_cast<char>(byte)));
      for (unsigned char part : shown) EXPECT_TRUE(part >= 0x20 && part != 0x7F) << int{part};
      if (shown.size() == 1) {
        EXPECT_FALSE(std::isalnum(static_cast<unsigned char>(shown[0])));
      }
    }
  }
}

// Every build closes the converter it opened. Under the address sanitizer its leak check finds an
// unclosed one; elsewhere the heap would grow by the converter's tables at each build.
TEST(TerminalCharsetTest, EveryBuildClosesItsConverter) {
  constexpr int kBuilds = 100;
  for (const char* codeset : {"GB18030", "ASCII", "UTF-8", "NO-SUCH-CHARACTER-SET"}) {
    SCOPED_TRACE(codeset);
    TerminalGlyphs glyphs;
    // The first build loads the set's conversion module, which the C library keeps.
    glyphs.Build(codeset);
#if defined(ZAVTOK_UNDER_ADDRESS_SANITIZER)
    for (int i = 0; i < kBuilds; ++i) glyphs.Build(codeset);
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
#else
    const size_t before = mallinfo2().uordblks;
    for (int i = 0; i < kBuilds; ++i) glyphs.Build(codeset);
    const size_t after = mallinfo2().uordblks;
    // An open converter holds tens of kilobytes; what may stay behind is far less than one.
    EXPECT_LT(after > before ? after - before : 0, 16u * 1024) << "bytes more after the builds";
#endif
  }
}

}  // namespace
}  // namespace zavtok
