#include "textio/name_lookup.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace zavtok {

namespace {

char FoldAsciiCase(char byte) {
  return byte >= 'a' && byte <= 'z' ? static_cast<char>(byte - 'a' + 'A') : byte;
}

}  // namespace

bool EqualIgnoringAsciiCase(const char* a, const char* b) {
  for (; *a != '\0' && *b != '\0'; ++a, ++b) {
    if (FoldAsciiCase(*a) != FoldAsciiCase(*b)) return false;
  }
  return *a == *b;
}

const char* NameLookup::Find(Platform& platform, const char* name) {
  exact_ = false;
  matches_ = 0;
  listing_error_ = 0;
  note_ = MessageLine();
  if (std::strlen(name) > kLongestName) return nullptr;

  struct Visitor final : NameVisitor {
    Visitor(NameLookup& lookup, const char* name) : lookup(lookup), name(name) {}
    void Visit(const char* entry) override { lookup.Consider(name, entry); }
    NameLookup& lookup;
    const char* name;
  } visitor(*this, name);
  // A listing cut short could have missed another match: nothing is taken from it.
  listing_error_ = platform.ListCurrentDirectory(visitor);
  if (listing_error_ != 0) return nullptr;

  // The name as written is there (a dangling link, or a file made since the open): what its own
  // open answered stands.
  if (exact_) return nullptr;
  if (matches_ == 1) return shown_[0];
  if (matches_ > 1) {
    ComposeNote();
  } else {
    // Nothing like it: the note says where it was looked for.
    char directory[4096];
    if (platform.CurrentDirectoryName(directory, sizeof directory) == 0) {
      note_.Add("(looked in ").AddName(directory).Add(")");
    }
  }
  return nullptr;
}

void NameLookup::Consider(const char* name, const char* entry) {
  if (std::strcmp(entry, name) == 0) {
    exact_ = true;
    return;
  }
  if (!EqualIgnoringAsciiCase(entry, name)) return;
  // The directory's order is arbitrary: the names kept are the first in byte order, so that the
  // note is the same whatever the file system.
  const int kept = std::min(matches_, kShownNames);
  int at = kept;
  while (at > 0 && std::strcmp(entry, shown_[at - 1]) < 0) --at;
  ++matches_;
  if (at == kShownNames) return;
  for (int i = std::min(kept, kShownNames - 1); i > at; --i) {
    std::memcpy(shown_[i], shown_[i - 1], sizeof shown_[i]);
  }
  std::strcpy(shown_[at], entry);
}

void NameLookup::ComposeNote() {
  // "(A and B ...)", "(A, B and C ...)", "(A, B, C and 4 more ...)".
  const int shown = std::min(matches_, kShownNames);
  note_.Add("(");
  for (int i = 0; i < shown; ++i) {
    if (i > 0) note_.Add(i + 1 == shown && matches_ == shown ? " and " : ", ");
    note_.AddName(shown_[i]);
  }
  if (matches_ > shown) {
    char count[16];
    const char* const end = std::to_chars(count, count + sizeof count, matches_ - shown).ptr;
    note_.Add(" and ").Add(std::string_view(count, static_cast<size_t>(end - count))).Add(" more");
  }
  note_.Add(" differ from it only in letter case)");
}

}  // namespace zavtok
