// Replays the seed corpus and every input the fuzzer ever found through the same properties, so
// that a fixed finding stays fixed in the normal test suite.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "report_properties.h"

namespace zavtok {
namespace {

std::string Contents(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

int ReplayDirectory(const std::filesystem::path& directory) {
  int replayed = 0;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    if (!entry.is_regular_file() || entry.path().filename().string().front() == '.') continue;
    const std::string input = Contents(entry.path());
    EXPECT_EQ(CheckReportProperties(reinterpret_cast<const uint8_t*>(input.data()), input.size()),
              "")
        << entry.path();
    ++replayed;
  }
  return replayed;
}

TEST(FuzzReplayTest, SeedCorpusHasEveryProperty) {
  EXPECT_GT(ReplayDirectory(ZAVTOK_FUZZ_DIR "/corpus"), 0);
}

TEST(FuzzReplayTest, EveryFindingStaysFixed) {
  ReplayDirectory(ZAVTOK_FUZZ_DIR "/regressions");
}

}  // namespace
}  // namespace zavtok
