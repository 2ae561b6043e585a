#include "platform/terminal_codeset.h"

#include <langinfo.h>

#include <clocale>
#include <cstring>

namespace zavtok {

void CopyCodesetName(const char* name, char* out, size_t capacity) {
  out[0] = '\0';
  if (name != nullptr && std::strlen(name) < capacity) std::strcpy(out, name);
}

void LocaleCodeset(const char* locale, char* out, size_t capacity) {
  // The C library takes locale names of at most 255 bytes: any the caller set is put back whole.
  char previous[256] = "C";
  CopyCodesetName(std::setlocale(LC_CTYPE, nullptr), previous, sizeof previous);
  if (previous[0] == '\0') std::strcpy(previous, "C");
  out[0] = '\0';
  if (std::setlocale(LC_CTYPE, locale) != nullptr)
    CopyCodesetName(::nl_langinfo(CODESET), out, capacity);
  std::setlocale(LC_CTYPE, previous);
}

}  // namespace zavtok
