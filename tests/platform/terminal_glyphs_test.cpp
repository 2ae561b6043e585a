#include "platform/terminal_glyphs.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>
#include <vector>

namespace zavtok {
namespace {

std::string Shown(const TerminalGlyphs& glyphs, const std::string& bytes) {
  std::string shown;
  for (unsigned char byte : bytes) shown += glyphs.Glyph(byte);
  return shown;
}

// The rule of the terminal's stream of writes as it reads, over the writes joined: a CR directly
// followed by an LF that closes a write is the line end and passes as itself, so does an LF
// before the first CR, every other byte shows as its glyph, a CR LF inside a write too, and a CR
// at the very end waits for what comes after it. `ends` are the offsets where each write closes.
std::string ShownPlainly(const TerminalGlyphs& glyphs, std::string_view stream,
                         const std::vector<size_t>& ends) {
  const auto closes_a_write = [&](size_t i) {
    return i + 1 == stream.size() || std::find(ends.begin(), ends.end(), i + 1) != ends.end();
  };
  const size_t first_cr = stream.find('\r');
  std::string shown;
  for (size_t i = 0; i < stream.size(); ++i) {
    if (stream[i] == '\r' && i + 1 < stream.size() && stream[i + 1] == '\n' &&
        closes_a_write(i + 1)) {
      shown += "\r\n";
      ++i;
    } else if (stream[i] == '\n' && i < first_cr) {
      shown += "\n";
    } else if (stream[i] != '\r' || i + 1 < stream.size()) {
      shown += glyphs.Glyph(static_cast<unsigned char>(stream[i]));
    }
  }
  return shown;
}

// The writes `writes` given to Translate one after another, each through an output of
// `capacity` bytes, in as many calls as that takes.
std::string Translated(TerminalGlyphs& glyphs, const std::vector<std::string_view>& writes,
                       size_t capacity) {
  std::string shown;
  for (const std::string_view write : writes) {
    const auto* data = reinterpret_cast<const unsigned char*>(write.data());
    size_t begin = 0;
    while (begin < write.size()) {
      unsigned char out[64];
      size_t taken = 0;
      const size_t length =
          glyphs.Translate(data + begin, write.size() - begin, out, capacity, &taken);
      EXPECT_GT(taken, 0u);
      EXPECT_LE(length, capacity);
      if (taken == 0) return shown + "(no progress)";
      shown.append(reinterpret_cast<const char*>(out), length);
      begin += taken;
    }
  }
  return shown;
}

// The stream cut into writes at the ascending offsets `cuts`.
std::vector<std::string_view> Writes(std::string_view stream, const std::vector<size_t>& cuts) {
  std::vector<std::string_view> writes;
  size_t begin = 0;
  for (const size_t end : cuts) {
    writes.push_back(stream.substr(begin, end - begin));
    begin = end;
  }
  writes.push_back(stream.substr(begin));
  return writes;
}

TEST(TerminalGlyphsTest, Utf8ShowsTheScreenGlyphs) {
  TerminalGlyphs glyphs;
  glyphs.Build("UTF-8");
  struct Case {
    int byte;
    std::string shown;
  };
  const Case cases[] = {
      {0, " "},        {1, "\u263A"},   {7, "\u2022"},   {8, "\u25D8"},   {9, "\u25CB"},
      {10, "\u25D9"},  {13, "\u266A"},  {26, "\u2192"},  {27, "\u2190"},  {31, "\u25BC"},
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
      {"ANSI_X3.4-1968",
       std::string("\xE1\x09\x1B\x00\x82\xC9\xCD\x7F\x18\x1F\x01\x07\x08\x0A\x0D", 15),
       "?^I^[ ???^?^X^_^A^G^H^J^M"},
      {"NO-SUCH-CHARACTER-SET",
       "\xE1\x09\x1B"
       "AZ09~\r\n",
       "?^I^[AZ09~^M^J"},
  };
  for (const Case& c : cases) {
    TerminalGlyphs glyphs;
    glyphs.Build(c.codeset);
    EXPECT_EQ(Shown(glyphs, c.bytes), c.shown) << c.codeset;
  }
}

// Whatever the character set, no byte reaches the terminal as a control: no C0 byte, no DEL, no
// lone 8-bit control, no shift sequence of a stateful set. Nor does any byte show as a letter or
// digit other than itself.
TEST(TerminalGlyphsTest, NoGlyphIsAControlInAnySet) {
  for (const char* codeset : {"UTF-8", "ISO-8859-1", "ISO-8859-5", "CP1252", "KOI8-R", "GB18030",
                              "EUC-JP", "ISO-2022-JP", "UTF-16", "ANSI_X3.4-1968", ""}) {
    TerminalGlyphs glyphs;
    glyphs.Build(codeset);
    for (int byte = 0; byte < 256; ++byte) {
      const std::string_view glyph = glyphs.Glyph(static_cast<unsigned char>(byte));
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

// Only the line end that closes a write reaches the terminal as itself: a line of the database
// cannot end a line of its own, move back over the label before it or ring, and a name that holds
// CR LF cannot draw a line of its own either. A CR waits for its LF across the end of a write, and
// a CR without one shows as its glyph. Before the first CR, as in the answer to --help, an LF ends
// a line as itself. Each case is also given through outputs of every size that makes progress, so
// that where Translate stops inside a write changes nothing.
TEST(TerminalGlyphsTest, OnlyTheLineEndThatClosesAWriteReachesTheTerminalAsItself) {
  TerminalGlyphs fresh;
  fresh.Build("UTF-8");
  TerminalGlyphs after_banner = fresh;
  EXPECT_EQ(Translated(after_banner, {"ZAVTOK Version 0.02\xE1\r\n"}, kMaxShownPerByte),
            "ZAVTOK Version 0.02\u00DF\r\n");
  struct Case {
    const TerminalGlyphs* start;
    std::vector<std::string_view> writes;
    std::string_view shown;
  };
  const Case cases[] = {
      {&after_banner,
       {"Unknown line   : x\nVENDOR 1001 duplicated\r\n"},
       "Unknown line   : x\u25D9VENDOR 1001 duplicated\r\n"},
      {&after_banner,
       {"n\r\nVENDOR 1001 duplicated\r\nx.txt : 0.1Kb\r\n"},
       "n\u266A\u25D9VENDOR 1001 duplicated\u266A\u25D9x.txt : 0.1Kb\r\n"},
      {&after_banner, {"a\rb : 0.1Kb\r\n", "c\r\n"}, "a\u266Ab : 0.1Kb\r\nc\r\n"},
      {&after_banner,
       {"Label : \b\b\b\b\b\bSpoof\a\r\n"},
       "Label : \u25D8\u25D8\u25D8\u25D8\u25D8\u25D8Spoof\u2022\r\n"},
      {&after_banner, {"a\r\n", "\r\n", "b\r\n"}, "a\r\n\r\nb\r\n"},
      {&after_banner, {"a\r\n\r\nb\r\n"}, "a\u266A\u25D9\u266A\u25D9b\r\n"},
      {&after_banner, {"a\r", "\n"}, "a\r\n"},
      {&after_banner, {"a\r", "\nb\r\n"}, "a\u266A\u25D9b\r\n"},
      {&after_banner, {"\r\n", "\n"}, "\r\n\u25D9"},
      {&after_banner, {"\n\r\n"}, "\u25D9\r\n"},
      {&after_banner, {"\n\r"}, "\u25D9"},
      {&after_banner, {"\r\r\n"}, "\u266A\r\n"},
      {&after_banner, {"\rx\r\r"}, "\u266Ax\u266A"},
      {&after_banner, {"\r\a"}, "\u266A\u2022"},
      {&fresh, {"Usage: zavtok\n\n  -n\a\n"}, "Usage: zavtok\n\n  -n\u2022\n"},
      {&fresh, {"a\nb\r\n", "c\nd"}, "a\nb\r\nc\u25D9d"},
      {&fresh, {"a\rb\nc"}, "a\u266Ab\u25D9c"},
  };
  for (const Case& c : cases) {
    for (size_t capacity = kMaxShownPerByte; capacity <= 20; ++capacity) {
      TerminalGlyphs glyphs = *c.start;
      std::string writes;
      for (const std::string_view write : c.writes) {
        writes += testing::PrintToString(std::string(write)) + " ";
      }
      EXPECT_EQ(Translated(glyphs, c.writes, capacity), c.shown)
          << "writes " << writes << "through " << capacity << " bytes";
    }
  }
}

// Translate against the plain rule over the stream of every byte, with line ends, lone CRs and
// LFs among them: in writes of every small size, into outputs of every size from the least that
// makes progress, in a set of two-byte glyphs and in UTF-8, every byte comes out once and in order.
TEST(TerminalGlyphsTest, TranslationInPiecesFollowsThePlainRule) {
  std::string stream;
  for (int byte = 0; byte < 256; ++byte) stream.push_back(static_cast<char>(byte));
  stream += "\r\n\r\r\n\n\n\r\r\rx\r\n\r";
  for (int byte = 255; byte >= 0; --byte) stream.push_back(static_cast<char>(byte));
  for (const char* codeset : {"UTF-8", "GB18030"}) {
    TerminalGlyphs reference;
    reference.Build(codeset);
    for (size_t piece = 1; piece <= 7; ++piece) {
      std::vector<size_t> cuts;
      for (size_t at = piece; at < stream.size(); at += piece) cuts.push_back(at);
      const std::string expected = ShownPlainly(reference, stream, cuts);
      for (size_t capacity = kMaxShownPerByte; capacity <= 20; ++capacity) {
        TerminalGlyphs glyphs = reference;
        EXPECT_EQ(Translated(glyphs, Writes(stream, cuts), capacity), expected)
            << codeset << ", writes of " << piece << ", capacity " << capacity;
      }
    }
  }
}

}  // namespace
}  // namespace zavtok
