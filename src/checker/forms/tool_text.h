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

// The gcc form's escapes: printable ASCII as itself, a backslash doubled, TAB as \t and any other
// byte as \xHH.
void MakeGccEscapes(EscapeTable& table);

// The json form's escapes of the database's bytes, inside a string: a byte above 127 as the code
// page 437 character it shows, written \uXXXX, so that every string is printable ASCII.
void MakeJsonEscapes(EscapeTable& table);

// The longest form a byte takes in either table, and in a name as a JSON string.
inline constexpr size_t kLongestEscape = 6;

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

// One line of a form made for tools, composed whole before it is written, with unchecked stores
// into a room of kToolLineRoom bytes.
class ToolLine {
 public:
  ToolLine& Add(std::string_view text) {
    if (!text.empty()) std::memcpy(end_, text.data(), text.size());
    end_ += text.size();
    return *this;
  }
  ToolLine& Put(char byte) {
    *end_++ = byte;
    return *this;
  }
  ToolLine& Number(int64_t n) {
    const NumberText text = DecimalText(n);
    std::memcpy(end_, text.bytes, sizeof text.bytes);
    end_ += text.length;
    return *this;
  }
  // Each byte of `text` as its form in `escapes`: one after another (`bytewise`, the plain path's
  // way), or a run at a time (the fast path's).
  ToolLine& Escaped(std::string_view text, const EscapeTable& escapes, bool bytewise) {
    auto* out = reinterpret_cast<unsigned char*>(end_);
    out = bytewise ? StoreEscapedBytewise(out, text, escapes) : StoreEscaped(out, text, escapes);
    end_ = reinterpret_cast<char*>(out);
    return *this;
  }
  std::string_view View() const { return {bytes_, static_cast<size_t>(end_ - bytes_)}; }

 private:
  char bytes_[kToolLineRoom];
  char* end_ = bytes_;
};

}  // namespace zavtok

#endif  // ZAVTOK_CHECKER_FORMS_TOOL_TEXT_H_
