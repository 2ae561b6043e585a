// The built program, run in a scratch directory with its handles set by each test: the exact
// report bytes, standard error and the exit status.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "e2e/process.h"
#include "report_text.h"

namespace zavtok {
namespace {

// A database with a fault of each kind of byte the format allows, and the report it draws.
const std::string kDatabase =
    std::string("; every byte the format allows\r\n") + "V\t0001\tname\r\n" +
    std::string("Q\0\tx\r\n", 6) + "D\t0001\tna\xE9me\r\n" + "D\t0001\tlone CR ends the line\r" +
    "V\t0002\tlone LF\nstays in the line\r\n" + "\r\n" + std::string(300, 'x') + "\r\n" +
    "V\t0003\tlast\r\n\x1A" + "V\t0001\tafter Ctrl-Z, never read\r\n";

const std::string kReport = kExpectedBanner + "QUARVEL.TXT   :   0.5Kb\r\n\r\n" +
                            std::string("Unknown line   : Q\0\tx\r\n", 23) +
                            "DEVICE 0001, (Vendor 0001) duplicated\r\n"
                            "Unknown line   : " +
                            std::string(52, 'x') +
                            "\r\n"
                            "\r\n"
                            "Found and checked 5 entries\r\n"
                            "\r\n"
                            "Vendors       : 3\r\n"
                            "Devices       : 2\r\n"
                            "OEM IDs       : 0\r\n"
                            "Subsystem IDs : 0\r\n"
                            "Revision IDs  : 0\r\n"
                            "X Codes       : 0\r\n"
                            "\r\n"
                            "Comment Lines : 1\r\n"
                            "Blank Lines   : 1\r\n";

// What standard error holds after a run of kDatabase: the notes on its lone LF, its lone CR, its
// long line and the Ctrl-Z that hides its last bytes.
const std::string kNotes =
    "zavtok: note: 1 line feed without a carriage return: this format ends lines with CR LF, so "
    "those lines ran together (unix2dos converts the file); it is in line 6\n"
    "zavtok: note: 1 line ends with a CR alone, not CR LF (a file converted to DOS line ends twice "
    "has CR CR LF): line 5\n"
    "zavtok: note: 1 line longer than 255 bytes was cut: line 8\n"
    "zavtok: note: a Ctrl-Z at line 10 ends the text; the 33 bytes after it were not checked\n";

// A directory's name as a message shows it: the current directory's real name, every byte outside
// printable ASCII as '?'.
std::string ScratchPathAsShown(const std::string& path) {
  char real[4096];
  std::string shown = realpath(path.c_str(), real) != nullptr ? real : path;
  for (char& c : shown) c = c >= ' ' && c <= '~' ? c : '?';
  return shown;
}

class ZavtokTest : public ::testing::Test {
 protected:
  Outcome Run(Launch launch) {
    launch.directory = directory_.path();
    return RunProgram(ZAVTOK_BINARY, launch);
  }

