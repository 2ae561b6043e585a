#include "platform/terminal_glyphs.h"

#include <iconv.h>

#include <cstdint>
#include <cstring>

#include "charset/code_page_437.h"

namespace zavtok {

namespace {

// The line end, the one pair of bytes that reaches the terminal as itself.
constexpr unsigned char kCarriageReturn = '\r';
constexpr unsigned char kLineEnd[2] = {kCarriageReturn, '\n'};

size_t EncodeUtf8(char32_t c, char* out) {
  if (c < 0x80) {
    out[0] = static_cast<char>(c);
    return 1;
  }
  if (c < 0x800) {
    out[0] = static_cast<char>(0xC0 | (c >> 6));
    out[1] = static_cast<char>(0x80 | (c & 0x3F));
    return 2;
  }
  out[0] = static_cast<char>(0xE0 | (c >> 12));
  out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  out[2] = static_cast<char>(0x80 | (c & 0x3F));
  return 3;
}

// A form is safe when no byte of it is a control byte to the terminal. In a multi-byte form the
// bytes from 128 to 159 are parts of a character; alone they are the 8-bit controls (CSI is 155),
// and a stateful set's shift sequences begin with ESC.
bool SafeForm(const unsigned char* form, size_t size) {
  if (size == 0) return false;
  for (size_t i = 0; i < size; ++i) {
    if (form[i] < 0x20 || form[i] == 0x7F) return false;
  }
  return size > 1 || form[0] < 0x80 || form[0] > 0x9F;
}

// True when the set that `from_set` reads takes form[0, size) whole, from its initial state and
// back to it, as one character that is the glyph or shows much like it (a set's own yen sign for
// a backslash, a fullwidth cent): never a control of the set, nor a letter or digit standing in
// for another character. A few converters write a form for a character they cannot read back,
// or the set's substitute control byte in its place.
bool ReadsBackAs(iconv_t from_set, const unsigned char* form, size_t size, char32_t glyph) {
  iconv(from_set, nullptr, nullptr, nullptr, nullptr);
  char* in = reinterpret_cast<char*>(const_cast<unsigned char*>(form));
  size_t in_left = size;
  unsigned char utf32[8];  // room for one character more than is taken
  char* out = reinterpret_cast<char*>(utf32);
  size_t out_left = sizeof utf32;
  if (iconv(from_set, &in, &in_left, &out, &out_left) == static_cast<size_t>(-1)) return false;
  if (iconv(from_set, nullptr, nullptr, &out, &out_left) == static_cast<size_t>(-1)) return false;
  if (in_left != 0 || sizeof utf32 - out_left != 4) return false;
  const char32_t read =
      utf32[0] | utf32[1] << 8 | utf32[2] << 16 | static_cast<char32_t>(utf32[3]) << 24;
  if (read == glyph) return true;
  const bool control = read < 0x20 || (read >= 0x7F && read <= 0x9F);
  const bool letter_or_digit =
      (read >= '0' && read <= '9') || (read >= 'A' && read <= 'Z') || (read >= 'a' && read <= 'z');
  return !control && !letter_or_digit;
}

}  // namespace

TerminalGlyphs::TerminalGlyphs() {
  for (int byte = 0; byte < 256; ++byte) SetFallback(static_cast<unsigned char>(byte));
}

void TerminalGlyphs::SetFallback(unsigned char byte) {
  // Without its glyph a byte must not pass for another byte a database line could hold: a letter
  // for a TAB would read as data. A control byte takes the caret notation of terminals, anything
  // above ASCII a question mark; a glyph that is ASCII (NUL's blank) is always there.
  const char32_t glyph = Cp437Glyph(byte);
  sizes_[byte] = 1;
  if (glyph >= 0x20 && glyph < 0x7F) {
    forms_[byte][0] = static_cast<unsigned char>(glyph);
  } else if (byte < 0x20 || byte == 0x7F) {
    forms_[byte][0] = '^';
    forms_[byte][1] = static_cast<unsigned char>(byte ^ 0x40);  // ^@ to ^_, and ^? for DEL
    sizes_[byte] = 2;
  } else {
    forms_[byte][0] = '?';
  }
}

void TerminalGlyphs::Build(const char* codeset) {
  const iconv_t failed = reinterpret_cast<iconv_t>(static_cast<intptr_t>(-1));
  const iconv_t converter = iconv_open(codeset, "UTF-8");
  const iconv_t reader = iconv_open("UTF-32LE", codeset);
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<unsigned char>(b);
    SetFallback(byte);
    if (converter == failed || reader == failed) continue;
    char utf8[4];
    size_t in_left = EncodeUtf8(Cp437Glyph(byte), utf8);
    char* in = utf8;
    unsigned char form[kMaxGlyphSize];
    char* out = reinterpret_cast<char*>(form);
    size_t out_left = sizeof form;
    // Each glyph starts from the initial shift state and returns to it.
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    if (iconv(converter, &in, &in_left, &out, &out_left) == static_cast<size_t>(-1)) continue;
    if (iconv(converter, nullptr, nullptr, &out, &out_left) == static_cast<size_t>(-1)) continue;
    const size_t size = sizeof form - out_left;
    if (!SafeForm(form, size) || !ReadsBackAs(reader, form, size, Cp437Glyph(byte))) continue;
    std::memcpy(forms_[byte], form, size);
    sizes_[byte] = static_cast<unsigned char>(size);
  }
  if (converter != failed) iconv_close(converter);
  if (reader != failed) iconv_close(reader);
}

size_t TerminalGlyphs::Translate(const unsigned char* data, size_t size, unsigned char* out,
                                 size_t capacity, size_t* taken) {
  size_t used = 0;
  size_t i = 0;
  for (; i < size; ++i) {
    const unsigned char byte = data[i];
    // A CR waits for the byte after it, so that no CR reaches the terminal without the LF that
    // takes the cursor off its line: with an LF that closes the write the two are the line end,
    // before anything else the CR shows as its glyph. Every write to a terminal closes with the
    // report's own line end, as its lines are shown one at a time; a CR LF anywhere else is the
    // bytes of a name, which may hold any byte. A database line never holds a CR, which ends
    // lines, so an LF anywhere else is a database byte. The report opens with its banner line,
    // before any byte of the database; the answers to --help and --version, which hold nothing of
    // a database, end their lines with an LF alone and no CR.
    const unsigned char* form = forms_[byte];
    size_t length = sizes_[byte];
    size_t waited = 0;
    if (carriage_return_waits_) {
      if (byte == '\n' && i + 1 == size) {
        form = kLineEnd;
        length = sizeof kLineEnd;
      } else {
        waited = sizes_[kCarriageReturn];
      }
    } else if (byte == '\n' && !carriage_return_seen_) {
      form = kLineEnd + 1;
      length = 1;
    }
    if (byte == '\r') length = 0;
    if (capacity - used < waited + length) break;
    std::memcpy(out + used, forms_[kCarriageReturn], waited);
    std::memcpy(out + used + waited, form, length);
    used += waited + length;
    carriage_return_waits_ = byte == '\r';
    carriage_return_seen_ = carriage_return_seen_ || carriage_return_waits_;
  }
  *taken = i;
  return used;
}

}  // namespace zavtok
