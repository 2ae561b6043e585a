// The json form's "file" for names that are not ASCII, on the built program: a name's valid UTF-8
// characters are themselves, escaped as \uXXXX (a surrogate pair above the Basic Multilingual
// Plane), and every other byte is the code page 437 character it shows. Each name is read back by
// python3's json module, which must find exactly those characters.
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "e2e/process.h"

namespace zavtok {
namespace {

// For each summary line of the json form on standard input, the characters of its "file" as
// python3 reads them: their code points in hexadecimal, one line a name.
constexpr char kReadNames[] =
    "import json, sys\n"
    "data = sys.stdin.buffer.read()\n"
    "assert all(32 <= b < 127 or b == 10 for b in data), 'a byte not printable ASCII'\n"
    "assert data.endswith(b'\\n'), 'the output does not end with LF'\n"
    "for line in data.decode('ascii').split('\\n')[:-1]:\n"
    "    o = json.loads(line)\n"
    "    if 'size' in o:\n"
    "        print(' '.join('%x' % ord(c) for c in o['file']))\n";

struct Name {
  const char* what;
  std::string bytes;    // the file's name; each begins with "a", so that none is an option
  std::string escaped;  // the JSON string the summary holds, without its quotes
  std::string read;     // the code points python3 reads from it
};

TEST(JsonNamesTest, NameIsItsUtf8CharactersAndTheGlyphsOfItsOtherBytes) {
  const std::string python = FindProgram("python3");
  if (python.empty()) GTEST_SKIP() << "python3 is not installed";
  const std::vector<Name> names = {
      {"two bytes", "a\xC3\xA9", R"(a\u00e9)", "61 e9"},
      {"the first of two bytes", "a\xC2\x80", R"(a\u0080)", "61 80"},
      {"the last of two bytes", "a\xDF\xBF", R"(a\u07ff)", "61 7ff"},
      {"the first of three bytes", "a\xE0\xA0\x80", R"(a\u0800)", "61 800"},
      {"three bytes", "a\xE2\x82\xAC", R"(a\u20ac)", "61 20ac"},
      {"the last before the surrogates", "a\xED\x9F\xBF", R"(a\ud7ff)", "61 d7ff"},
      {"the first after the surrogates", "a\xEE\x80\x80", R"(a\ue000)", "61 e000"},
      {"U+F000", "a\xEF\x80\x80", R"(a\uf000)", "61 f000"},
      {"U+FFFD", "a\xEF\xBF\xBD", R"(a\ufffd)", "61 fffd"},
      {"U+FFFF", "a\xEF\xBF\xBF", R"(a\uffff)", "61 ffff"},
      {"the first of four bytes", "a\xF0\x90\x80\x80", R"(a\ud800\udc00)", "61 10000"},
      {"four bytes", "a\xF0\x9F\x98\x80", R"(a\ud83d\ude00)", "61 1f600"},
      {"four bytes of F3", "a\xF3\xBF\xBF\xBF", R"(a\udbbf\udfff)", "61 fffff"},
      {"the last of Unicode", "a\xF4\x8F\xBF\xBF", R"(a\udbff\udfff)", "61 10ffff"},
      {"characters in a row", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z",
       R"(a\u00e9\u20ac\ud83d\ude00z)", "61 e9 20ac 1f600 7a"},
      {"overlong NUL", "a\xC0\x80", R"(a\u2514\u00c7)", "61 2514 c7"},
      {"overlong in two bytes", "a\xC1\xBF", R"(a\u2534\u2510)", "61 2534 2510"},
      {"overlong in three bytes", "a\xE0\x9F\xBF", R"(a\u03b1\u0192\u2510)", "61 3b1 192 2510"},
      {"overlong NUL in three bytes", "a\xE0\x80\x80", R"(a\u03b1\u00c7\u00c7)", "61 3b1 c7 c7"},
      {"overlong in four bytes", "a\xF0\x8F\xBF\xBF", R"(a\u2261\u00c5\u2510\u2510)",
       "61 2261 c5 2510 2510"},
      {"the first surrogate", "a\xED\xA0\x80", R"(a\u03c6\u00e1\u00c7)", "61 3c6 e1 c7"},
      {"the last surrogate", "a\xED\xBF\xBF", R"(a\u03c6\u2510\u2510)", "61 3c6 2510 2510"},
      {"beyond Unicode", "a\xF4\x90\x80\x80", R"(a\u2320\u00c9\u00c7\u00c7)", "61 2320 c9 c7 c7"},
      {"a lead byte of no length", "a\xF5\x80\x80\x80", R"(a\u2321\u00c7\u00c7\u00c7)",
       "61 2321 c7 c7 c7"},
      {"bytes that are never UTF-8", "a\xFE\xFF", R"(a\u25a0\u00a0)", "61 25a0 a0"},
      {"two bytes cut at the end", "a\xC3", R"(a\u251c)", "61 251c"},
      {"two bytes cut by a letter",
       "a\xC3"
       "b",
       R"(a\u251cb)", "61 251c 62"},
      {"two bytes cut by a lead byte", "a\xC3\xC3\xA9", R"(a\u251c\u00e9)", "61 251c e9"},
      {"three bytes cut at the end", "a\xE2\x82", R"(a\u0393\u00e9)", "61 393 e9"},
      {"three bytes cut by a letter",
       "a\xE2\x82"
       "b",
       R"(a\u0393\u00e9b)", "61 393 e9 62"},
      {"four bytes cut at the end", "a\xF0\x9F\x98", R"(a\u2261\u0192\u00ff)", "61 2261 192 ff"},
      {"four bytes cut by a letter",
       "a\xF0\x9F\x98"
       "b",
       R"(a\u2261\u0192\u00ffb)", "61 2261 192 ff 62"},
      {"a stray continuation byte", "a\x80", R"(a\u00c7)", "61 c7"},
      {"stray continuation bytes", "a\x80\x90\x80\x80", R"(a\u00c7\u00c9\u00c7\u00c7)",
       "61 c7 c9 c7 c7"},
      {"one continuation byte too many", "a\xC3\xA9\xA9", R"(a\u00e9\u2310)", "61 e9 2310"},
      {"the quote and the backslash", "a\"b\\c", R"(a\"b\\c)", "61 22 62 5c 63"},
      {"the short escapes", "a\b\t\n\f\r", R"(a\b\t\n\f\r)", "61 8 9 a c d"},
      {"other controls", "a\x01\x1F\x7F", R"(a\u0001\u001f\u007f)", "61 1 1f 7f"},
  };
  ScratchDirectory directory;
  Launch run;
  run.directory = directory.path();
  run.arguments = {"--format=json"};
  for (const Name& name : names) {
    directory.Write(name.bytes, "V\t0001\tx\r\n");
    run.arguments.push_back(name.bytes);
  }
  run.output = Path(directory / "names.json");
  const Outcome zavtok = RunProgram(ZAVTOK_BINARY, run);
  ASSERT_EQ(zavtok.status, 0) << zavtok.errors;
  EXPECT_EQ(zavtok.errors, "");

  // The summaries as the program wrote them, one a name.
  std::vector<std::string> summaries;
  const std::string json = ReadFile(directory / "names.json");
  for (size_t at = 0, end; (end = json.find('\n', at)) != std::string::npos; at = end + 1) {
    const std::string line = json.substr(at, end - at);
    if (line.find(",\"size\":") != std::string::npos) summaries.push_back(line);
  }
  Launch parse;
  parse.directory = directory.path();
  parse.input = Path(directory / "names.json");
  parse.arguments = {"-c", kReadNames};
  const Outcome parsed = RunProgram(python, parse);
  ASSERT_EQ(parsed.status, 0) << parsed.errors;
  std::vector<std::string> read;
  for (size_t at = 0, end; (end = parsed.output.find('\n', at)) != std::string::npos; at = end + 1)
    read.push_back(parsed.output.substr(at, end - at));

  ASSERT_EQ(summaries.size(), names.size());
  ASSERT_EQ(read.size(), names.size());
  for (size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(names[i].what);
    const std::string head = "{\"file\":\"" + names[i].escaped + "\",\"size\":10,";
    EXPECT_EQ(summaries[i].substr(0, std::min(summaries[i].size(), head.size())), head);
    EXPECT_EQ(read[i], names[i].read);
  }
}

}  // namespace
}  // namespace zavtok
