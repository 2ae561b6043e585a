// The layout of an entry line as one rule, in the clearest code: whether a line keeps it, where it
// first departs from it, why in words, how far what is wrong reaches, and the one safe fix where
// there is one. The plain check asks it of every entry line; a caller that shows a diagnostic
// asks it for a reason, an extent or a fix, which the check itself never makes. The fast check
// finds the same first departure from the bits of a line's head (fast_check.h), and the tests hold
// the two together.
#ifndef ZAVTOK_CHECKER_LAYOUT_CHECK_H_
#define ZAVTOK_CHECKER_LAYOUT_CHECK_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "checker/entry_kind.h"
#include "checker/forms/form.h"

namespace zavtok {

// Whether `line`, an entry line of `kind` (Vendor to XCode), keeps its kind's layout: at least
// its shortest length, a TAB after the letter and after the ID, and an ID of upper-case
// hexadecimal digits.
bool KeepsLayout(EntryKind kind, std::string_view line);

// How an entry line first departs from its layout, in the order the layout is read.
enum class Departure : uint8_t {
  None,            // the line keeps the layout
  NoTabAfterKind,  // the second byte is not a TAB
  IdDigit,         // a byte of the ID field is not an upper-case hexadecimal digit
  NoTabAfterId,    // the byte after the ID field is not a TAB
  EndsShort,       // the line ends before its layout does
};

struct LayoutDeparture {
  Departure what = Departure::None;
  // The byte it is about, counting from 1: the one that departs, or the one just past the line's
  // end for EndsShort; 0 for None.
  int64_t column = 0;
};

// Where and how `line`, an entry line of `kind`, first departs from its layout.
LayoutDeparture FirstDeparture(EntryKind kind, std::string_view line);

// The column past the last byte of what `diagnostic` is about, which begins at its column: the rest
// of the ID field for a digit that is no upper-case hexadecimal digit, the one byte for a missing
// TAB and for a line that ends short (the column past its end), the ID field for an order or
// duplicate fault, and the whole line for one of no known kind. Always past the column.
int64_t EndColumnOf(const Diagnostic& diagnostic);

// A short text in printable ASCII, composed without allocating.
struct ReasonText {
  static constexpr size_t kCapacity = 128;
  char bytes[kCapacity];
  size_t length = 0;

  std::string_view View() const { return {bytes, length}; }
};

// Why a layout diagnostic's line departs, in words that name its first departure: "byte 2 is a
// blank, not a TAB", "the ID holds 'f' at byte 6: IDs are upper-case hexadecimal digits". Empty
// for a line that keeps the layout.
ReasonText LayoutReason(EntryKind kind, std::string_view line);

// The one safe mend of a line's layout: bytes [column, end_column) replaced by `text`.
struct LayoutFix {
  static constexpr size_t kCapacity = 16;
  int64_t column = 0;
  int64_t end_column = 0;
  char text[kCapacity];
  size_t length = 0;

  std::string_view Text() const { return {text, length}; }
};

// The fix of a layout fault where exactly one safe fix exists: lower-case hexadecimal digits of
// an ID field that is otherwise hexadecimal upper-cased, and a blank where a TAB belongs made a
// TAB; and only when the mended line keeps the whole layout. Answers whether there is one, which
// it then stores in *fix.
bool FindLayoutFix(EntryKind kind, std::string_view line, LayoutFix* fix);

}  // namespace zavtok

#endif  // ZAVTOK_CHECKER_LAYOUT_CHECK_H_
