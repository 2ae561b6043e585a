// The built program's forms for tools, read by a JSON parser nobody here wrote: every line of the
// json form on the sample database, which has faults of every kind, is one object to python3.
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "e2e/process.h"

namespace zavtok {
namespace {

// The path of `name` in the directories of PATH, or "" where it is in none.
std::string FindProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string directories = path == nullptr ? "" : path;
  size_t start = 0;
  while (start <= directories.size()) {
    const size_t end = std::min(directories.find(':', start), directories.size());
    const std::string candidate =
        (end == start ? "." : directories.substr(start, end - start)) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return "";
}

// Reads the json form as bytes, so that no line end but LF splits it: every byte printable ASCII
// or LF, each line one object, and the last the summary of a run that reached its end. Prints
// how many lines there are.
constexpr char kReadJsonLines[] =
    "import json, sys\n"
    "data = sys.stdin.buffer.read()\n"
    "assert data.endswith(b'\\n'), 'the output does not end with LF'\n"
    "assert all(32 <= b < 127 or b == 10 for b in data), 'a byte not printable ASCII'\n"
    "objects = [json.loads(line.decode('ascii')) for line in data[:-1].split(b'\\n')]\n"
    "assert all(isinstance(o, dict) for o in objects), 'a line that is no object'\n"
    "assert objects[-1]['complete'] is True, 'the last line is no summary of a whole run'\n"
    "print(len(objects))\n";

TEST(FormsTest, EveryJsonLineOfTheSampleParsesInPython) {
  ScratchDirectory scratch;
  Launch run;
  run.directory = ZAVTOK_SAMPLE_DIR;
  run.arguments = {"--format=json"};
  run.output = Path(scratch / "sample.json");
  const Outcome zavtok = RunProgram(ZAVTOK_BINARY, run);
  ASSERT_EQ(zavtok.status, 0) << zavtok.errors;
  EXPECT_EQ(zavtok.errors, "");

  const std::string python = FindProgram("python3");
  if (python.empty()) GTEST_SKIP() << "python3 is not installed";
  Launch parse;
  parse.directory = scratch.path();
  parse.input = Path(scratch / "sample.json");
  parse.arguments = {"-c", kReadJsonLines};
  const Outcome parsed = RunProgram(python, parse);
  ASSERT_EQ(parsed.status, 0) << parsed.errors;
  const std::string json = ReadFile(scratch / "sample.json");
  // The sample draws diagnostics of every kind: far more lines than the summary alone.
  const auto lines = std::count(json.begin(), json.end(), '\n');
  EXPECT_GT(lines, 10);
  EXPECT_EQ(parsed.output, std::to_string(lines) + "\n");
}

}  // namespace
}  // namespace zavtok
