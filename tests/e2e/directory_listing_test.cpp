// The built program in a directory that holds the database only in another letter case: found
// where the directory can be listed, and where it cannot, the listing's own failure is named.
// Permissions do not stop root, so as root the program runs as nobody through setpriv.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/process.h"
#include "report_text.h"

namespace zavtok {
namespace {

constexpr char kSetpriv[] = "/usr/bin/setpriv";

TEST(DirectoryListingTest, UnlistableDirectoryIsNamedWithItsOwnError) {
  struct Case {
    mode_t mode;
    int status;
    std::string errors;
  };
  const Case cases[] = {
      {0755, 0, ""},
      // Entered but not read: the file opens by its name, the lookup cannot list the names.
      {0311, 1, "zavtok: .: Permission denied\n"},
  };
  const bool as_root = geteuid() == 0;
  if (as_root && access(kSetpriv, X_OK) != 0) {
    GTEST_SKIP() << "running as root, where permissions do not hold, and without " << kSetpriv
                 << " to run as another user";
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << std::oct << c.mode);
    ScratchDirectory directory;
    directory.Write("quarvel.txt", "V\t0001\tv\r\n");
    ASSERT_EQ(chmod(directory.path().c_str(), c.mode), 0);
    Launch launch;
    launch.directory = directory.path();
    Outcome outcome;
    if (as_root) {
      launch.arguments = {"--reuid=65534", "--regid=65534", "--clear-groups", "--", ZAVTOK_BINARY};
      outcome = RunProgram(kSetpriv, launch);
      if (outcome.errors.rfind("setpriv:", 0) == 0) {
        GTEST_SKIP() << "setpriv cannot run the program as nobody here: " << outcome.errors;
      }
    } else {
      outcome = RunProgram(ZAVTOK_BINARY, launch);
    }
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_EQ(outcome.errors, c.errors);
    if (c.status == 0) {
      EXPECT_EQ(outcome.output.substr(0, kExpectedBanner.size()), kExpectedBanner);
    } else {
      EXPECT_EQ(outcome.output, kExpectedBanner);
    }
  }
}

}  // namespace
}  // namespace zavtok
