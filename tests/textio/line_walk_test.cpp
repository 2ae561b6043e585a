// The walk of a block with two callables, as the fast check walks it: every line of the case table
// comes once, in order, whichever lines the first callable passes on to the second and wherever
// the second ends the walk, and the second always sees the number of the line it is given.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/memory_platform.h"
#include "textio/dos_text_cases.h"
#include "textio/line_reader.h"

namespace zavtok {
namespace {

// Which lines the first callable passes on, and after which of those the second ends the walk,
// counted over the lines each is handed.
struct Choice {
  const char* name;
  int pass_every;  // 0: none
  int stop_every;  // 0: never
};

TEST(LineWalkTest, EveryLineComesOnceWithItsNumberWhereverTheWalkHandsItOn) {
  const Choice choices[] = {
      {"all usual", 0, 0},
      {"all unusual", 1, 0},
      {"every third unusual", 3, 0},
      {"all unusual, each ending the walk", 1, 1},
      {"every second unusual, every other one ending the walk", 2, 2},
  };
  for (const DosTextCase& text : DosTextCases()) {
    for (const size_t block_size : {1, 2, 3, 64, 65, 256, 257}) {
      for (const Choice& choice : choices) {
        const std::string label = std::string(choice.name) + ", block size " +
                                  std::to_string(block_size) + ", text of " +
                                  std::to_string(text.bytes.size()) + " bytes";
        MemoryPlatform platform;
        RunState state;
        platform.files["DB"] = text.bytes;
        LineReader reader(platform, state, block_size, CodePath::Fast);
        reader.Open("DB");
        std::vector<std::string> lines;
        int handed = 0;
        int passed_on = 0;
        const auto usual = [&](std::string_view line) {
          // The walk hands out only lines whose CR is in the block.
          EXPECT_EQ(line.data()[line.size()], '\r') << label;
          if (choice.pass_every != 0 && ++handed % choice.pass_every == 0) return false;
          lines.emplace_back(line);
          return true;
        };
        const auto unusual = [&](std::string_view line) {
          lines.emplace_back(line);
          EXPECT_EQ(reader.line_number(), static_cast<int64_t>(lines.size())) << label;
          return choice.stop_every == 0 || ++passed_on % choice.stop_every != 0;
        };
        while (!reader.AtEnd()) {
          reader.EachLineInBlock(usual, unusual);
          EXPECT_EQ(reader.line_number(), static_cast<int64_t>(lines.size())) << label;
          if (reader.AtEnd()) break;
          lines.emplace_back(reader.NextLine());
          EXPECT_EQ(reader.line_number(), static_cast<int64_t>(lines.size())) << label;
        }
        EXPECT_EQ(lines, text.lines) << label;
        reader.Close();
      }
    }
  }
}

// A walk that hands every line on gives the second callable each line with its number stored,
// and ends after a line it answers false for.
TEST(LineWalkTest, OneCallableSeesEveryLineWithItsNumber) {
  for (const DosTextCase& text : DosTextCases()) {
    for (const size_t block_size : {1, 3, 64, 257}) {
      for (const int stop_every : {0, 1, 3}) {
        const std::string label = "block size " + std::to_string(block_size) + ", stop every " +
                                  std::to_string(stop_every) + ", text of " +
                                  std::to_string(text.bytes.size()) + " bytes";
        MemoryPlatform platform;
        RunState state;
        platform.files["DB"] = text.bytes;
        LineReader reader(platform, state, block_size, CodePath::Fast);
        reader.Open("DB");
        std::vector<std::string> lines;
        const auto handle = [&](std::string_view line) {
          lines.emplace_back(line);
          EXPECT_EQ(reader.line_number(), static_cast<int64_t>(lines.size())) << label;
          return stop_every == 0 || lines.size() % stop_every != 0;
        };
        while (!reader.AtEnd()) {
          reader.EachLineInBlock([](std::string_view) { return false; }, handle);
          if (reader.AtEnd()) break;
          lines.emplace_back(reader.NextLine());
        }
        EXPECT_EQ(lines, text.lines) << label;
        reader.Close();
      }
    }
  }
}

}  // namespace
}  // namespace zavtok
