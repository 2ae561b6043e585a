// A library that the end-to-end tests put before the C library (LD_PRELOAD) to make the built
// program's reads and writes behave as a loaded system sometimes makes them: a write that takes
// only half of what it was given, a signal that comes in the middle of a write, a file that grows
// between the program's look at its size and its first read, a read that keeps the program
// waiting. Knobs in the environment say what it
// does, and it writes a line to a log for each thing it did, so that a test can tell that it acted.
#ifndef ZAVTOK_TESTS_E2E_INTERPOSER_H_
#define ZAVTOK_TESTS_E2E_INTERPOSER_H_

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace zavtok {

// The file to which the library appends one line for each call it changed.
inline constexpr char kInterposeLog[] = "ZAVTOK_INTERPOSE_LOG";
// "half": the first write of two bytes or more to any descriptor but standard error puts out only
// the first half of them, rounded up, and answers that count. "half, then SIGTERM": the same, and
// the process sends itself SIGTERM before the write returns, as a signal that cuts a write short.
inline constexpr char kInterposeShortWrite[] = "ZAVTOK_INTERPOSE_SHORT_WRITE";
// A path: the first read of the file at that path appends the bytes of kInterposeGrowBytes to it
// first, so that the read finds more than the file held until then.
inline constexpr char kInterposeGrow[] = "ZAVTOK_INTERPOSE_GROW";
inline constexpr char kInterposeGrowBytes[] = "ZAVTOK_INTERPOSE_GROW_BYTES";
// "N:MS": the Nth read of a regular file, counting from 1, waits MS milliseconds before it is
// made, as a read of a disk that is busy elsewhere; the log's line comes as the wait begins.
inline constexpr char kInterposeSlowRead[] = "ZAVTOK_INTERPOSE_SLOW_READ";

#if defined(ZAVTOK_INTERPOSER) && defined(ZAVTOK_BINARY)
// The arguments of env(1) that run the built program with the library and `knobs` in its
// environment (and only there: env itself runs without them), then `arguments` on its command
// line. AddressSanitizer's runtime, where the program has one, is told not to mind coming second.
inline std::vector<std::string> InterposedArguments(
    const std::vector<std::pair<std::string, std::string>>& knobs,
    const std::vector<std::string>& arguments) {
  std::vector<std::string> command = {std::string("LD_PRELOAD=") + ZAVTOK_INTERPOSER};
  const char* asan = std::getenv("ASAN_OPTIONS");
  command.push_back(std::string("ASAN_OPTIONS=") + (asan != nullptr ? asan : "") +
                    ":verify_asan_link_order=0");
  for (const auto& [name, value] : knobs) command.push_back(name + "=" + value);
  command.push_back(ZAVTOK_BINARY);
  command.insert(command.end(), arguments.begin(), arguments.end());
  return command;
}

// Where env(1) is.
inline constexpr char kEnvProgram[] = "/usr/bin/env";
#endif

}  // namespace zavtok

#endif  // ZAVTOK_TESTS_E2E_INTERPOSER_H_
