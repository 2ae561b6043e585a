// ZAVTOK before a commit, in a scratch git repository, as its users set it up: through the
// pre-commit framework (this tree's .pre-commit-hooks.yaml, tried with `pre-commit try-repo` and
// taken by the three lines of a user's configuration) and as the git hook the README gives. A
// clean database passes, a faulty one or one that was not read as written is blocked, other files
// are not checked, and what is checked is the staged version. Where unshare can give a run a
// network of its own with nothing in it, every run of the framework is made there: a local
// repository and a system hook must need no network.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "e2e/process.h"
#include "e2e/tool_run.h"

namespace zavtok {
namespace {

const std::string kClean =
    "; a clean database\r\nV\t0E11\tNorthwind Systems\r\nD\t0001\tBridge\r\n";
const std::string kDuplicate = "V\t0E11\tNorthwind Systems\r\nV\t0E11\tNorthwind again\r\n";
const std::string kUnixLineEnds = "V\t0E11\tNorthwind Systems\nD\t0001\tBridge\n";

class PreCommitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (FindProgram("git").empty()) GTEST_SKIP() << "git is not installed";
    if (FindProgram("pre-commit").empty()) GTEST_SKIP() << "pre-commit is not installed";
    hooks_.Write(".pre-commit-hooks.yaml", ReadFile(ZAVTOK_SOURCE_DIR "/.pre-commit-hooks.yaml"));
    Git(hooks_, {"init", "-q"});
    Git(hooks_, {"add", "."});
    Git(hooks_, {"commit", "-q", "-m", "the hook"});
    NewDatabase();
    if (shell_.Run(database_->path(), {"unshare", "--net", "true"}).status == 0) {
      offline_ = {"unshare", "--net"};
    }
  }

  // A fresh repository of the user's, empty.
  void NewDatabase() {
    database_ = std::make_unique<ScratchDirectory>();
    Git(*database_, {"init", "-q"});
  }

  void Git(const ScratchDirectory& repository, std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "git");
    const Outcome git = shell_.Run(repository.path(), arguments);
    ASSERT_EQ(git.status, 0) << arguments[1] << ": " << git.errors;
  }

  // Writes `bytes` to `name` in the database's repository, its directories made.
  void Put(const std::string& name, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(*database_ / name).parent_path());
    database_->Write(name, bytes);
  }
  void Stage(const std::string& name, const std::string& bytes) {
    Put(name, bytes);
    Git(*database_, {"add", "--", name});
  }

  // A command of the database's repository that may run the framework: offline where it can be.
  Outcome InDatabase(std::vector<std::string> command) {
    command.insert(command.begin(), offline_.begin(), offline_.end());
    return shell_.Run(database_->path(), command, {"PRE_COMMIT_HOME=" + cache_.path()});
  }
  // A commit, what its hooks said in `output`: git hands their output to its standard error.
  Outcome Commit(const std::string& message) {
    Outcome commit = InDatabase({"git", "commit", "-q", "-m", message});
    commit.output += commit.errors;
    return commit;
  }
  std::string Log() { return shell_.Run(database_->path(), {"git", "log", "--format=%s"}).output; }

  ToolShell shell_;
  ScratchDirectory hooks_;                      // the repository that offers the hook
  std::unique_ptr<ScratchDirectory> database_;  // the user's repository
  ScratchDirectory cache_;                      // the framework's own store, in place of the user's
  std::vector<std::string> offline_;
};

