/*
 * Parses one JSON text by recursive descent into a tree of values, writes such a tree back as
 * compact JSON, and compares two trees. Parsing runs in a short-lived parser whose methods share
 * one read position and one error text: each consumes what it recognises, and a false return
 * passes up unchanged to the entry point, which answers the first fault recorded. Comparison walks
 * both trees together, building the path as it descends, and uses the writer to show both sides
 * where they part.
 */
#include "json_parser.h"

#include <cstdint>
#include <set>

namespace zavtok::json {

namespace {

// Values nest at most this deep, so that no input can exhaust the stack.
constexpr int kDeepest = 64;

// Holds the state of a single parse: Whole is meant to be called once per object, since neither
// the position nor the error is ever reset.
class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  // Blanks are skipped on both sides of the value, so anything left after them is a second value
  // or garbage: "{} {}" fails at byte 3.
  std::string Whole(json::Value* value) {
    Blanks();
    if (!Value(value, 0)) return error_;
    Blanks();
    if (at_ != text_.size()) Fail("data after the value");
    return error_;
  }

 private:
  // Keeps the first fault only and takes its offset from at_ at that moment, so a caller wanting
  // another place reported must move at_ first. It returns false so that callers can return its
  // result directly.
  bool Fail(std::string_view what) {
    if (error_.empty()) error_ = std::string(what) + " at byte " + std::to_string(at_);
    return false;
  }
  bool AtEnd() const { return at_ >= text_.size(); }
  // Gives 0 at the end of the text, which matches no JSON syntax; a real NUL byte looks the same,
  // so code that must tell them apart asks AtEnd.
  unsigned char Peek() const { return AtEnd() ? 0 : static_cast<unsigned char>(text_[at_]); }
  bool Take(char c) {
    if (AtEnd() || text_[at_] != c) return false;
    ++at_;
    return true;
  }
  void Blanks() {
    while (Peek() == ' ' || Peek() == '\t' || Peek() == '\n' || Peek() == '\r') ++at_;
  }
  bool Word(std::string_view word) {
    // Near the end substr yields fewer bytes, so "tru" simply compares unequal. at_ has not moved
    // yet, and the fault names the word's first byte.
    if (text_.substr(at_, word.size()) != word) return Fail("an unknown word");
    at_ += word.size();
    return true;
  }

  // The first byte alone decides the type, and the type is stored before the rest is read.
  // Whatever starts no other kind goes to Number, so an empty text or a stray ']' is reported as
  // "a digit expected".
  bool Value(json::Value* value, int depth) {
    // The whole value has depth 0, so 64 nested empty arrays pass and a 65th fails. Scalars are
    // counted too: a number inside the 64th array is refused.
    if (depth >= kDeepest) return Fail("values nested too deep");
    switch (Peek()) {
      case '{':
        value->type = Type::Object;
        return Object(value, depth);
      case '[':
        value->type = Type::Array;
        return Array(value, depth);
      case '"':
        value->type = Type::String;
        return String(&value->text);
      case 't':
        value->type = Type::True;
        return Word("true");
      case 'f':
        value->type = Type::False;
        return Word("false");
      case 'n':
        value->type = Type::Null;
        return Word("null");
      default: {
        value->type = Type::Number;
        const size_t start = at_;
        if (!Number()) return false;
        value->text = std::string(text_.substr(start, at_ - start));
        return true;
      }
    }
  }

  bool Object(json::Value* object, int depth) {
    ++at_;  // the {
    Blanks();
    if (Take('}')) return true;
    std::set<std::string> names;
    for (;;) {
      std::string name;
      if (Peek() != '"') return Fail("a name expected");
      const size_t name_at = at_;
      if (!String(&name)) return false;
      if (!names.insert(name).second) {
        at_ = name_at;
        return Fail("a repeated name");
      }
      Blanks();
      if (!Take(':')) return Fail("':' expected");
      Blanks();
      object->items.emplace_back();
      object->items.back().name = std::move(name);
      // The pointer into items stays valid during the recursion, which adds only to the new
      // member's own items, never to this vector.
      if (!Value(&object->items.back(), depth + 1)) return false;
      Blanks();
      if (Take('}')) return true;
      if (!Take(',')) return Fail("',' or '}' expected");
      Blanks();
    }
  }

  bool Array(json::Value* array, int depth) {
    ++at_;  // the [
    Blanks();
    if (Take(']')) return true;
    for (;;) {
      array->items.emplace_back();
      if (!Value(&array->items.back(), depth + 1)) return false;
      Blanks();
      if (Take(']')) return true;
      // After a comma the loop goes straight to another value, so a trailing comma as in "[1,]" is
      // refused.
      if (!Take(',')) return Fail("',' or ']' expected");
      Blanks();
    }
  }

  bool Digits() {
    if (Peek() < '0' || Peek() > '9') return Fail("a digit expected");
    while (Peek() >= '0' && Peek() <= '9') ++at_;
    return true;
  }

