// The built program on databases larger than any counter or size field of the original format
// holds: a sparse file past 4 GiB, and more X entries than a 16-bit count takes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "e2e/process.h"
#include "report_text.h"

namespace zavtok {
namespace {

// 4 GiB and 4 KiB, mostly a hole that reads as NUL bytes: one enormous line of NULs between a
// first and a last vendor line. The size shows whole, and the last line proves the end was read.
TEST(BigInputTest, SparseDatabasePastFourGibibytesIsCheckedToItsEnd) {
  ScratchDirectory directory;
  const std::string path = directory / "QUARVEL.TXT";
  const off_t size = (off_t{4} << 30) + 4096;
  const std::string first = "V\t0001\tfirst\r\n";
  const std::string last = "\r\nV\t0002\tlast\r\n";
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(ftruncate(fd, size), 0);
  ASSERT_EQ(pwrite(fd, first.data(), first.size(), 0), static_cast<ssize_t>(first.size()));
  ASSERT_EQ(pwrite(fd, last.data(), last.size(), size - static_cast<off_t>(last.size())),
            static_cast<ssize_t>(last.size()));
  close(fd);

  Launch launch;
  launch.directory = directory.path();
  const Outcome outcome = RunProgram(ZAVTOK_BINARY, launch);
  EXPECT_EQ(
      outcome.output,
      ExpectedReport("4194308.0", {"Unknown line   : " + std::string(52, '\0')}, {.vendors = 2}));
  // The hole between the two lines is one line of zero bytes, cut at the limit.
  EXPECT_EQ(outcome.errors, "zavtok: note: 1 line longer than 255 bytes was cut: line 2\n");
  EXPECT_EQ(outcome.status, 0);
}

TEST(BigInputTest, XEntriesPastSixteenBitsCountTruly) {
  struct Case {
    int count;
    const char* size_text;
  };
  // Each X line is 17 bytes, after a vendor and a device line of 20 bytes together.
  const Case cases[] = {{32768, "544.0"}, {40000, "664.1"}, {65536, "1088.0"}, {70000, "1162.1"}};
  for (const Case& c : cases) {
    std::string database = "V\t0001\tv\r\nD\t0001\td\r\n";
    for (int i = 0; i < c.count; ++i) {
      char line[32];
      std::snprintf(line, sizeof line, "X\t%08X\tcode\r\n", static_cast<unsigned>(i * 7919));
      database += line;
    }
    ScratchDirectory directory;
    directory.Write("QUARVEL.TXT", database);
    Launch launch;
    launch.directory = directory.path();
    const Outcome outcome = RunProgram(ZAVTOK_BINARY, launch);
    EXPECT_EQ(outcome.output,
              ExpectedReport(c.size_text, {}, {.vendors = 1, .devices = 1, .xcodes = c.count}))
        << c.count << " X entries";
    EXPECT_EQ(outcome.status, 0);
  }
}

}  // namespace
}  // namespace zavtok
