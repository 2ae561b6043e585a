// A strict parser of one JSON text (RFC 8259), for the tests and the fuzzer: it answers whether a
// line is one well-formed value and, if not, what is wrong and where, and can hand over the value
// as a tree, for documents compared by what they say rather than by their bytes. Stricter
// than the RFC asks in two ways, both of which the program's output must meet anyway: a string
// must be valid Unicode (no lone surrogate, escaped or raw) and an object must not repeat a name.
#ifndef ZAVTOK_FUZZ_JSON_PARSER_H_
#define ZAVTOK_FUZZ_JSON_PARSER_H_

#include <string>
#include <string_view>
#include <vector>

namespace zavtok::json {

enum class Type { Object, Array, String, Number, True, False, Null };

// A parsed value.
struct Value {
  Type type = Type::Null;
  // The name it goes by as a member of an object; none for an array's item or the whole.
  std::string name;
  // A string's characters as UTF-8, escapes decoded; a number as it is written.
  std::string text;
  // An array's items, or an object's members in their order, each with its name, no name twice.
  std::vector<Value> items;

  // The member of an object named `name`; null when there is none or this is no object.
  const Value* Member(std::string_view name) const;
};

// Parses `text` as exactly one value with optional blanks (space, TAB, LF, CR) around it. Answers
// "" and sets *type to the value's type, or a description of the first fault and its byte offset.
std::string Parse(std::string_view text, Type* type);

// As above, and hands over the whole value.
std::string Parse(std::string_view text, Value* value);

// Where `got` and `wanted` part, as a path from the top ("results[2].message.text") with both
// sides shown; "" when they say the same: objects with the same members whatever their order,
// arrays item by item, strings by their characters, numbers as written.
std::string Difference(const Value& got, const Value& wanted);

// A value written back as compact JSON, its members in their order, for messages.
std::string Written(const Value& value);

}  // namespace zavtok::json

#endif  // ZAVTOK_FUZZ_JSON_PARSER_H_
