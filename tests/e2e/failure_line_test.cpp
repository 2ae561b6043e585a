// The built program's failure line for names too long for it: the line that names a file and the
// reason it failed keeps the reason whole, and shortens the name, in its middle, with "..." where
// it left bytes out.
#include <sys/stat.h>

#include <climits>
#include <cstdlib>

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "e2e/process.h"

namespace zavtok {
namespace {

// The longest line a message may be, its LF aside.
constexpr size_t kLongestLine = 512;

// Checks that `line` (without its LF) reads `before`, then `name` as a failure line shows it,
// then `after`: the name whole, or its first and last bytes with "..." between, the line then as
// long as a line may be.
void ExpectNameShortenedBetween(std::string_view line, std::string_view before,
                                std::string_view name, std::string_view after) {
  ASSERT_TRUE(line.starts_with(before)) << line;
  ASSERT_TRUE(line.ends_with(after)) << line;
  ASSERT_LE(line.size(), kLongestLine);
  const std::string_view shown =
      line.substr(before.size(), line.size() - before.size() - after.size());
  if (shown == name) return;
  EXPECT_EQ(line.size(), kLongestLine) << "shortened further than the line needs";
  const size_t cut = shown.find("...");
  ASSERT_NE(cut, std::string_view::npos) << shown;
  EXPECT_TRUE(name.starts_with(shown.substr(0, cut))) << shown;
  EXPECT_TRUE(name.ends_with(shown.substr(cut + 3))) << shown;
  EXPECT_GT(cut, 100u) << "most of the room left to the name";
}

// A FILE of a thousand bytes that does not exist, one longer than a name may be, and a long path
// to a directory: one line each, the reason at its end.
TEST(FailureLineTest, LongFileNameIsShortenedAndTheReasonKept) {
  ScratchDirectory directory;
  std::string deep;
  for (int level = 0; level < 8; ++level) {
    deep += (level == 0 ? "" : "/") + std::string(200, static_cast<char>('a' + level));
    ASSERT_EQ(mkdir((directory / deep).c_str(), 0755), 0);
  }
  struct Case {
    std::string file;
    std::string reason;
  };
  // A thousand bytes in four names (none longer than a file system takes), and in one name.
  std::string missing;
  for (int part = 0; part < 4; ++part) missing += (part == 0 ? "" : "/") + std::string(249, 'z');
  missing += "z";
  ASSERT_EQ(missing.size(), 1000u);
  const Case cases[] = {
      {missing, "No such file or directory"},
      {std::string(1000, 'z'), "File name too long"},
      {deep, "Is a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    Launch launch;
    launch.directory = directory.path();
    launch.arguments = {c.file};
    const Outcome outcome = RunProgram(ZAVTOK_BINARY, launch);
    EXPECT_EQ(outcome.status, 1);
    ASSERT_TRUE(outcome.errors.ends_with("\n")) << outcome.errors;
    const std::string_view line(outcome.errors.data(), outcome.errors.size() - 1);
    ASSERT_EQ(line.find('\n'), std::string_view::npos) << "more than one line: " << outcome.errors;
    ExpectNameShortenedBetween(line, "zavtok: ", c.file, ": " + c.reason);
  }
}

// A note names the database twice with -n, at the line's head and in its text: with a name of a
// thousand bytes both are shortened and the note's own words still end the line.
TEST(FailureLineTest, NoteOnALongFileNameKeepsItsWords) {
  ScratchDirectory directory;
  std::string name;
  for (int part = 0; part < 4; ++part) {
    name += (part == 0 ? "" : "/") + std::string(249, static_cast<char>('p' + part));
    if (part < 3) {
      ASSERT_EQ(mkdir((directory / name).c_str(), 0755), 0);
    }
  }
  name += "z";
  directory.Write(name, "");
  Launch launch;
  launch.directory = directory.path();
  launch.arguments = {"-n", name};
  const Outcome outcome = RunProgram(ZAVTOK_BINARY, launch);
  EXPECT_EQ(outcome.status, 0);
  ASSERT_TRUE(outcome.errors.ends_with(" holds no entry line\n")) << outcome.errors;
  const std::string_view line(outcome.errors.data(), outcome.errors.size() - 1);
  ASSERT_EQ(line.find('\n'), std::string_view::npos) << "more than one line: " << outcome.errors;
  EXPECT_LE(line.size(), kLongestLine);
  EXPECT_TRUE(line.starts_with(name.substr(0, 100))) << line;
  EXPECT_NE(line.find(":1: note: " + name.substr(0, 100)), std::string_view::npos) << line;
}

// The database not found in a directory whose name is thousands of bytes long: the line names the
// database, the reason and, shortened, the directory looked in, its closing parenthesis kept.
TEST(FailureLineTest, LongDirectoryLookedInIsShortenedAndTheLineEnds) {
  ScratchDirectory directory;
  // As the system names it, through any link on the way.
  char real[4096];
  ASSERT_NE(realpath(directory.path().c_str(), real), nullptr);
  std::string deep = real;
  for (int level = 0; level < 15; ++level) {
    deep += "/" + std::string(200, static_cast<char>('a' + level));
    ASSERT_EQ(mkdir(deep.c_str(), 0755), 0);
  }
  Launch launch;
  launch.directory = deep;
  const Outcome outcome = RunProgram(ZAVTOK_BINARY, launch);
  EXPECT_EQ(outcome.status, 1);
  ASSERT_TRUE(outcome.errors.ends_with("\n")) << outcome.errors;
  const std::string_view line(outcome.errors.data(), outcome.errors.size() - 1);
  ExpectNameShortenedBetween(line, "zavtok: QUARVEL.TXT: No such file or directory (looked in ",
                             deep, ")");
}

}  // namespace
}  // namespace zavtok
