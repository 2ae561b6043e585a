/*
 * Checks how a MessageLine is built from pieces: Add keeps bytes unchanged, AddShown masks
 * unprintable ones, and both fill one bounded buffer.
 */
#include "platform/message_line.h"

#include <gtest/gtest.h>

#include <string>

namespace zavtok {
namespace {

TEST(MessageLineTest, NamesShowOnlyPrintableAsciiAndWordingGoesAsItIs) {
  std::string every_byte;
  std::string shown;
  for (int byte = 0; byte < 256; ++byte) {
    every_byte.push_back(static_cast<char>(byte));
    // DEL (127) becomes '?' too, like each byte from 128 up.
    shown.push_back(byte >= 32 && byte <= 126 ? static_cast<char>(byte) : '?');
  }
  MessageLine line;
  line.Add("a\tb: ").AddShown(every_byte);
  EXPECT_EQ(line.View(), "a\tb: " + shown);
}

TEST(MessageLineTest, TextBeyondTheBufferIsDropped) {
  MessageLine line;
  const std::string first(500, 'a');
  // 500 + 12 fills the 512 bytes, so eight b's and the c are lost.
  line.Add(first).AddShown(std::string(20, 'b')).Add("c");
  EXPECT_EQ(line.View(), first + std::string(12, 'b'));
}

}  // namespace
}  // namespace zavtok