TEST_F(PreCommitTest, TryRepoChecksEveryStagedDatabaseAndNothingElse) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> staged;
    int status;                      // the framework's: 1 when a hook failed
    std::vector<std::string> shown;  // each somewhere in its output
  };
  const std::string sample = ReadFile(ZAVTOK_SAMPLE);
  const Case cases[] = {
      {"a clean database", {{"QUARVEL.TXT", kClean}}, 0, {"Passed"}},
      {"the sample, faults of every kind",
       {{"QUARVEL.TXT", sample}},
       1,
       {"Failed", "exit code: 3", "QUARVEL.TXT:16:", "QUARVEL.TXT:46:"}},
      {"Unix line ends, a note", {{"QUARVEL.TXT", kUnixLineEnds}}, 1, {"QUARVEL.TXT:1:"}},
      {"any letter case in any directory",
       {{"Quarvel.Txt", kClean}, {"data/quarvel.txt", kDuplicate}},
       1,
       {"data/quarvel.txt:2:"}},
      {"other names are not checked",
       {{"notes.txt", kDuplicate}, {"QUARVEL.TXT.orig", kDuplicate}, {"OLDQUARVEL.TXT", sample}},
       0,
       {"(no files to check)Skipped"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NewDatabase();
    for (const auto& [name, bytes] : c.staged) Stage(name, bytes);
    const Outcome tried = InDatabase({"pre-commit", "try-repo", hooks_.path(), "zavtok"});
    EXPECT_EQ(tried.status, c.status) << tried.output << tried.errors;
    for (const std::string& text : c.shown) {
      EXPECT_NE(tried.output.find(text), std::string::npos) << text << " in\n" << tried.output;
    }
  }
}

// A staged name as the gcc form shows it: each control byte as \xHH.
std::string Shown(const std::string& name) {
  std::string shown;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 32 && byte != 127) {
      shown += c;
      continue;
    }
    constexpr char kHex[] = "0123456789ABCDEF";
    shown += {'\\', 'x', kHex[byte >> 4], kHex[byte & 15]};
  }
  return shown;
}

// The framework puts the staged names after the hook's entry. Names that read as every option,
// as the end of the options and as standard input, abbreviated and with values, and names with
// blanks and line ends, each a directory's QUARVEL.TXT with a duplicate in it: each one is checked
// as the file it is, none switches the check off or makes it refuse its command line.
TEST_F(PreCommitTest, HostileStagedNamesAreCheckedAsFiles) {
  const std::string names[] = {
      "-V/QUARVEL.TXT",
      "-h/QUARVEL.TXT",
      "-n/QUARVEL.TXT",
      "-nV/QUARVEL.TXT",
      "-x/QUARVEL.TXT",
      "-/QUARVEL.TXT",
      "--/QUARVEL.TXT",
      "--version/QUARVEL.TXT",
      "--help/QUARVEL.TXT",
      "--v/QUARVEL.TXT",
      "--strict/QUARVEL.TXT",
      "--line-numbers/QUARVEL.TXT",
      "--format=json/QUARVEL.TXT",
      "--format/QUARVEL.TXT",
      "--label=x/QUARVEL.TXT",
      "--label/QUARVEL.TXT",
      "--nosuch/QUARVEL.TXT",
      "a b/QUARVEL.TXT",
      " -V/QUARVEL.TXT",
      "tab\there/QUARVEL.TXT",
      "new\nline/QUARVEL.TXT",
      "-V\n/quarvel.txt",
  };
  for (const std::string& name : names) Stage(name, kDuplicate);
  const Outcome tried = InDatabase({"pre-commit", "try-repo", hooks_.path(), "zavtok"});
  EXPECT_EQ(tried.status, 1) << tried.output << tried.errors;
  EXPECT_NE(tried.output.find("exit code: 3"), std::string::npos) << tried.output;
  for (const std::string& name : names) {
    const std::string line = Shown(name) + ":2:3: error: VENDOR 0E11 duplicated\n";
    EXPECT_NE(tried.output.find(line), std::string::npos) << line << "not in\n" << tried.output;
  }
  // Nothing but the checks spoke: no version, no help, no refusal.
  for (const std::string text : {"zavtok 0.02", "Usage:", "Try 'zavtok --help'"}) {
    EXPECT_EQ(tried.output.find(text), std::string::npos) << text << " in\n" << tried.output;
  }
}

// Two thousand staged databases, which the framework hands to several runs at once, one of them
// under a name that reads as -V: every one is checked, its fault shown, and the commit blocked.
TEST_F(PreCommitTest, OneHostileNameAmongThousandsOfStagedFilesSwitchesNothingOff) {
  constexpr int kFiles = 2000;
  std::vector<std::string> names;
  for (int i = 0; i < kFiles; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "%s%04d/QUARVEL.TXT", i == kFiles / 2 ? "-V" : "d", i);
    names.push_back(name);
    Put(name, kDuplicate);
  }
  Git(*database_, {"add", "."});
  const Outcome tried = InDatabase({"pre-commit", "try-repo", hooks_.path(), "zavtok"});
  EXPECT_EQ(tried.status, 1) << tried.errors;
  int shown = 0;
  for (const std::string& name : names) {
    shown += tried.output.find(name + ":2:3: error:") != std::string::npos;
  }
  EXPECT_EQ(shown, kFiles) << "files left unchecked";
  EXPECT_NE(tried.output.find("-V1000/QUARVEL.TXT:2:3: error:"), std::string::npos);
  EXPECT_EQ(tried.output.find("zavtok 0.02"), std::string::npos) << "the version was shown";
}

