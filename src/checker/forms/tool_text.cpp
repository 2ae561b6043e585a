#include "checker/forms/tool_text.h"

#include "charset/code_page_437.h"

namespace zavtok {

namespace {

// What an escape table holds for one byte.
void SetForm(EscapeTable& table, unsigned byte, std::string_view form) {
  // Only the form's own bytes are replaced; the rest of the slot keeps what it held. That is
  // harmless because writers copy the whole slot but advance by size, so the next store covers the
  // tail.
  std::memcpy(table.form[byte], form.data(), form.size());
  table.size[byte] = static_cast<unsigned char>(form.size());
}

// Fills from the last digit back, so value 0x1F with two digits stores F, then 1 before it. Higher
// digits that do not fit are dropped.
void Hex(char* out, unsigned value, int digits, const char* alphabet) {
  for (int i = digits - 1; i >= 0; --i, value >>= 4) out[i] = alphabet[value & 15];
}

// The JSON escape of one character: printable ASCII as itself, the short escapes, any other
// character of the Basic Multilingual Plane as \uXXXX, one above it as a surrogate pair.
size_t JsonCharacter(char32_t c, char* out) {
  switch (c) {
    case '"':
      std::memcpy(out, "\\\"", 2);
      return 2;
    case '\\':
      std::memcpy(out, "\\\\", 2);
      return 2;
    case '\b':
      std::memcpy(out, "\\b", 2);
      return 2;
    case '\t':
      std::memcpy(out, "\\t", 2);
      return 2;
    case '\n':
      std::memcpy(out, "\\n", 2);
      return 2;
    case '\f':
      std::memcpy(out, "\\f", 2);
      return 2;
    case '\r':
      std::memcpy(out, "\\r", 2);
      return 2;
    default:
      break;
  }
  if (c >= 32 && c <= 126) {
    out[0] = static_cast<char>(c);
    return 1;
  }
  if (c > 0xFFFF) {
    const char32_t v = c - 0x10000;
    const size_t high = JsonCharacter(0xD800 + (v >> 10), out);
    return high + JsonCharacter(0xDC00 + (v & 0x3FF), out + high);
  }
  out[0] = '\\';
  out[1] = 'u';
  Hex(out + 2, static_cast<unsigned>(c), 4, "0123456789abcdef");
  return 6;
}

// The length of the valid UTF-8 character at text[0, size) and its value, or 0.
size_t Utf8Character(const unsigned char* text, size_t size, char32_t* c) {
  // Reads the first byte unconditionally, so size must be at least 1.
  const unsigned char lead = text[0];
  size_t length = 0;
  char32_t value = 0;
  char32_t least = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, value = lead & 0x1F, least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, value = lead & 0x0F, least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, value = lead & 0x07, least = 0x10000;
  } else {
    return 0;
  }
  if (length > size) return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((text[i] & 0xC0) != 0x80) return 0;
    value = value << 6 | (text[i] & 0x3F);
  }
  // Refuses overlong forms, such as E0 80 AF, which decodes to 0x2F, below 0x800, and surrogates,
  // such as ED A0 80. The caller's character is set only on success.
  if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  *c = value;
  return length;
}

}  // namespace

void MakeGccEscapes(EscapeTable& table) {
  table.special = '\\';
  table.other_special = '"';
  for (unsigned byte = 0; byte < 256; ++byte) {
    if (byte == '\\') {
      SetForm(table, byte, "\\\\");
    } else if (byte == '\t') {
      SetForm(table, byte, "\\t");
    } else if (byte >= 32 && byte <= 126 && byte != '"') {
      const char self = static_cast<char>(byte);
      SetForm(table, byte, std::string_view(&self, 1));
    } else {
      char form[4] = {'\\', 'x'};
      Hex(form + 2, byte, 2, "0123456789ABCDEF");
      SetForm(table, byte, std::string_view(form, sizeof form));
    }
  }
}

void MakeGithubEscapes(EscapeTable& table) {
  // The gcc table must be filled first, since the two rows below overwrite its entries. The second
  // stop byte changes with them: a quote may now pass inside a plain run, a percent sign may not.
  MakeGccEscapes(table);
  table.other_special = '%';
  SetForm(table, '"', "\"");
  SetForm(table, '%', "%25");
}