  // Checks the form only and computes no value; Value copies the bytes passed over, so "1.0" and
  // "1" stay different texts.
  bool Number() {
    Take('-');
    if (Take('0')) {
      if (Peek() >= '0' && Peek() <= '9') return Fail("a leading zero");
    } else if (!Digits()) {
      return false;
    }
    if (Take('.') && !Digits()) return false;
    if (Take('e') || Take('E')) {
      if (!Take('+')) Take('-');
      if (!Digits()) return false;
    }
    return true;
  }

  // Four hexadecimal digits of a \u escape.
  bool HexUnit(uint32_t* unit) {
    *unit = 0;
    for (int i = 0; i < 4; ++i) {
      const unsigned char c = Peek();
      uint32_t digit = 0;
      if (c >= '0' && c <= '9') {
        digit = c - '0';
      } else if (c >= 'a' && c <= 'f') {
        digit = c - 'a' + 10;
      } else if (c >= 'A' && c <= 'F') {
        digit = c - 'A' + 10;
      } else {
        return Fail("a \\u escape without four hexadecimal digits");
      }
      *unit = *unit * 16 + digit;
      ++at_;
    }
    return true;
  }

  // One character of a raw UTF-8 sequence, appended to *out as its bytes.
  bool RawCharacter(std::string* out) {
    const size_t start = at_;
    const unsigned char lead = Peek();
    size_t length = 0;
    uint32_t code = 0;
    uint32_t least = 0;
    if (lead >= 0xC0 && lead <= 0xDF) {
      length = 2;
      code = lead & 0x1F;
      least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      code = lead & 0x0F;
      least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF7) {
      length = 4;
      code = lead & 0x07;
      least = 0x10000;
    } else {
      return Fail("a byte that begins no UTF-8 sequence");
    }
    ++at_;
    // Each further byte adds six bits: C3 A9 gives 3, then 3 << 6 | 0x29 = 0xE9. At the end of the
    // text Peek's 0 is no continuation byte, so a cut sequence stops here.
    for (size_t i = 1; i < length; ++i) {
      if ((Peek() & 0xC0) != 0x80) return Fail("a UTF-8 sequence cut short");
      code = code << 6 | (Peek() & 0x3F);
      ++at_;
    }
    // C0 AF decodes to 0x2F, below the 0x80 that needs two bytes, and is refused. By now at_ is
    // past the sequence, so the offset reported is that of the byte after it.
    if (code < least) return Fail("an overlong UTF-8 sequence");
    if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
      return Fail("a UTF-8 sequence of no character");
    }
    out->append(text_.substr(start, length));
    return true;
  }

  // A string, its characters appended to *out as UTF-8, escapes decoded, so that two spellings of
  // one name are one name.
  bool String(std::string* out) {
    ++at_;  // the opening quote
    for (;;) {
      // Must come before Peek, whose 0 at the end would otherwise be reported as a control
      // character.
      if (AtEnd()) return Fail("a string without its closing quote");
      const unsigned char c = Peek();
      if (c == '"') {
        ++at_;
        return true;
      }
      if (c < 0x20) return Fail("a control character in a string");
      if (c >= 0x80) {
        if (!RawCharacter(out)) return false;
        continue;
      }
      if (c != '\\') {
        out->push_back(static_cast<char>(c));
        ++at_;
        continue;
      }
      const size_t escape_at = at_;
      ++at_;
      const unsigned char kind = Peek();
      // After a final backslash this puts at_ one past the end; kind is then 0, which is no
      // escape, and at_ is restored below before the fault is recorded.
      ++at_;
      if (kind == 'u') {
        uint32_t unit = 0;
        if (!HexUnit(&unit)) return false;
        if (unit >= 0xDC00 && unit <= 0xDFFF) return Fail("a low surrogate without a high one");
        if (unit >= 0xD800 && unit <= 0xDBFF) {
          uint32_t low = 0;
          if (!Take('\\') || !Take('u')) return Fail("a high surrogate without a low one");
          if (!HexUnit(&low)) return false;
          if (low < 0xDC00 || low > 0xDFFF) return Fail("a high surrogate without a low one");
          // Each surrogate carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
          // 0x1F600.
          unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
        }
        AppendUtf8(unit, out);
      } else if (const int decoded = SimpleEscape(kind); decoded >= 0) {
        out->push_back(static_cast<char>(decoded));
      } else {
        at_ = escape_at;
        return Fail("an unknown escape");
      }
    }
  }

  // The character that a backslash and `letter` stand for, or -1 where they are no escape.
  static int SimpleEscape(unsigned char letter) {
    switch (letter) {
      case '"':
      case '\\':
      case '/':
        return letter;
      case 'b':
        return '\b';
      case 'f':
        return '\f';
      case 'n':
        return '\n';
      case 'r':
        return '\r';
      case 't':
        return '\t';
      default:
        return -1;
    }
  }

