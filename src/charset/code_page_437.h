// Code page 437, the character set of the database and of the report: the Unicode character each
// byte shows as on the PC screen. A table and nothing else, so that the terminal's glyphs and the
// forms made for tools take it from one place.
#ifndef ZAVTOK_CHARSET_CODE_PAGE_437_H_
#define ZAVTOK_CHARSET_CODE_PAGE_437_H_

namespace zavtok {

// The Unicode character that code page 437 shows for `byte`: the graphic forms for the control
// bytes 1 to 31 and 127 (a small circle for TAB, a bullet for BEL, an arrow for ESC), a blank for
// NUL, and printable ASCII as itself.
char32_t Cp437Glyph(unsigned char byte);

}  // namespace zavtok

#endif  // ZAVTOK_CHARSET_CODE_PAGE_437_H_
