#include "json_parser.h"

#include <cstdint>
#include <set>

namespace zavtok::json {

namespace {

// Values nest at most this deep, so that no input can exhaust the stack.
constexpr int kDeepest = 64;

class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  std::string Whole(Type* type) {
    Blanks();
    if (!Value(type, 0)) return error_;
    Blanks();
    if (at_ != text_.size()) Fail("data after the value");
    return error_;
  }

 private:
  bool Fail(std::string_view what) {
    if (error_.empty()) error_ = std::string(what) + " at byte " + std::to_string(at_);
    return false;
  }
  bool AtEnd() const { return at_ >= text_.size(); }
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
    if (text_.substr(at_, word.size()) != word) return Fail("an unknown word");
    at_ += word.size();
    return true;
  }

  bool Value(Type* type, int depth) {
    if (depth >= kDeepest) return Fail("values nested too deep");
    std::string ignored;
    switch (Peek()) {
      case '{':
        *type = Type::Object;
        return Object(depth);
      case '[':
        *type = Type::Array;
        return Array(depth);
      case '"':
        *type = Type::String;
        return String(&ignored);
      case 't':
        *type = Type::True;
        return Word("true");
      case 'f':
        *type = Type::False;
        return Word("false");
      case 'n':
        *type = Type::Null;
        return Word("null");
      default:
        *type = Type::Number;
        return Number();
    }
  }

  bool Object(int depth) {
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
      Type type;
      if (!Value(&type, depth + 1)) return false;
      Blanks();
      if (Take('}')) return true;
      if (!Take(',')) return Fail("',' or '}' expected");
      Blanks();
    }
  }

  bool Array(int depth) {
    ++at_;  // the [
    Blanks();
    if (Take(']')) return true;
    for (;;) {
      Type type;
      if (!Value(&type, depth + 1)) return false;
      Blanks();
      if (Take(']')) return true;
      if (!Take(',')) return Fail("',' or ']' expected");
      Blanks();
    }
  }

  bool Digits() {
    if (Peek() < '0' || Peek() > '9') return Fail("a digit expected");
    while (Peek() >= '0' && Peek() <= '9') ++at_;
    return true;
  }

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
    for (size_t i = 1; i < length; ++i) {
      if ((Peek() & 0xC0) != 0x80) return Fail("a UTF-8 sequence cut short");
      code = code << 6 | (Peek() & 0x3F);
      ++at_;
    }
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

  std::string_view text_;
  size_t at_ = 0;
  std::string error_;
};

}  // namespace

std::string Parse(std::string_view text, Type* type) {
  return Parser(text).Whole(type);
}

}  // namespace zavtok::json
