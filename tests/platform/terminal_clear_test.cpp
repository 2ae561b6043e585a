/*
 * Checks that WithoutPadding copies a capability string without its `$<...>` delays, leaving
 * malformed ones as text.
 */
#include "platform/terminal_clear.h"

#include <gtest/gtest.h>

#include <string>

namespace zavtok {
namespace {

TEST(WithoutPaddingTest, DropsDelaysAndKeepsEverythingElse) {
  struct Case {
    std::string capability;
    std::string sent;
  };
  const Case cases[] = {
      {"\x1b[H\x1b[2J", "\x1b[H\x1b[2J"},
      {"\x1b[H\x1b[J$<50>", "\x1b[H\x1b[J"},
      {"$<2.5*/>\x1b[2J$<10/>", "\x1b[2J"},
      {"\x1b[H$<>x", "\x1b[H$<>x"},  // no delay in the brackets: text
      {"$<5", "$<5"},                // never closed: text
      {"$<5x>y", "$<5x>y"},          // not a delay: text
      {"a$", "a$"},
  };
  for (const Case& c : cases) {
    char out[32];
    const size_t size = WithoutPadding(c.capability, out, sizeof out);
    // `out` is uninitialised, so the returned size alone bounds what is compared.
    EXPECT_EQ(std::string(out, size), c.sent) << c.capability;
  }
  // The sequence is 7 bytes with no delay to drop, so 3 cannot hold it: the answer is 0, not a
  // cut-off prefix.
  char small[3];
  EXPECT_EQ(WithoutPadding("\x1b[H\x1b[2J", small, sizeof small), 0u) << "does not fit";
}

}  // namespace
}  // namespace zavtok
