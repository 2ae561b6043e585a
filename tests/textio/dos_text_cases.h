// How DOS text becomes lines, as a table of file bytes and the lines delivered. Run against the
// line reader (line_reader_test.cpp) and against the fuzzer's reference checker.
#ifndef ZAVTOK_TESTS_TEXTIO_DOS_TEXT_CASES_H_
#define ZAVTOK_TESTS_TEXTIO_DOS_TEXT_CASES_H_

#include <string>
#include <vector>

namespace zavtok {

struct DosTextCase {
  std::string bytes;
  std::vector<std::string> lines;
};

inline std::vector<DosTextCase> DosTextCases() {
  std::string with_ctrl_z = std::string(300, 'x') + "\r\nB\r\n";
  with_ctrl_z[280] = '\x1A';
  return {
      {"", {}},
      {"A\r\n", {"A"}},
      {"A\r\nB", {"A", "B"}},
      {"A\r\n\r\n", {"A", ""}},
      {"\r\n", {""}},
      {"A\rB\r\n", {"A", "B"}},
      {"A\r", {"A"}},
      {"A\r\n\r", {"A", ""}},
      {"A\r\r\nB", {"A", "", "B"}},
      {"A\nB\r\n", {"A\nB"}},
      {"A\nB\n", {"A\nB\n"}},
      {"A\r\n\nB\r\n", {"A", "\nB"}},
      {"A\n\rB", {"A\n", "B"}},
      {"\x1A", {}},
      {"A\r\n\x1A", {"A"}},
      {"A\r\n\x1A"
       "B\r\n",
       {"A"}},
      {"AB\x1A"
       "C\r\nD\r\n",
       {"AB"}},
      {std::string("A\0\t\xFF"
                   "B\r\n",
                   7),
       {std::string("A\0\t\xFF"
                    "B",
                    5)}},
      {std::string(300, 'x') + "\r\nB\r\n", {std::string(255, 'x'), "B"}},
      {std::string(255, 'x') + "\r\nB", {std::string(255, 'x'), "B"}},
      {std::string(256, 'x') + "\n\r\nB", {std::string(255, 'x'), "B"}},
      {with_ctrl_z, {std::string(255, 'x')}},
      {std::string(127, 'A') + "\r\nB", {std::string(127, 'A'), "B"}},
      {std::string(255, 'x') + "\x1A", {std::string(255, 'x')}},
      {std::string(254, 'x') + "\r\n" + std::string(255, 'y') + "\r\n",
       {std::string(254, 'x'), std::string(255, 'y')}},
      {std::string(600, 'x'), {std::string(255, 'x')}},
      // A file converted to CR LF twice: a blank line after every line.
      {"A\r\r\nB\r\r\n", {"A", "", "B", ""}},
      {std::string(127, 'A') + "\rB", {std::string(127, 'A'), "B"}},
      {std::string(127, 'A') + "\r\r\nB", {std::string(127, 'A'), "", "B"}},
      // UTF-8 and code page 437 bytes stand in a line as they are, the limit cutting a sequence.
      {"caf\xC3\xA9\r\n\xEF\xBF\xBD\r\n\xC9\xCD\xBB",
       {"caf\xC3\xA9", "\xEF\xBF\xBD", "\xC9\xCD\xBB"}},
      {std::string(254, 'x') + "\xE2\x94\x80\r\nB", {std::string(254, 'x') + "\xE2", "B"}},
  };
}

}  // namespace zavtok

#endif  // ZAVTOK_TESTS_TEXTIO_DOS_TEXT_CASES_H_
