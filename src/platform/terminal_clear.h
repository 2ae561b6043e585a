// The bytes that clear the terminal on standard output and put its cursor home, as its terminfo
// entry gives them. Only finds the bytes; writing them is the caller's affair.
#ifndef ZAVTOK_PLATFORM_TERMINAL_CLEAR_H_
#define ZAVTOK_PLATFORM_TERMINAL_CLEAR_H_

#include <cstddef>
#include <string_view>

namespace zavtok {

// What clears a terminal that has no usable terminfo entry: cursor home, then erase the screen.
inline constexpr std::string_view kAnsiClear = "\x1b[H\x1b[2J";

// Copies a terminfo string into out[0, capacity) without its padding delays ("$<50>", "$<5*/>"),
// which a terminal of today does not need. Answers the size, or 0 when it does not fit.
size_t WithoutPadding(std::string_view capability, char* out, size_t capacity);

// Stores in out[0, capacity) the `clear` capability of the terminal type that TERM names, for
// the terminal on `fd`; kAnsiClear when there is no usable entry. Answers the size: 0 when the
// entry says the terminal cannot clear.
size_t ClearSequence(int fd, char* out, size_t capacity);

}  // namespace zavtok

#endif  // ZAVTOK_PLATFORM_TERMINAL_CLEAR_H_