  // Writes the shortest form, the lead byte first: 0xE9 becomes C3 A9. It does not check for
  // surrogates; String has refused lone ones and joined pairs before calling.
  static void AppendUtf8(uint32_t code, std::string* out) {
    const auto put = [out](uint32_t byte) { out->push_back(static_cast<char>(byte)); };
    if (code < 0x80) {
      put(code);
    } else if (code < 0x800) {
      put(0xC0 | code >> 6);
      put(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      put(0xE0 | code >> 12);
      put(0x80 | (code >> 6 & 0x3F));
      put(0x80 | (code & 0x3F));
    } else {
      put(0xF0 | code >> 18);
      put(0x80 | (code >> 12 & 0x3F));
      put(0x80 | (code >> 6 & 0x3F));
      put(0x80 | (code & 0x3F));
    }
  }

  // A view, not a copy: the caller's bytes must outlive the parser.
  std::string_view text_;
  size_t at_ = 0;
  // Empty as long as no fault has been found, which is also how success is answered.
  std::string error_;
};

const char* TypeName(Type type) {
  switch (type) {
    case Type::Object:
      return "an object";
    case Type::Array:
      return "an array";
    case Type::String:
      return "a string";
    case Type::Number:
      return "a number";
    default:
      return "a literal";
  }
}

void WriteString(std::string_view text, std::string* out) {
  *out += '"';
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      *out += '\\';
      *out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      const char* digits = "0123456789abcdef";
      *out += "\\u00";
      *out += digits[(c >> 4) & 15];
      *out += digits[c & 15];
    } else {
      *out += c;
    }
  }
  *out += '"';
}

void Write(const Value& value, std::string* out) {
  switch (value.type) {
    case Type::Object: {
      *out += '{';
      for (size_t i = 0; i < value.items.size(); ++i) {
        if (i > 0) *out += ',';
        WriteString(value.items[i].name, out);
        *out += ':';
        Write(value.items[i], out);
      }
      *out += '}';
      break;
    }
    case Type::Array:
      *out += '[';
      for (size_t i = 0; i < value.items.size(); ++i) {
        if (i > 0) *out += ',';
        Write(value.items[i], out);
      }
      *out += ']';
      break;
    case Type::String:
      WriteString(value.text, out);
      break;
    case Type::Number:
      *out += value.text;
      break;
    case Type::True:
      *out += "true";
      break;
    case Type::False:
      *out += "false";
      break;
    case Type::Null:
      *out += "null";
      break;
  }
}

// Returns the first difference in the order of `wanted`, depth first. Paths grow from "runs" to
// "runs[0]" to "runs[0].results", with no dot before the first name.
std::string DifferenceAt(const Value& got, const Value& wanted, const std::string& path) {
  const std::string where = path.empty() ? "the top" : path;
  const auto both = [&] {
    return " at " + where + ": " + Written(got) + ", not " + Written(wanted);
  };
  if (got.type != wanted.type) return std::string(TypeName(got.type)) + both();
  switch (got.type) {
    case Type::Object:
      for (const Value& member : wanted.items) {
        const std::string& name = member.name;
        const Value* other = got.Member(name);
        if (other == nullptr) return "no member \"" + name + "\" at " + where;
        if (std::string fault =
                DifferenceAt(*other, member, path + (path.empty() ? "" : ".") + name);
            !fault.empty()) {
          return fault;
        }
      }
      // The loop above has found each wanted member in `got`, so only surplus ones remain to be
      // looked for.
      for (const Value& member : got.items) {
        const std::string& name = member.name;
        if (wanted.Member(name) == nullptr) return "a member \"" + name + "\" too many at " + where;
      }
      return "";
    case Type::Array:
      // The shared items are compared before the lengths, so a differing item is reported ahead of
      // a missing or extra one.
      for (size_t i = 0; i < got.items.size() && i < wanted.items.size(); ++i) {
        if (std::string fault =
                DifferenceAt(got.items[i], wanted.items[i], path + "[" + std::to_string(i) + "]");
            !fault.empty()) {
          return fault;
        }
      }
      if (got.items.size() != wanted.items.size()) {
        return std::to_string(got.items.size()) + " items, not " +
               std::to_string(wanted.items.size()) + ", at " + where;
      }
      return "";
    case Type::String:
    case Type::Number:
      return got.text == wanted.text ? "" : "another value" + both();
    // True, false and null have no content beyond their type, which is already known to be equal.
    default:
      return "";
  }
}

}  // namespace

// A linear search; the pointer refers into items and holds only until that vector changes.
const Value* Value::Member(std::string_view name) const {
  if (type != Type::Object) return nullptr;
  for (const Value& member : items) {
    if (member.name == name) return &member;
  }
  return nullptr;
}

// The target is cleared first, so a reused one keeps no old items, and `text` must not view a
// string inside it. After a fault it holds the part of the tree read so far.
std::string Parse(std::string_view text, Value* value) {
  *value = Value();
  return Parser(text).Whole(value);
}

// The type is set on a fault too, to that of the value begun: Number for an empty text.
std::string Parse(std::string_view text, Type* type) {
  Value value;
  std::string fault = Parse(text, &value);
  *type = value.type;
  return fault;
}

std::string Difference(const Value& got, const Value& wanted) {
  return DifferenceAt(got, wanted, "");
}

std::string Written(const Value& value) {
  std::string out;
  Write(value, &out);
  return out;
}

}  // namespace zavtok::json
