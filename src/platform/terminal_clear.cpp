#include "platform/terminal_clear.h"

#include <cstring>

// After the standard headers: term.h defines a macro for every capability name.
#include <term.h>

namespace zavtok {

namespace {

bool IsPaddingCharacter(char c) {
  return (c >= '0' && c <= '9') || c == '.' || c == '*' || c == '/';
}

size_t Copy(std::string_view text, char* out, size_t capacity) {
  if (text.size() > capacity) return 0;
  std::memcpy(out, text.data(), text.size());
  return text.size();
}

}  // namespace

size_t WithoutPadding(std::string_view capability, char* out, size_t capacity) {
  size_t size = 0;
  size_t i = 0;
  while (i < capability.size()) {
    if (capability.substr(i, 2) == "$<") {
      size_t end = i + 2;
      while (end < capability.size() && IsPaddingCharacter(capability[end])) ++end;
      // Only a delay with its closing bracket is padding; anything else is text to send.
      if (end < capability.size() && capability[end] == '>' && end > i + 2) {
        i = end + 1;
        continue;
      }
    }
    if (size == capacity) return 0;
    out[size++] = capability[i++];
  }
  return size;
}

size_t ClearSequence(int fd, char* out, size_t capacity) {
  int result = 0;
  // setupterm answers 0 (curses' OK) when it found the entry of the terminal type.
  if (setupterm(nullptr, fd, &result) != 0) return Copy(kAnsiClear, out, capacity);
  // An entry without `clear` is a terminal that cannot clear, such as "dumb": nothing is sent.
  const char* clear = tigetstr("clear");
  size_t size = 0;
  if (clear != nullptr && clear != reinterpret_cast<char*>(-1)) {
    size = WithoutPadding(clear, out, capacity);
    if (size == 0) size = Copy(kAnsiClear, out, capacity);
  }
  del_curterm(cur_term);
  return size;
}

}  // namespace zavtok
