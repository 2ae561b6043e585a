#include "platform/terminal_glyphs.h"

#include <iconv.h>

#include <cstdint>
#include <cstring>

namespace zavtok {

namespace {

// Code page 437 as the PC screen draws it: bytes 0 to 31 and then 128 to 255. NUL is a blank.
constexpr char32_t kLowGlyphs[32] = {
    U' ',      U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',
    U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',
    U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',
    U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC',
};
constexpr char32_t kHouse = U'\u2302';  // byte 127
constexpr char32_t kHighGlyphs[128] = {
    U'\u00C7', U'\u00FC', U'\u00E9', U'\u00E2', U'\u00E4', U'\u00E0', U'\u00E5', U'\u00E7',
    U'\u00EA', U'\u00EB', U'\u00E8', U'\u00EF', U'\u00EE', U'\u00EC', U'\u00C4', U'\u00C5',
    U'\u00C9', U'\u00E6', U'\u00C6', U'\u00F4', U'\u00F6', U'\u00F2', U'\u00FB', U'\u00F9',
    U'\u00FF', U'\u00D6', U'\u00DC', U'\u00A2', U'\u00A3', U'\u00A5', U'\u20A7', U'\u0192',
    U'\u00E1', U'\u00ED', U'\u00F3', U'\u00FA', U'\u00F1', U'\u00D1', U'\u00AA', U'\u00BA',
    U'\u00BF', U'\u2310', U'\u00AC', U'\u00BD', U'\u00BC', U'\u00A1', U'\u00AB', U'\u00BB',
    U'\u2591', U'\u2592', U'\u2593', U'\u2502', U'\u2524', U'\u2561', U'\u2562', U'\u2556',
    U'\u2555', U'\u2563', U'\u2551', U'\u2557', U'\u255D', U'\u255C', U'\u255B', U'\u2510',
    U'\u2514', U'\u2534', U'\u252C', U'\u251C', U'\u2500', U'\u253C', U'\u255E', U'\u255F',
    U'\u255A', U'\u2554', U'\u2569', U'\u2566', U'\u2560', U'\u2550', U'\u256C', U'\u2567',
    U'\u2568', U'\u2564', U'\u2565', U'\u2559', U'\u2558', U'\u2552', U'\u2553', U'\u256B',
    U'\u256A', U'\u2518', U'\u250C', U'\u2588', U'\u2584', U'\u258C', U'\u2590', U'\u2580',
    U'\u03B1', U'\u00DF', U'\u0393', U'\u03C0', U'\u03A3', U'\u03C3', U'\u00B5', U'\u03C4',
    U'\u03A6', U'\u0398', U'\u03A9', U'\u03B4', U'\u221E', U'\u03C6', U'\u03B5', U'\u2229',
    U'\u2261', U'\u00B1', U'\u2265', U'\u2264', U'\u2320', U'\u2321', U'\u00F7', U'\u2248',
    U'\u00B0', U'\u2219', U'\u00B7', U'\u221A', U'\u207F', U'\u00B2', U'\u25A0', U'\u00A0',
};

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

char32_t Cp437Glyph(unsigned char byte) {
  if (byte < 32) return kLowGlyphs[byte];
  if (byte == 127) return kHouse;
  if (byte > 127) return kHighGlyphs[byte - 128];
  return byte;
}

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
    // takes the cursor off its line: with an LF the two are the line end, before anything else
    // the CR shows as its glyph. A database line never holds a CR, which ends lines, so every
    // CR LF is the report's own, and an LF anywhere else is a database byte. The report opens
    // with its banner line, before any byte of the database; the answers to --help and
    // --version, which hold nothing of a database, end their lines with an LF alone and no CR.
    const unsigned char* form = forms_[byte];
    size_t length = sizes_[byte];
    size_t waited = 0;
    if (carriage_return_waits_) {
      if (byte == '\n') {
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
