// Two ways a database is spoilt without a visible fault, made here by the tools that spoil it, on
// the built program: re-saved as UTF-8 (iconv from code page 437, as a UTF-8 editor saves it) and
// converted to DOS line ends twice (unix2dos, then a sed that appends a CR to every line). Each
// fails --strict with its note, in the report form on standard error and in the gcc form at its
// line and column; the fix each note and the README give makes the database pass again.
#include <gtest/gtest.h>

#include <string>

#include "e2e/process.h"
#include "e2e/tool_run.h"
#include "report_text.h"

namespace zavtok {
namespace {

// A clean database of code page 437 text with accented letters: u umlaut 81, a umlaut 84, e acute
// 82, none of them a byte that can begin a UTF-8 sequence.
const std::string kCodePage437 =
    "; Lieferanten\r\n"
    "V\t0E11\tM\x81ller Ger\x84te\r\n"
    "D\t0001\tCarte r\x82seau\r\n";

class ResavedDatabaseTest : public ::testing::Test {
 protected:
  // Runs the shell command `script` in the scratch directory, which must succeed.
  void Shell(const std::string& script) {
    const Outcome run = shell_.Run(directory_.path(), {"sh", "-c", script});
    ASSERT_EQ(run.status, 0) << script << ": " << run.errors;
  }

  // zavtok --strict with `options` on the scratch directory's QUARVEL.TXT.
  Outcome Strict(const std::string& options = "") {
    return shell_.Run(directory_.path(), {"sh", "-c", "zavtok --strict " + options});
  }

  void SkipWithout(const char* program) {
    if (FindProgram(program).empty()) GTEST_SKIP() << program << " is not installed";
  }

  ToolShell shell_;
  ScratchDirectory directory_;
};

TEST_F(ResavedDatabaseTest, DatabaseResavedAsUtf8FailsStrictWithItsNote) {
  SkipWithout("iconv");
  directory_.Write("QUARVEL.TXT", kCodePage437);
  Outcome run = Strict();
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(run.errors, "");

  Shell("iconv -f CP437 -t UTF-8 QUARVEL.TXT > saved && mv saved QUARVEL.TXT");
  ASSERT_EQ(ReadFile(directory_ / "QUARVEL.TXT"),
            "; Lieferanten\r\n"
            "V\t0E11\tM\xC3\xBCller Ger\xC3\xA4te\r\n"
            "D\t0001\tCarte r\xC3\xA9seau\r\n")
      << "iconv did not save it as a UTF-8 editor would";
  const std::string note =
      "2 lines hold UTF-8 text, but this format is code page 437 (iconv -f UTF-8 -t CP437 "
      "converts them); the first is line 2";
  run = Strict();
  EXPECT_EQ(run.status, 3);
  EXPECT_EQ(run.output, ExpectedReport("  0.1", {}, {.vendors = 1, .devices = 1, .comments = 1}));
  EXPECT_EQ(run.errors, "zavtok: note: " + note + "\n");
  // The first byte of the first UTF-8 sequence: the ninth of line 2.
  run = Strict("--format=gcc");
  EXPECT_EQ(run.status, 3);
  EXPECT_EQ(run.output, "QUARVEL.TXT:2:9: warning: " + note + "\n");

  // What the note says converts it back.
  Shell("iconv -f UTF-8 -t CP437 QUARVEL.TXT > saved && mv saved QUARVEL.TXT");
  EXPECT_EQ(ReadFile(directory_ / "QUARVEL.TXT"), kCodePage437);
  run = Strict();
  EXPECT_EQ(run.status, 0) << run.errors;
}

TEST_F(ResavedDatabaseTest, DatabaseConvertedToDosLineEndsTwiceFailsStrictWithItsNote) {
  SkipWithout("unix2dos");
  SkipWithout("sed");
  directory_.Write("QUARVEL.TXT", "V\t0E11\tNorthwind\nD\t0001\tBridge\n");
  Shell("unix2dos -q QUARVEL.TXT");
  ASSERT_EQ(ReadFile(directory_ / "QUARVEL.TXT"), "V\t0E11\tNorthwind\r\nD\t0001\tBridge\r\n");
  Outcome run = Strict();
  EXPECT_EQ(run.status, 0) << run.errors;

  // unix2dos leaves CR LF as it is; a second conversion that appends a CR to every line does not.
  Shell("sed 's/$/\\r/' QUARVEL.TXT > converted && mv converted QUARVEL.TXT");
  ASSERT_EQ(ReadFile(directory_ / "QUARVEL.TXT"), "V\t0E11\tNorthwind\r\r\nD\t0001\tBridge\r\r\n");
  const std::string note =
      "2 lines end with a CR alone, not CR LF (a file converted to DOS line ends twice has CR CR "
      "LF); the first is line 1";
  run = Strict();
  EXPECT_EQ(run.status, 3);
  // Every line is followed by a blank one.
  EXPECT_EQ(run.output, ExpectedReport("  0.0", {}, {.vendors = 1, .devices = 1, .blanks = 2}));
  EXPECT_EQ(run.errors, "zavtok: note: " + note + "\n");
  // The CR just past the line's 16 bytes.
  run = Strict("--format=gcc");
  EXPECT_EQ(run.status, 3);
  EXPECT_EQ(run.output, "QUARVEL.TXT:1:17: warning: " + note + "\n");

  // The README's fix.
  Shell("sed -i 's/\\r*$/\\r/' QUARVEL.TXT");
  EXPECT_EQ(ReadFile(directory_ / "QUARVEL.TXT"), "V\t0E11\tNorthwind\r\nD\t0001\tBridge\r\n");
  run = Strict();
  EXPECT_EQ(run.status, 0) << run.errors;
}

}  // namespace
}  // namespace zavtok
