// A run over several FILEs: each database's failure is its own and the next one is checked, a
// failed output ends the whole run, and the status ranks what any database met.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "checker/checker.h"
#include "checker/report_fixture.h"

namespace zavtok {
namespace {

const std::string kClean = DosLines({"V\t0001\tv"});
const std::string kFaulty = DosLines({"V\t0001\tv", "V\t0001\tv"});

// Which side failed is a fact of the run, not a name: a database named like the output, whose
// read fails, is named as a database, keeps its json summary, and the run goes on to the next.
TEST_F(ReportTest, DatabaseNamedLikeTheOutputFailsAsADatabase) {
  OnBothPaths([&] {
    platform_.files["standard output"] = kFaulty;
    platform_.files["next.txt"] = kClean;
    platform_.fail_read = 0;
    EXPECT_EQ(RunFiles({"standard output", "next.txt"}, {.form = FormNamed("json")}),
              kStatusIoFailure);
    EXPECT_EQ(platform_.errors, "zavtok: standard output: EIO\n");
    EXPECT_EQ(platform_.output,
              "{\"file\":\"standard output\",\"side\":\"input\",\"failure\":\"EIO\"}\n"
              "{\"file\":\"standard output\",\"size\":20,\"entries\":{\"vendor\":0,\"device\":0,"
              "\"oem\":0,\"subsystem\":0,\"revision\":0,\"xcode\":0},\"checked\":0,\"comments\":0,"
              "\"blanks\":0,\"unknown\":0,\"diagnostics\":0,\"complete\":false}\n"
              "{\"file\":\"next.txt\",\"size\":10,\"entries\":{\"vendor\":1,\"device\":0,"
              "\"oem\":0,\"subsystem\":0,\"revision\":0,\"xcode\":0},\"checked\":1,\"comments\":0,"
              "\"blanks\":0,\"unknown\":0,\"diagnostics\":0,\"complete\":true}\n");
  });
}

// A FILE's name on the size line: padded with blanks to the label's 14 columns when shorter,
// else whole with one blank before the colon.
TEST_F(ReportTest, SizeLineGivesANameItsColumnsOrOneBlank) {
  const std::pair<std::string, std::string> cases[] = {
      {"a.txt", "a.txt         :   0.0Kb"},
      {"thirteen.txtx", "thirteen.txtx : "},
      {"fourteen.txtxx", "fourteen.txtxx : "},
      {"fifteen.txtxxxx", "fifteen.txtxxxx : "},
  };
  for (const auto& [name, line] : cases) {
    SCOPED_TRACE(name);
    platform_ = MemoryPlatform();
    platform_.files[name] = kClean;
    EXPECT_EQ(RunFiles({name}), kStatusDone);
    EXPECT_NE(platform_.output.find("\r\n" + line), std::string::npos) << platform_.output;
  }
}

// A failed output ends the run, once or for good: what was written is a byte prefix of the
// faultless output, no further database is read, and the failure is named once.
TEST_F(ReportTest, FailedOutputEndsTheRun) {
  const std::vector<std::string> names = {"a.txt", "b.txt", "c.txt"};
  for (FormId form = 0; form < kFormCount; ++form) {
    SCOPED_TRACE(kFormNames[form].name);
    const RunOptions options = {.form = form};
    const BufferSizes sizes = {kReadBlockSize, 16};
    std::string whole;
    int writes = 0;
    OnBothPaths([&] {
      for (const std::string& name : names) platform_.files[name] = kFaulty;
      EXPECT_EQ(RunFiles(names, options, sizes), kStatusDone);
      whole = platform_.output;
      writes = platform_.writes;
      EXPECT_EQ(platform_.opens, 3);
      ASSERT_GT(writes, 3);
    });
    for (int failing = 0; failing < writes; ++failing) {
      OnBothPaths([&] {
        for (const std::string& name : names) platform_.files[name] = kFaulty;
        platform_.fail_write = failing;
        platform_.write_taken = 5;
        EXPECT_EQ(RunFiles(names, options, sizes), kStatusIoFailure) << "write " << failing;
        EXPECT_EQ(platform_.writes, failing + 1) << "write " << failing;
        EXPECT_EQ(whole.compare(0, platform_.output.size(), platform_.output), 0);
        EXPECT_EQ(platform_.errors, "zavtok: standard output: ENOSPC\n");
        EXPECT_EQ(platform_.open_handles, 0);
        // The first write is made while the first database is checked: no other is opened.
        if (failing == 0) {
          EXPECT_EQ(platform_.opens, 1);
        }
      });
    }
  }
}

// A clean database with an entry of every level passes --strict in every form, on both paths.
TEST_F(ReportTest, CleanDatabaseOfEveryLevelPassesStrictInEveryForm) {
  const std::string clean = DosLines({"V\t0001\tv", "D\t0001\td", "O\t0001\to", "S\t0001\ts",
                                      "R\t01\tr", "R\t02\tr", "X\t00000001\tx", ";", ""});
  for (FormId form = 0; form < kFormCount; ++form) {
    OnBothPaths([&] {
      platform_.files["clean.txt"] = clean;
      EXPECT_EQ(RunFiles({"clean.txt", "clean.txt"}, {.form = form, .strict = true}), kStatusDone)
          << kFormNames[form].name;
    });
  }
}

// An interrupt outranks a failure of an earlier database, and a failure outranks --strict's
// findings, whatever the order of the databases.
TEST_F(ReportTest, StatusRanksWhatAnyDatabaseMet) {
  struct Case {
    std::vector<std::string> names;
    int terminate_after_read;
    int status;
  };
  const Case cases[] = {
      {{"faulty.txt", "clean.txt"}, -1, kStatusFindings},
      {{"clean.txt", "faulty.txt"}, -1, kStatusFindings},
      {{"clean.txt", "clean.txt"}, -1, kStatusDone},
      {{"missing.txt", "faulty.txt"}, -1, kStatusIoFailure},
      {{"faulty.txt", "missing.txt"}, -1, kStatusIoFailure},
      {{"missing.txt", "faulty.txt"}, 0, kStatusInterrupted},
      {{"faulty.txt", "missing.txt", "clean.txt"}, 2, kStatusInterrupted},
  };
  for (const Case& c : cases) {
    OnBothPaths([&] {
      platform_.files["clean.txt"] = kClean;
      platform_.files["faulty.txt"] = kFaulty;
      platform_.terminate_after_read = c.terminate_after_read;
      EXPECT_EQ(RunFiles(c.names, {.strict = true}), c.status)
          << c.names[0] << " " << c.names[1] << ", terminate after read " << c.terminate_after_read;
    });
  }
}

}  // namespace
}  // namespace zavtok
