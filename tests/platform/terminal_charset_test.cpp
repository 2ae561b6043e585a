// The glyph table built for the character sets a terminal may have beyond UTF-8: a multi-byte set
// that has every glyph, sets that lack some, and the converter each build opens and closes.
#include <gtest/gtest.h>
#include <malloc.h>

#include <cctype>
#include <string>
#include <string_view>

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
