// The pieces of the forms made for tools: how each byte of the database is escaped in them, a
// name as a JSON string, and the line such a form composes whole before it writes it. Owns no
// state beyond one line's bytes.
#ifndef ZAVTOK_CHECKER_FORMS_TOOL_TEXT_H_
#define ZAVTOK_CHECKER_FORMS_TOOL_TEXT_H_

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "checker/number_text.h"
#include "textio/byte_scan.h"

namespace zavtok {

// The most bytes of a database's name that its lines show: a FILE may be a path of several names.
inline constexpr size_t kLongestShownName = 1024;

// How each byte is written in a form made for tools: the bytes of its form, at most kEscapeSlot.
// Only the bytes outside printable ASCII and `special` and `other_special` are not themselves.
inline constexpr size_t kEscapeSlot = 8;
struct EscapeTable {
  unsigned char form[256][kEscapeSlot];
  unsigned char size[256];
  char special;
  char other_special;
};

// The gcc form's escapes: printable ASCII as itself, a backslash doubled, TAB as \t, and a double
// quote and any byte outside printable ASCII as \xHH. A quote of the database is written as an
// escape because editors read a line that holds "NAME" followed by a number as a place in NAME.
void MakeGccEscapes(EscapeTable& table);

// The github form's escapes of the database's bytes in a message: the gcc form's, but a double
// quote as itself and a percent sign as %25, GitHub's own escape.
void MakeGithubEscapes(EscapeTable& table);

// The json form's escapes of the database's bytes, inside a string: a byte above 127 as the code
// page 437 character it shows, written \uXXXX, so that every string is printable ASCII.
void MakeJsonEscapes(EscapeTable& table);

// The longest form a byte takes in any table, and in a name as a JSON string.
inline constexpr size_t kLongestEscape = 6;

// How one byte of a name is written in a form: at most 4 bytes.
struct NameByte {
  char bytes[4];
  size_t size;
};
using NameByteForm = NameByte (*)(unsigned char byte);

// A name's byte in the gcc form: a control byte (below 32, and 127) as \xHH, any other byte as it
// is, so that the name still opens in an editor.
NameByte GccNameByte(unsigned char byte);
// In a property of a GitHub workflow command: as in the gcc form, and "%", ":" and "," as %25,
// %3A and %2C.
NameByte GithubPropertyByte(unsigned char byte);
// In the message of a GitHub workflow command: as in the gcc form, and "%" as %25.
NameByte GithubMessageByte(unsigned char byte);
// In a URI reference, as RFC 3986 asks: the unreserved characters (letters, digits, "-", ".",
// "_", "~") and "/" as themselves, any other byte as %HH.
NameByte UriByte(unsigned char byte);

// Each byte of `name` as `form` writes it, one after another, as far as the forms fit in
// kLongestShownName bytes: a name that needs more is cut before the first byte whose form does not
// fit. Answers the bytes put into `out`.
size_t ShownName(std::string_view name, NameByteForm form, char* out);

// What opens the URI of an absolute name: a file URI with an empty authority, its path the name.
inline constexpr std::string_view kFileUriStart = "file://";

// The most bytes of a name that UriReference writes: the file URI's opening and every byte of its
// first kLongestShownName as %HH.
inline constexpr size_t kUriRoom = kFileUriStart.size() + 3 * kLongestShownName;

// The first kLongestShownName bytes of `name` as a URI reference, each as UriByte writes it: a
// relative name as a relative reference, an absolute one (its first byte "/") after
// kFileUriStart; and the slashes of a leading run after its first as %2F, so that no run of
// slashes at its start reads as an authority ("//srv/x" is "file:///%2Fsrv/x"). Answers the bytes
// put into `out`, at most kUriRoom.
size_t UriReference(std::string_view name, char* out);

// The most bytes a JSON string of a name of `size` bytes takes, its quotes included.
constexpr size_t JsonNameRoom(size_t size) {
  return kLongestEscape * size + 2;
}

// `name` as a JSON string, its quotes included: its valid UTF-8 characters as themselves, escaped,
// and any other byte as the code page 437 character it shows. Answers the bytes put into `out`,
// at most JsonNameRoom(name.size()).
size_t JsonName(std::string_view name, char* out);

// The most bytes StoreEscaped may store for a text of `size` bytes: each byte's form, a run's whole
// 16-byte store and an escape's whole slot past its end.
constexpr size_t EscapedRoom(size_t size) {
  return kLongestEscape * size + 16 + kEscapeSlot;
}

// Each byte of `text` as its form in `escapes`: runs of the bytes that are themselves 16 at a
// time, each escape as one whole-slot store; at most EscapedRoom(text.size()) bytes are stored.
// Reads only the bytes of `text`.
inline unsigned char* StoreEscaped(unsigned char* out, std::string_view text,
                                   const EscapeTable& escapes) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const auto escape = [&](unsigned char byte) {
    std::memcpy(out, escapes.form[byte], kEscapeSlot);
    out += escapes.size[byte];
  };
  size_t at = 0;
  while (at + 16 <= text.size()) {
    const uint32_t escaped = EscapeBits(bytes + at, escapes.special, escapes.other_special);
    std::memcpy(out, bytes + at, 16);
    const size_t plain = escaped == 0 ? 16 : static_cast<size_t>(std::countr_zero(escaped));
    out += plain;
    at += plain;
    if (plain < 16) escape(bytes[at++]);
  }
  while (at < text.size()) escape(bytes[at++]);
  return out;
}

