// A strict parser of one JSON text (RFC 8259), for the tests and the fuzzer: it answers whether a
// line is one well-formed value and, if not, what is wrong and where. It builds no tree. Stricter
// than the RFC asks in two ways, both of which the program's output must meet anyway: a string
// must be valid Unicode (no lone surrogate, escaped or raw) and an object must not repeat a name.
#ifndef ZAVTOK_FUZZ_JSON_PARSER_H_
#define ZAVTOK_FUZZ_JSON_PARSER_H_

#include <string>
#include <string_view>

namespace zavtok::json {

enum class Type { Object, Array, String, Number, True, False, Null };

// Parses `text` as exactly one value with optional blanks (space, TAB, LF, CR) around it. Answers
// "" and sets *type to the value's type, or a description of the first fault and its byte offset.
std::string Parse(std::string_view text, Type* type);

}  // namespace zavtok::json

#endif  // ZAVTOK_FUZZ_JSON_PARSER_H_
