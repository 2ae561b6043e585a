// The note on a Ctrl-Z that ends the text, on the built program: it tells of bytes after the Ctrl-Z
// that were not checked, and only where there are such bytes in the database. A pipe whose last
// byte is the Ctrl-Z has none; a regular file whose size ends at the Ctrl-Z has none either, also
// when it grows while the run reads it (the interposer library of e2e/interposer.h appends to it
// between the program's look at its size and its first read).
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "e2e/interposer.h"
#include "e2e/process.h"
#include "report_text.h"

namespace zavtok {
namespace {

const std::string kText = DosLines({"V\t0001\tx"});
const std::string kSummary = ExpectedSummary({.vendors = 1});

// The database through a pipe: cat writes it whole, and the program reads it as "-".
Outcome RunOnPipe(const ScratchDirectory& directory, const std::string& database) {
  directory.Write("input.txt", database);
  Launch launch;
  launch.directory = directory.path();
  launch.arguments = {"-c", "cat input.txt | " + std::string(ZAVTOK_BINARY) + " -"};
  return RunProgram("/bin/sh", launch);
}

TEST(CtrlZNoteTest, PipeTellsOfBytesAfterTheCtrlZOnlyWhereThereAreSome) {
  ScratchDirectory directory;
  const std::string report = kExpectedBanner + "(standard input) :   0.0Kb\r\n\r\n" + kSummary;
  struct Case {
    const char* what;
    std::string database;
    std::string errors;
  };
  const Case cases[] = {
      {"the Ctrl-Z is the last byte", kText + "\x1A", ""},
      {"two Ctrl-Z end the pipe", kText + "\x1A\x1A",
       "zavtok: note: a Ctrl-Z at line 2 ends the text; the bytes after it were not checked\n"},
      {"a line after the Ctrl-Z", kText + "\x1AV\t0002\ty\r\n",
       "zavtok: note: a Ctrl-Z at line 2 ends the text; the bytes after it were not checked\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome run = RunOnPipe(directory, c.database);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, report);
    EXPECT_EQ(run.errors, c.errors);
  }
}

// The file ends at its Ctrl-Z when the program asks its size; then, before the first read, a line
// is appended. The bytes after the Ctrl-Z came after the run began: no note.
TEST(CtrlZNoteTest, RegularFileThatGrowsAfterItsCtrlZGetsNoNote) {
  if (access(kEnvProgram, X_OK) != 0) GTEST_SKIP() << kEnvProgram << " is not there";
  ScratchDirectory directory;
  directory.Write("QUARVEL.TXT", kText + "\x1A");
  Launch launch;
  launch.directory = directory.path();
  launch.arguments = InterposedArguments({{kInterposeGrow, directory / "QUARVEL.TXT"},
                                          {kInterposeGrowBytes, "V\t0002\ty\r\n"},
                                          {kInterposeLog, directory / "log"}},
                                         {});
  const Outcome run = RunProgram(kEnvProgram, launch);
  ASSERT_EQ(ReadFile(directory / "log"), "grew by 10\n") << "the library did not act as planned";
  EXPECT_EQ(ReadFile(directory / "QUARVEL.TXT"), kText + "\x1AV\t0002\ty\r\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, ExpectedReport("  0.0", {}, {.vendors = 1}));
  EXPECT_EQ(run.errors, "");
}

}  // namespace
}  // namespace zavtok
