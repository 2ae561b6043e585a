// How the report's bytes look on a terminal: each byte as the glyph code page 437 gives it, in
// the terminal's character set, so that no byte of the database can drive the terminal; only the
// line end CR LF passes as itself. Owns the 256-entry table, built once, and whether a CR waits
// for its LF; it does not know whether standard output is a terminal.
#ifndef ZAVTOK_PLATFORM_TERMINAL_GLYPHS_H_
#define ZAVTOK_PLATFORM_TERMINAL_GLYPHS_H_

#include <cstddef>
#include <string_view>

#include "charset/code_page_437.h"

namespace zavtok {

// The longest glyph, in bytes of any character set the table is built for.
inline constexpr size_t kMaxGlyphSize = 4;

// The most that one byte given to Translate can put out: a CR that waited and turned out not to be
// a line end, then the byte's own glyph.
inline constexpr size_t kMaxShownPerByte = 2 * kMaxGlyphSize;

class TerminalGlyphs {
 public:
  // The table of a terminal that shows ASCII only: printable ASCII (and NUL's blank) as itself,
  // a control byte in caret notation (^I, ^G, ^J, ^[, ^?), a byte above 127 as '?'. No CR waits.
  TerminalGlyphs();

  // Rebuilds the table for the character set named `codeset` (a name iconv knows, such as
  // nl_langinfo(CODESET) gives). A glyph the set cannot show, whose form there holds a control
  // byte, or which the set does not read back as one fitting character, falls back to the form
  // the ASCII table gives; an unknown set gives that table.
  void Build(const char* codeset);

  // What `byte` shows as wherever it is not part of a line end: its glyph, for BEL, BS, LF and
  // CR too, so that none of them moves the cursor or rings.
  std::string_view Glyph(unsigned char byte) const {
    return {reinterpret_cast<const char*>(forms_[byte]), sizes_[byte]};
  }

  // Puts what data[0, size) shows as into out[0, capacity), stopping before the first byte whose
  // form does not fit; stores in *taken how many bytes of `data` were dealt with and answers the
  // count of bytes put into `out`. The bytes given to all calls are one stream of writes, each
  // call given the rest of one write: a CR directly followed by an LF that closes the write, also
  // when the CR closed the write before, is the line end CR LF; an LF before the stream's first CR
  // is a line end as itself; every other byte shows as its Glyph, a CR LF inside a write too. A CR
  // that ends `data` is taken but not yet put out: the next byte decides its form. `capacity` must
  // be at least kMaxShownPerByte for progress.
  size_t Translate(const unsigned char* data, size_t size, unsigned char* out, size_t capacity,
                   size_t* taken);

 private:
  void SetFallback(unsigned char byte);

  unsigned char forms_[256][kMaxGlyphSize];
  unsigned char sizes_[256];
  // The last byte taken was a CR, not put out yet.
  bool carriage_return_waits_ = false;
  // A CR has been taken: from then on only CR LF ends a line.
  bool carriage_return_seen_ = false;
};

}  // namespace zavtok

#endif  // ZAVTOK_PLATFORM_TERMINAL_GLYPHS_H_
