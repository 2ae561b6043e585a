// The name of a file as DOS finds it. DOS compares names ignoring letter case and Linux does not,
// so when a name is not in the current directory as written, the lookup takes the one entry that
// equals it ignoring ASCII case. Owns the name it found and the text that names the entries when
// there are several; opening the file is the caller's.
#ifndef ZAVTOK_TEXTIO_NAME_LOOKUP_H_
#define ZAVTOK_TEXTIO_NAME_LOOKUP_H_

#include <cstddef>
#include <string_view>

#include "platform/platform.h"
#include "textio/message_line.h"

namespace zavtok {

// The longest name the lookup handles: the longest a Linux file system holds.
inline constexpr size_t kLongestName = 255;

// True when `a` and `b` hold the same bytes but for the letter case of A to Z.
bool EqualIgnoringAsciiCase(const char* a, const char* b);

class NameLookup {
 public:
  // Lists the current directory, looking for `name` (at most kLongestName bytes). Answers the one
  // entry whose name equals `name` ignoring ASCII case, when `name` itself is not an entry;
  // nullptr when `name` is one, when no entry or several equal it so, or when the directory
  // cannot be listed. The answer is valid until the next Find.
  const char* Find(Platform& platform, const char* name);

  // After a Find that met several entries equal to the name but for letter case: the text that
  // names them, such as "(Quarvel.txt and quarvel.txt differ from it only in letter case)"; after
  // one that met none: where it looked, "(looked in /path/to/dir)"; empty otherwise. Valid until
  // the next Find.
  std::string_view note() const { return note_.View(); }

  // After a Find: the error that kept the current directory from being listed; 0 when it was
  // listed or not needed.
  int listing_error() const { return listing_error_; }

 private:
  // The names shown in the note: the first in byte order of those met.
  static constexpr int kShownNames = 3;

  void Consider(const char* name, const char* entry);
  void ComposeNote();

  bool exact_ = false;
  int matches_ = 0;
  int listing_error_ = 0;
  char shown_[kShownNames][kLongestName + 1] = {};
  MessageLine note_;
};

}  // namespace zavtok

#endif  // ZAVTOK_TEXTIO_NAME_LOOKUP_H_
