// Where the run's memory comes from: the reader's buffers and what a form keeps for the whole run
// are taken from one WordSource, so that a test can refuse them and see the run fail as it fails
// on any other error. Owns no memory itself.
#ifndef ZAVTOK_TEXTIO_WORD_SOURCE_H_
#define ZAVTOK_TEXTIO_WORD_SOURCE_H_

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace zavtok {

// Gives `count` zeroed words, or nullptr when memory is short; what it gives is freed with
// std::free.
using WordSource = uint64_t* (*)(size_t count);

// The run's own WordSource: the words from calloc. Not operator new, whose nothrow form still
// needs memory of its own to report a failure and aborts where it has none.
inline uint64_t* NewZeroedWords(size_t count) {
  return static_cast<uint64_t*>(std::calloc(count, sizeof(uint64_t)));
}

// Releases what a WordSource gave.
struct FreeWords {
  void operator()(uint64_t* words) const { std::free(words); }
};

}  // namespace zavtok

#endif  // ZAVTOK_TEXTIO_WORD_SOURCE_H_
