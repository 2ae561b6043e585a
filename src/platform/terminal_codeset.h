// The name of the character set a terminal shows, as the locale of the environment gives it. Only
// asks the C library; the glyphs built from the name are TerminalGlyphs' affair.
#ifndef ZAVTOK_PLATFORM_TERMINAL_CODESET_H_
#define ZAVTOK_PLATFORM_TERMINAL_CODESET_H_

#include <cstddef>

namespace zavtok {

// Copies the NUL-terminated `name` into out[0, capacity) with its NUL when it fits whole;
// otherwise (or for a null `name`) stores the empty name. Writes nothing past out[capacity - 1].
// `capacity` must be at least 1.
void CopyCodesetName(const char* name, char* out, size_t capacity);

// Stores in out[0, capacity) the codeset of the LC_CTYPE locale named `locale` ("" for the one
// the environment chooses), or the empty name when that locale does not exist or its codeset
// does not fit. LC_CTYPE is set only to ask, then put back, so that nothing else in the run sees
// a locale.
void LocaleCodeset(const char* locale, char* out, size_t capacity);

}  // namespace zavtok

#endif  // ZAVTOK_PLATFORM_TERMINAL_CODESET_H_