void MakeJsonEscapes(EscapeTable& table) {
  table.special = '"';
  table.other_special = '\\';
  for (unsigned byte = 0; byte < 256; ++byte) {
    char form[12];
    const char32_t c = byte > 127 ? Cp437Glyph(static_cast<unsigned char>(byte)) : byte;
    SetForm(table, byte, std::string_view(form, JsonCharacter(c, form)));
  }
}

size_t JsonName(std::string_view name, char* out) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(name.data());
  size_t used = 0;
  out[used++] = '"';
  for (size_t i = 0; i < name.size();) {
    char32_t c = bytes[i];
    size_t length = c > 127 ? Utf8Character(bytes + i, name.size() - i, &c) : 1;
    if (length == 0) {
      c = Cp437Glyph(bytes[i]);
      length = 1;
    }
    // Four UTF-8 bytes yield at most 12 bytes and any single byte at most 6, which keeps the total
    // within JsonNameRoom.
    used += JsonCharacter(c, out + used);
    i += length;
  }
  out[used++] = '"';
  return used;
}

namespace {

NameByte Self(unsigned char byte) {
  return {{static_cast<char>(byte)}, 1};
}

NameByte Escaped(unsigned char byte, char lead, const char* alphabet) {
  NameByte form = {{lead, 0, 0, 0}, 0};
  if (lead == '\\') {
    form.bytes[1] = 'x';
    Hex(form.bytes + 2, byte, 2, alphabet);
    form.size = 4;
  } else {
    Hex(form.bytes + 1, byte, 2, alphabet);
    form.size = 3;
  }
  return form;
}

bool IsControl(unsigned char byte) {
  return byte < 32 || byte == 127;
}

}  // namespace

NameByte GccNameByte(unsigned char byte) {
  return IsControl(byte) ? Escaped(byte, '\\', "0123456789ABCDEF") : Self(byte);
}

NameByte GithubPropertyByte(unsigned char byte) {
  if (byte == '%' || byte == ':' || byte == ',') return Escaped(byte, '%', "0123456789ABCDEF");
  return GccNameByte(byte);
}

NameByte GithubMessageByte(unsigned char byte) {
  return byte == '%' ? Escaped(byte, '%', "0123456789ABCDEF") : GccNameByte(byte);
}

NameByte UriByte(unsigned char byte) {
  const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                          (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' ||
                          byte == '_' || byte == '~' || byte == '/';
  return unreserved ? Self(byte) : Escaped(byte, '%', "0123456789ABCDEF");
}

size_t ShownName(std::string_view name, NameByteForm form, char* out) {
  size_t used = 0;
  for (const char c : name) {
    const NameByte shown = form(static_cast<unsigned char>(c));
    if (used + shown.size > kLongestShownName) break;
    std::memcpy(out + used, shown.bytes, shown.size);
    used += shown.size;
  }
  return used;
}

size_t UriReference(std::string_view name, char* out) {
  size_t used = 0;
  // An absolute name is the path of a file URI, after its empty authority.
  if (!name.empty() && name[0] == '/') {
    std::memcpy(out, kFileUriStart.data(), kFileUriStart.size());
    used = kFileUriStart.size();
  }
  // A path that begins with two slashes reads as a host, then a path, in a relative reference,
  // and, after a file URI's empty authority, to some readers as a share's host: the slashes of a
  // name's leading run but its first are written %2F, which reads back as the same name and holds
  // no authority that the name did not mean.
  bool leading_slashes = true;
  bool first = true;
  for (const char c : name.substr(0, kLongestShownName)) {
    const auto byte = static_cast<unsigned char>(c);
    leading_slashes = leading_slashes && byte == '/';
    const NameByte shown =
        leading_slashes && !first ? Escaped(byte, '%', "0123456789ABCDEF") : UriByte(byte);
    first = false;
    std::memcpy(out + used, shown.bytes, shown.size);
    used += shown.size;
  }
  return used;
}

}  // namespace zavtok
