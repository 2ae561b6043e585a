// The version of the program, as the build's project names it: the banner and --version show it.
#ifndef ZAVTOK_CHECKER_VERSION_H_
#define ZAVTOK_CHECKER_VERSION_H_

#include <string_view>

namespace zavtok {

inline constexpr std::string_view kVersion = ZAVTOK_VERSION;

}  // namespace zavtok

#endif  // ZAVTOK_CHECKER_VERSION_H_