// The plain statement of StoreEscaped: each byte as its form, one after another.
inline unsigned char* StoreEscapedBytewise(unsigned char* out, std::string_view text,
                                           const EscapeTable& escapes) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    std::memcpy(out, escapes.form[byte], kEscapeSlot);
    out += escapes.size[byte];
  }
  return out;
}

// The most bytes a number of a tool line takes, its whole store counted.
inline constexpr size_t kNumberRoom = sizeof(NumberText::bytes);

// The room of a tool line. Each form holds with a static_assert that its longest line fits it:
// the sum of what each piece may store at most (its size, kNumberRoom for a number, EscapedRoom
// for an escaped text), counted piece by piece in a consteval function beside the code that
// composes the line.
inline constexpr size_t kToolLineRoom = 16 * 1024;

// The text of the number last asked for, made once for as long as it is asked for again: the
// diagnostics of one line share its number.
class NumberCache {
 public:
  std::string_view Of(int64_t n) {
    if (n != last_) {
      text_ = DecimalText(n);
      last_ = n;
    }
    return text_.View();
  }

 private:
  int64_t last_ = -1;
  NumberText text_;
};

// One line of a form made for tools, composed from `start` with unchecked stores: the caller
// holds that the room after `start` takes the longest line it composes.
class LineWriter {
 public:
  explicit LineWriter(char* start) : start_(start), end_(start) {}
  LineWriter(const LineWriter&) = delete;
  LineWriter& operator=(const LineWriter&) = delete;

  LineWriter& Add(std::string_view text) {
    if (!text.empty()) std::memcpy(end_, text.data(), text.size());
    end_ += text.size();
    return *this;
  }
  LineWriter& Put(char byte) {
    *end_++ = byte;
    return *this;
  }
  LineWriter& Number(int64_t n) {
    // A column is nearly always one digit.
    if (static_cast<uint64_t>(n) < 10) return Put(static_cast<char>('0' + n));
    const NumberText text = DecimalText(n);
    std::memcpy(end_, text.bytes, sizeof text.bytes);
    end_ += text.length;
    return *this;
  }
  // Each byte of `text` as its form in `escapes`: one after another (`bytewise`, the plain path's
  // way), or a run at a time (the fast path's).
  LineWriter& Escaped(std::string_view text, const EscapeTable& escapes, bool bytewise) {
    auto* out = reinterpret_cast<unsigned char*>(end_);
    out = bytewise ? StoreEscapedBytewise(out, text, escapes) : StoreEscaped(out, text, escapes);
    end_ = reinterpret_cast<char*>(out);
    return *this;
  }
  std::string_view View() const { return {start_, static_cast<size_t>(end_ - start_)}; }
  // Where the line has come to, and moving on past `size` bytes the caller stored there.
  char* end() const { return end_; }
  LineWriter& Skip(size_t size) {
    end_ += size;
    return *this;
  }

 private:
  char* const start_;
  char* end_;
};

// A sink of ComposeNoteText and ComposeRelated: their words and numbers into `line` as they are,
// and `name`, the database's name as the form writes it there.
struct NamedWords {
  LineWriter& line;
  std::string_view name;
  void Add(std::string_view text) { line.Add(text); }
  void AddNumber(int64_t n) { line.Number(n); }
  void AddName() { line.Add(name); }
};

// A sink of ComposeMessage: the report's words into `line` as they are, and the database's bytes
// escaped through `escapes`, one after another (`bytewise`, the plain path's way) or a run at a
// time.
struct EscapingWords {
  LineWriter& line;
  const EscapeTable& escapes;
  bool bytewise;
  void Add(std::string_view text) { line.Add(text); }
  void AddData(std::string_view text) { line.Escaped(text, escapes, bytewise); }
};

// One line of a form made for tools, composed whole in a room of its own of kToolLineRoom bytes
// before it is written.
class ToolLine : public LineWriter {
 public:
  ToolLine() : LineWriter(bytes_) {}

 private:
  char bytes_[kToolLineRoom];
};

}  // namespace zavtok

#endif  // ZAVTOK_CHECKER_FORMS_TOOL_TEXT_H_
