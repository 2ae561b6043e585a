// How the report's bytes look on a terminal: each byte as the glyph code page 437 gives it, in
// the terminal's character set, so that no byte of the database can drive the terminal. Owns the
// 256-entry table, built once; it does not know whether standard output is a terminal.
#ifndef ZAVTOK_PLATFORM_TERMINAL_GLYPHS_H_
#define ZAVTOK_PLATFORM_TERMINAL_GLYPHS_H_

#include <cstddef>
#include <string_view>

namespace zavtok {

// The longest glyph, in bytes of any character set the table is built for.
inline constexpr size_t kMaxGlyphSize = 4;

// The Unicode character that code page 437 shows for `byte`: the graphic forms for the control
// bytes 1 to 31 and 127 (a small circle for TAB, an arrow for ESC), a blank for NUL.
char32_t Cp437Glyph(unsigned char byte);

class TerminalGlyphs {
 public:
  // The table of a terminal that shows ASCII only: printable ASCII (and NUL's blank) as itself,
  // a control byte in caret notation (^I, ^[, ^?), a byte above 127 as '?'.
  TerminalGlyphs();

  // Rebuilds the table for the character set named `codeset` (a name iconv knows, such as
  // nl_langinfo(CODESET) gives). A glyph the set cannot show, or whose form there holds a
  // control byte, falls back to the form the ASCII table gives; an unknown set gives that table.
  void Build(const char* codeset);

  // What `byte` shows as. CR, LF, BEL and BS are themselves, so they keep their effect.
  std::string_view Glyph(unsigned char byte) const {
    return {reinterpret_cast<const char*>(forms_[byte]), sizes_[byte]};
  }

  // Puts the glyphs of data[0, size) into out[0, capacity), stopping before the first glyph that
  // does not fit; stores in *taken how many bytes of `data` were shown and answers the count of
  // bytes put into `out`. `capacity` must be at least kMaxGlyphSize for progress.
  size_t Translate(const unsigned char* data, size_t size, unsigned char* out, size_t capacity,
                   size_t* taken) const;

 private:
  void SetFallback(unsigned char byte);

  unsigned char forms_[256][kMaxGlyphSize];
  unsigned char sizes_[256];
};

}  // namespace zavtok

#endif  // ZAVTOK_PLATFORM_TERMINAL_GLYPHS_H_