TEST_F(PreCommitTest, ThreeLinesOfConfigurationBlockAFaultyCommit) {
  const std::string revision = shell_.Run(hooks_.path(), {"git", "rev-parse", "HEAD"}).output;
  Stage(".pre-commit-config.yaml", "repos:\n  - repo: " + hooks_.path() +
                                       "\n    rev: " + revision +  // ends with its LF
                                       "    hooks: [{id: zavtok}]\n");
  const Outcome installed = InDatabase({"pre-commit", "install"});
  ASSERT_EQ(installed.status, 0) << installed.output << installed.errors;

  Stage("QUARVEL.TXT", kClean);
  const Outcome clean = Commit("clean");
  EXPECT_EQ(clean.status, 0) << clean.output;

  Stage("QUARVEL.TXT", kDuplicate);
  const Outcome faulty = Commit("faulty");
  EXPECT_EQ(faulty.status, 1);
  EXPECT_NE(faulty.output.find("QUARVEL.TXT:2:"), std::string::npos) << faulty.output;

  // A fix in the working copy alone changes nothing: the staged version is what is committed.
  Put("QUARVEL.TXT", kClean);
  EXPECT_EQ(Commit("fixed but not staged").status, 1);
  Git(*database_, {"add", "QUARVEL.TXT"});
  Stage("other.txt", "a change beside the fix\n");
  const Outcome fixed = Commit("fixed");
  EXPECT_EQ(fixed.status, 0) << fixed.output;
  EXPECT_EQ(Log(), "fixed\nclean\n");
}

// The README's hook, taken from it as a user copies it: the code block that begins `#!/bin/sh`.
std::string ReadmeHook() {
  const std::string readme = ReadFile(ZAVTOK_SOURCE_DIR "/README.md");
  const size_t start = readme.find("```sh\n#!/bin/sh\n");
  if (start == std::string::npos) return "";
  const size_t body = start + 6;
  return readme.substr(body, readme.find("```", body) - body);
}

TEST_F(PreCommitTest, TheReadmesGitHookChecksTheStagedFileUnderItsName) {
  const std::string hook = ReadmeHook();
  ASSERT_NE(hook, "") << "no hook in the README";
  Put(".git/hooks/pre-commit", hook);
  ASSERT_EQ(chmod((*database_ / ".git/hooks/pre-commit").c_str(), 0755), 0);

  // With no database in the index there is nothing to check.
  Stage("other.txt", "a file beside\n");
  const Outcome none = Commit("no database yet");
  EXPECT_EQ(none.status, 0) << none.output;

  // The working copy may hold a fault that is not staged.
  Stage("QUARVEL.TXT", kClean);
  Put("QUARVEL.TXT", kDuplicate);
  const Outcome clean = Commit("clean");
  EXPECT_EQ(clean.status, 0) << clean.output;

  Git(*database_, {"add", "QUARVEL.TXT"});
  const Outcome faulty = Commit("faulty");
  EXPECT_EQ(faulty.status, 1);
  // The staged file named as the file it is, so that an editor can jump to it.
  EXPECT_NE(faulty.output.find("QUARVEL.TXT:2:"), std::string::npos) << faulty.output;
  EXPECT_EQ(faulty.output.find("standard input"), std::string::npos) << faulty.output;

  // A commit that removes the database has none to check either.
  Git(*database_, {"rm", "-q", "--cached", "QUARVEL.TXT"});
  const Outcome removed = Commit("removed");
  EXPECT_EQ(removed.status, 0) << removed.output;
  EXPECT_EQ(Log(), "removed\nclean\nno database yet\n");
}

}  // namespace
}  // namespace zavtok
