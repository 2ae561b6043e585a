// The places of the notes on the built program when a line's CR is the last byte of a read block
// of 64 KiB: the line is kept whole, its CR included, in front of the next block, and the first
// stray LF, lone CR or Ctrl-Z of that block is still named at its own line and column, whatever
// the length of the kept line (each length that ends a 64-bit word of the reader's CR bits, or
// one past it).
#include <gtest/gtest.h>

#include <string>

#include "e2e/process.h"

namespace zavtok {
namespace {

constexpr size_t kBlock = 64 * 1024;

// Comment lines of `size` bytes in all, none longer than 66 bytes with its CR LF; `*lines` counts
// them.
std::string CommentLines(size_t size, int* lines) {
  std::string text;
  while (size > 0) {
    const size_t take = size > 130 ? 64 : size > 66 ? size / 2 : size;
    text += ";" + std::string(take - 3, 'c') + "\r\n";
    size -= take;
    ++*lines;
  }
  return text;
}

TEST(BlockBoundaryTest, NoteAfterALineWhoseCrEndsABlockNamesItsOwnLine) {
  ScratchDirectory directory;
  struct Note {
    const char* what;
    std::string line;   // the comment line that draws it at its third byte, its CR LF included
    std::string words;  // the note's words, up to its line's number
    std::string tail;   // what follows the number
  };
  const Note notes[] = {
      {"stray LF", ";A\n;B\r\n",
       "warning: 1 line feed without a carriage return: this format ends lines with CR LF, so "
       "those lines ran together (unix2dos converts the file); it is in line ",
       ""},
      {"lone CR", ";A\r;B\r\n",
       "warning: 1 line ends with a CR alone, not CR LF (a file converted to DOS line ends twice "
       "has CR CR LF): line ",
       ""},
      {"Ctrl-Z", ";A\x1A more", "warning: a Ctrl-Z at line ",
       " ends the text; the 5 bytes after it were not checked"},
  };
  for (const size_t kept : {64, 65, 128, 129, 192, 193, 194, 256}) {
    for (const Note& note : notes) {
      SCOPED_TRACE(std::string(note.what) + " after a line of " + std::to_string(kept - 1) +
                   " bytes");
      int lines = 0;
      std::string database = "V\t0001\tvendor\r\n";
      ++lines;
      database += CommentLines(kBlock - kept - database.size(), &lines);
      // The kept line: its CR is the block's last byte, its LF the next block's first.
      database += ";" + std::string(kept - 2, 'k') + "\r\n";
      ++lines;
      ASSERT_EQ(database.size(), kBlock + 1);
      database += "D\t0001\tdevice\r\n";
      ++lines;
      database += note.line;
      const std::string place = "QUARVEL.TXT:" + std::to_string(lines + 1) + ":3: ";
      directory.Write("QUARVEL.TXT", database);
      Launch launch;
      launch.directory = directory.path();
      launch.arguments = {"--format=gcc"};
      const Outcome run = RunProgram(ZAVTOK_BINARY, launch);
      EXPECT_EQ(run.status, 0) << run.errors;
      EXPECT_EQ(run.output, place + note.words + std::to_string(lines + 1) + note.tail + "\n");
    }
  }
}

}  // namespace
}  // namespace zavtok