  ScratchDirectory directory_;
};

TEST_F(ZavtokTest, ReportThroughAPipeIsExact) {
  directory_.Write("QUARVEL.TXT", kDatabase);
  const Outcome outcome = Run({});
  EXPECT_EQ(outcome.output, kReport);
  EXPECT_EQ(outcome.errors, kNotes);
  EXPECT_EQ(outcome.status, 0);
}

TEST_F(ZavtokTest, ReportInAFileIsExact) {
  directory_.Write("QUARVEL.TXT", kDatabase);
  Launch launch;
  launch.output = Path(directory_ / "report.txt");
  const Outcome outcome = Run(launch);
  EXPECT_EQ(ReadFile(directory_ / "report.txt"), kReport);
  EXPECT_EQ(outcome.errors, kNotes);
  EXPECT_EQ(outcome.status, 0);
}

// A FILE is opened as named: the letter-case lookup is for the database of the directory alone, so
// a FILE named in another letter case is not found, and its report is the banner alone.
TEST_F(ZavtokTest, FileIsOpenedAsNamedWithoutTheLookup) {
  directory_.Write("QUARVEL.TXT", kDatabase);
  Launch launch;
  launch.output = Path(directory_ / "report.txt");
  launch.arguments = {"quarvel.txt"};
  const Outcome outcome = Run(launch);
  EXPECT_EQ(ReadFile(directory_ / "report.txt"), kExpectedBanner);
  EXPECT_EQ(outcome.errors, "zavtok: quarvel.txt: No such file or directory\n");
  EXPECT_EQ(outcome.status, 1);
}

// An option that is refused leaves the output as it was: nothing is read or written.
TEST_F(ZavtokTest, RefusedOptionWritesNoReport) {
  directory_.Write("QUARVEL.TXT", kDatabase);
  Launch launch;
  launch.output = Path(directory_ / "report.txt");
  launch.arguments = {"--nope"};
  const Outcome outcome = Run(launch);
  EXPECT_EQ(ReadFile(directory_ / "report.txt"), "");
  EXPECT_EQ(outcome.errors, "zavtok: unknown option '--nope'\nTry 'zavtok --help'.\n");
  EXPECT_EQ(outcome.status, 2);
}

// When no QUARVEL.TXT is there, the one entry whose name differs from it only in letter case
// stands in for it, whatever it is; several such names make none the database.
TEST_F(ZavtokTest, DatabaseIsFoundWhateverTheLetterCaseOfItsName) {
  enum Kind { kFile, kOtherFile, kDirectory, kDanglingLink };
  struct Entry {
    const char* name;
    Kind kind;
  };
  struct Case {
    std::vector<Entry> entries;
    std::string output;
    std::string errors;
    int status;
  };
  const Case cases[] = {
      {{{"quarvel.txt", kFile}}, kReport, kNotes, 0},
      {{{"Quarvel.Txt", kFile}, {"quarvel.tx", kOtherFile}}, kReport, kNotes, 0},
      {{{"QUARVEL.TXT", kFile}, {"quarvel.txt", kOtherFile}}, kReport, kNotes, 0},
      {{{"quarvel.txt", kFile}, {"Quarvel.txt", kFile}},
       kExpectedBanner,
       "zavtok: QUARVEL.TXT: No such file or directory (Quarvel.txt and quarvel.txt differ from "
       "it only in letter case)\n",
       1},
      {{{"quarvel.txt", kDirectory}}, kExpectedBanner, "zavtok: quarvel.txt: Is a directory\n", 1},
      {{{"quarvel.txt", kDanglingLink}},
       kExpectedBanner,
       "zavtok: quarvel.txt: No such file or directory\n",
       1},
      // The name as written is there, if only as a link to nothing: it is not looked for again.
      {{{"QUARVEL.TXT", kDanglingLink}, {"quarvel.txt", kFile}},
       kExpectedBanner,
       "zavtok: QUARVEL.TXT: No such file or directory\n",
       1},
  };
  for (const Case& c : cases) {
    ScratchDirectory scratch;
    std::string listed;
    for (const Entry& entry : c.entries) {
      listed += std::string(entry.name) + " ";
      const std::string path = scratch / entry.name;
      switch (entry.kind) {
        case kFile:
          scratch.Write(entry.name, kDatabase);
          break;
        case kOtherFile:
          scratch.Write(entry.name, "Q\r\n");
          break;
        case kDirectory:
          ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
          break;
        case kDanglingLink:
          ASSERT_EQ(symlink("gone.txt", path.c_str()), 0);
          break;
      }
    }
    SCOPED_TRACE(listed);
    Launch launch;
    launch.directory = scratch.path();
    const Outcome outcome = RunProgram(ZAVTOK_BINARY, launch);
    EXPECT_EQ(outcome.output, c.output);
    EXPECT_EQ(outcome.errors, c.errors);
    EXPECT_EQ(outcome.status, c.status);
  }
}

TEST_F(ZavtokTest, DatabaseTheUserMayOnlyReadIsCheckedNormally) {
  directory_.Write("QUARVEL.TXT", kDatabase);
  ASSERT_EQ(chmod((directory_ / "QUARVEL.TXT").c_str(), 0444), 0);
  const Outcome outcome = Run({});
  EXPECT_EQ(outcome.output, kReport);
  EXPECT_EQ(outcome.status, 0);
}

TEST_F(ZavtokTest, DatabaseThatDoesNotOpenLeavesTheBannerAndNamesTheReason) {
  struct Case {
    bool directory;
    const char* errors;
  };
  for (const Case& c : {Case{false, "zavtok: QUARVEL.TXT: No such file or directory (looked in "},
                        Case{true, "zavtok: QUARVEL.TXT: Is a directory\n"}}) {
    ScratchDirectory scratch;
    if (c.directory) {
      ASSERT_EQ(mkdir((scratch / "QUARVEL.TXT").c_str(), 0755), 0);
    }
    Launch launch;
    launch.directory = scratch.path();
    const Outcome outcome = RunProgram(ZAVTOK_BINARY, launch);
    EXPECT_EQ(outcome.output, kExpectedBanner);
    // A database not found says where it was looked for.
    const std::string expected =
        c.directory ? c.errors : c.errors + ScratchPathAsShown(scratch.path()) + ")\n";
    EXPECT_EQ(outcome.errors, expected);
    EXPECT_EQ(outcome.status, 1);
  }
}

// The system's own refusals, made real: a link that loops and a link to nothing.
TEST_F(ZavtokTest, DatabaseBehindABadLinkLeavesTheBannerAndNamesTheReason) {
  struct Case {
    const char* link_target;
    const char* errors;
  };
  const Case cases[] = {
      {"QUARVEL.TXT", "zavtok: QUARVEL.TXT: Too many levels of symbolic links\n"},
      {"gone.txt", "zavtok: QUARVEL.TXT: No such file or directory\n"},
  };
  for (const Case& c : cases) {
    ScratchDirectory scratch;
    ASSERT_EQ(symlink(c.link_target, (scratch / "QUARVEL.TXT").c_str()), 0);
    Launch launch;
    launch.directory = scratch.path();
    const Outcome outcome = RunProgram(ZAVTOK_BINARY, launch);
    EXPECT_EQ(outcome.output, kExpectedBanner) << c.link_target;
    EXPECT_EQ(outcome.errors, c.errors);
    EXPECT_EQ(outcome.status, 1);
  }
}

TEST_F(ZavtokTest, OutputThatFailsIsNamedWithStatusOne) {
  directory_.Write("QUARVEL.TXT", kDatabase);
  struct Case {
    Handle output;
    std::string errors;
  };
  // A character device takes the report line by line, so /dev/full fails before the first read;
  // a closed output fails at the end, after the whole database was read.
  const Case cases[] = {
      {Path("/dev/full"), "zavtok: standard output: No space left on device\n"},
      {Closed(), "zavtok: standard output: Bad file descriptor\n" + kNotes},
  };
  for (const Case& c : cases) {
    Launch launch;
    launch.output = c.output;
    const Outcome outcome = Run(launch);
    EXPECT_EQ(outcome.errors, c.errors);
    EXPECT_EQ(outcome.status, 1);
  }
}

// /dev/null is a character device, so the report goes to it line by line (the channel's tests
// show the flushing); what can be seen from outside is that every write succeeds.
TEST_F(ZavtokTest, NullDeviceTakesTheWholeReport) {
  directory_.Write("QUARVEL.TXT", kDatabase);
  Launch launch;
  launch.output = Path("/dev/null");
  const Outcome outcome = Run(launch);
  EXPECT_EQ(outcome.errors, kNotes);
  EXPECT_EQ(outcome.status, 0);
}

TEST_F(ZavtokTest, ReaderThatWentAwayEndsTheRunBySigpipe) {
  directory_.Write("QUARVEL.TXT", kDatabase);
  Launch launch;
  launch.reader_gone = true;
  EXPECT_EQ(Run(launch).status, 128 + SIGPIPE);
}

TEST_F(ZavtokTest, ClosedInputChangesNothing) {
  directory_.Write("QUARVEL.TXT", kDatabase);
  Launch launch;
  launch.input = Closed();
  const Outcome outcome = Run(launch);
  EXPECT_EQ(outcome.output, kReport);
  EXPECT_EQ(outcome.status, 0);
}

}  // namespace
}  // namespace zavtok
