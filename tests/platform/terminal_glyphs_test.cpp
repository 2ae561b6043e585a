#include "platform/terminal_glyphs.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cctype>
#include <string>

namespace zavtok {
namespace {

// The kind of every byte as a terminal takes it: these four keep their effect.
bool KeepsEffect(int byte) {
  return byte == '\a' || byte == '\b' || byte == '\n' || byte == '\r';
}

std::string Shown(const TerminalGlyphs& glyphs, const std::string& bytes) {
  std::string shown;
  for (unsigned char byte : bytes) shown += glyphs.Glyph(byte);
  return shown;
}

TEST(TerminalGlyphsTest, Utf8ShowsTheScreenGlyphs) {
  TerminalGlyphs glyphs;
  glyphs.Build("UTF-8");
  struct Case {
    int byte;
    std::string shown;
  };
  const Case cases[] = {
      {0, " "},        {1, "\u263A"},   {7, "\a"},       {8, "\b"},       {9, "\u25CB"},
      {10, "\n"},      {13, "\r"},      {26, "\u2192"},  {27, "\u2190"},  {31, "\u25BC"},
      {' ', " "},      {'A', "A"},      {'~', "~"},      {127, "\u2302"}, {128, "\u00C7"},
      {155, "\u00A2"}, {176, "\u2591"}, {205, "\u2550"}, {225, "\u00DF"}, {254, "\u25A0"},
      {255, "\u00A0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(glyphs.Glyph(static_cast<unsigned char>(c.byte)), c.shown) << "byte " << c.byte;
  }
}

// Above 127 the table agrees with the system's own code page 437; below it every printable byte
// is itself.
TEST(TerminalGlyphsTest, AgreesWithTheSystemsCodePage437) {
  const iconv_t converter = iconv_open("UTF-8", "IBM437");
  ASSERT_NE(converter, reinterpret_cast<iconv_t>(-1));
  TerminalGlyphs glyphs;
  glyphs.Build("UTF-8");
  for (int byte = 32; byte < 256; ++byte) {
    if (byte == 127) continue;
    char in = static_cast<char>(byte);
    char* in_at = &in;
    size_t in_left = 1;
    char out[8];
    char* out_at = out;
    size_t out_left = sizeof out;
    ASSERT_NE(iconv(converter, &in_at, &in_left, &out_at, &out_left), static_cast<size_t>(-1));
    EXPECT_EQ(glyphs.Glyph(static_cast<unsigned char>(byte)),
              std::string(out, sizeof out - out_left))
        << "byte " << byte;
  }
  iconv_close(converter);
}

// A glyph the set lacks never passes for a byte of the database: a control byte shows in caret
// notation, a byte above 127 as '?'.
TEST(TerminalGlyphsTest, SetsWithoutTheGlyphShowCaretsAndQuestionMarks) {
  struct Case {
    const char* codeset;
    std::string bytes;
    std::string shown;
  };
  const Case cases[] = {
      {"ISO-8859-1", "\xE1\x09\x15\x14\xB0\x82\xFF\x7F", "\xDF^I\xA7\xB6?\xE9\xA0^?"},
      {"ANSI_X3.4-1968", std::string("\xE1\x09\x1B\x00\x82\xC9\xCD\x7F\x18\x1F\x01", 11),
       "?^I^[ ???^?^X^_^A"},
      {"NO-SUCH-CHARACTER-SET",
       "\xE1\x09\x1B"
       "AZ09~\r\n",
       "?^I^[AZ09~\r\n"},
  };
  for (const Case& c : cases) {
    TerminalGlyphs glyphs;
    glyphs.Build(c.codeset);
    EXPECT_EQ(Shown(glyphs, c.bytes), c.shown) << c.codeset;
  }
}

// Whatever the character set, no byte but the four that keep their effect reaches the terminal
// as a control: no C0 byte, no DEL, no lone 8-bit control, no shift sequence of a stateful set.
// Nor does any byte show as a letter or digit other than itself.
TEST(TerminalGlyphsTest, NoGlyphIsAControlInAnySet) {
  for (const char* codeset : {"UTF-8", "ISO-8859-1", "ISO-8859-5", "CP1252", "KOI8-R", "GB18030",
                              "EUC-JP", "ISO-2022-JP", "UTF-16", "ANSI_X3.4-1968", ""}) {
    TerminalGlyphs glyphs;
    glyphs.Build(codeset);
    for (int byte = 0; byte < 256; ++byte) {
      const std::string_view glyph = glyphs.Glyph(static_cast<unsigned char>(byte));
      if (KeepsEffect(byte)) {
        EXPECT_EQ(glyph, std::string(1, static_cast<char>(byte)));
        continue;
      }
      ASSERT_FALSE(glyph.empty()) << codeset << " byte " << byte;
      ASSERT_LE(glyph.size(), kMaxGlyphSize);
      for (unsigned char shown : glyph) {
        EXPECT_TRUE(shown >= 0x20 && shown != 0x7F) << codeset << " byte " << byte;
      }
      if (glyph.size() == 1) {
        const auto shown = static_cast<unsigned char>(glyph[0]);
        EXPECT_FALSE(shown >= 0x80 && shown <= 0x9F) << codeset << " byte " << byte;
        EXPECT_TRUE(!std::isalnum(shown) || shown == byte) << codeset << " byte " << byte;
      }
    }
  }
}

// Shown in pieces into a small buffer, every byte comes out once and in order.
TEST(TerminalGlyphsTest, TranslationInPiecesEqualsTheWhole) {
  TerminalGlyphs glyphs;
  glyphs.Build("UTF-8");
  std::string all;
  for (int byte = 0; byte < 256; ++byte) all.push_back(static_cast<char>(byte));
  const std::string expected = Shown(glyphs, all);
  const auto* data = reinterpret_cast<const unsigned char*>(all.data());
  for (size_t capacity = kMaxGlyphSize; capacity <= 16; ++capacity) {
    std::string shown;
    size_t done = 0;
    while (done < all.size()) {
      unsigned char out[16];
      size_t taken = 0;
      const size_t length = glyphs.Translate(data + done, all.size() - done, out, capacity, &taken);
      ASSERT_GT(taken, 0u);
      ASSERT_LE(length, capacity);
      shown.append(reinterpret_cast<const char*>(out), length);
      done += taken;
    }
    EXPECT_EQ(shown, expected) << "capacity " << capacity;
  }
}

}  // namespace
}  // namespace zavtok
