#include "checker/report_form.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/terminal_glyphs.h"
#include "textio/byte_scan.h"

namespace zavtok {

namespace {

// The columns of the size line's label before its ": ".
constexpr size_t kSizeLabelWidth = 14;

// One line of the forms made for tools, composed whole before it is written, with unchecked
// stores: more room than any such line takes (the name at 6 bytes a byte at most, the echo, the
// field and the message at 6, the keys, levels and numbers well within the rest), and 8 bytes
// past it for an escape's whole-slot store.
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
  // Each byte of `text` as its form in `escapes`: fast, a run at a time, or one after another.
  ToolLine& Escaped(std::string_view text, const ReportForm::EscapeTable& escapes) {
    end_ = reinterpret_cast<char*>(
        report_form_detail::StoreEscaped(reinterpret_cast<unsigned char*>(end_), text, escapes));
    return *this;
  }
  ToolLine& EscapedBytewise(std::string_view text, const ReportForm::EscapeTable& escapes) {
    end_ = reinterpret_cast<char*>(report_form_detail::StoreEscapedBytewise(
        reinterpret_cast<unsigned char*>(end_), text, escapes));
    return *this;
  }
  ToolLine& Escaped(std::string_view text, const ReportForm::EscapeTable& escapes, bool bytewise) {
    return bytewise ? EscapedBytewise(text, escapes) : Escaped(text, escapes);
  }
  // `text` as a JSON string through the json form's `escapes`.
  ToolLine& JsonString(std::string_view text, const ReportForm::EscapeTable& escapes,
                       bool bytewise = true) {
    return Put('"').Escaped(text, escapes, bytewise).Put('"');
  }
  ToolLine& JsonKey(std::string_view key) { return Put('"').Add(key).Add("\":"); }
  std::string_view View() const { return {bytes_, static_cast<size_t>(end_ - bytes_)}; }

 private:
  // 16 bytes past the room for a run's whole-chunk store.
  char bytes_[kLongestShownName * 6 + 4096 + 16];
  char* end_ = bytes_;
};

// What an escape table holds for one byte.
void SetForm(ReportForm::EscapeTable& table, unsigned byte, std::string_view form) {
  std::memcpy(table.form[byte], form.data(), form.size());
  table.size[byte] = static_cast<unsigned char>(form.size());
}

void Hex(char* out, unsigned value, int digits, const char* alphabet) {
  for (int i = digits - 1; i >= 0; --i, value >>= 4) out[i] = alphabet[value & 15];
}

// The gcc form's escapes: printable ASCII as itself, a backslash doubled, TAB as \t and any other
// byte as \xHH.
void MakeGccEscapes(ReportForm::EscapeTable& table) {
  table.special = '\\';
  table.other_special = '\\';
  for (unsigned byte = 0; byte < 256; ++byte) {
    if (byte == '\\') {
      SetForm(table, byte, "\\\\");
    } else if (byte == '\t') {
      SetForm(table, byte, "\\t");
    } else if (byte >= 32 && byte <= 126) {
      const char self = static_cast<char>(byte);
      SetForm(table, byte, std::string_view(&self, 1));
    } else {
      char form[4] = {'\\', 'x'};
      Hex(form + 2, byte, 2, "0123456789ABCDEF");
      SetForm(table, byte, std::string_view(form, sizeof form));
    }
  }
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

// The json form's escapes of the database's bytes: a byte above 127 as the code page 437
// character it shows, so that every string is printable ASCII.
void MakeJsonEscapes(ReportForm::EscapeTable& table) {
  table.special = '"';
  table.other_special = '\\';
  for (unsigned byte = 0; byte < 256; ++byte) {
    char form[12];
    const char32_t c = byte > 127 ? Cp437Glyph(static_cast<unsigned char>(byte)) : byte;
    SetForm(table, byte, std::string_view(form, JsonCharacter(c, form)));
  }
}

// The length of the valid UTF-8 character at text[0, size) and its value, or 0.
size_t Utf8Character(const unsigned char* text, size_t size, char32_t* c) {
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
  if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  *c = value;
  return length;
}

// A name as a JSON string: its valid UTF-8 characters as themselves, escaped, and any other byte
// as the code page 437 character it shows. Answers the bytes put into `out`, at most 6 a byte + 2.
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
    used += JsonCharacter(c, out + used);
    i += length;
  }
  out[used++] = '"';
  return used;
}

// The names of the kinds as the json form gives them.
std::string_view KindName(EntryKind kind) {
  // An entry of a level is named as its level; the X code has none.
  if (kind == EntryKind::XCode) return "xcode";
  const Level level = Layout(kind).own_level;
  return level == kNoLevel ? "unknown" : kLevelNames[level];
}

std::string_view FindingName(Finding what) {
  switch (what) {
    case Finding::kLayout:
      return "layout";
    case Finding::kOutOfOrder:
      return "order";
    case Finding::kDuplicate:
      return "duplicate";
    case Finding::kUnknown:
      break;
  }
  return "unknown";
}

}  // namespace

ReportForm::ReportForm(ConsoleChannel& channel, Platform& platform, const RunOptions& options)
    : channel_(channel),
      platform_(platform),
      line_numbers_(options.line_numbers),
      form_(options.form),
      escapes_() {
  if (form_ == FormKind::kGcc) MakeGccEscapes(escapes_);
  if (form_ == FormKind::kJson) MakeJsonEscapes(escapes_);
}

void ReportForm::SetDatabase(const char* name, bool named) {
  name_ = name;
  named_ = named;
  const std::string_view shown(name, std::min(std::strlen(name), kLongestShownName));
  std::memcpy(place_, shown.data(), shown.size());
  place_length_ = shown.size();
  place_[place_length_++] = ':';
  // The tool forms' lines open with the name as they show it: the gcc form as it is, the json
  // form as a string of its own.
  if (form_ == FormKind::kJson) {
    shown_name_length_ = JsonName(shown, shown_name_);
  } else {
    std::memcpy(shown_name_, shown.data(), shown.size());
    shown_name_length_ = shown.size();
  }
}

void ReportForm::WriteBanner() {
  if (form_ != FormKind::kReport) return;
  channel_.Write("ZAVTOK Version 0.02\xE1");
  channel_.EndLine();
  channel_.EndLine();
}

void ReportForm::WriteSizeLine(int64_t size) {
  if (form_ != FormKind::kReport) return;
  if (!named_) {
    channel_.Write("QUARVEL.TXT   : ");
  } else {
    // The name in the label's columns, or whole with a blank before its ": ".
    const std::string_view name = name_;
    channel_.Write(name);
    static constexpr char kBlanks[kSizeLabelWidth + 1] = "              ";
    channel_.Write(name.size() < kSizeLabelWidth
                       ? std::string_view(kBlanks, kSizeLabelWidth - name.size())
                       : std::string_view(" "));
    channel_.Write(": ");
  }
  channel_.Write(KilobyteText(size).View());
  channel_.Write("Kb");
  channel_.EndLine();
  channel_.EndLine();
}

void ReportForm::WriteForTools(const Diagnostic& diagnostic, bool bytewise) {
  ToolLine line;
  // The report form's message: its own words are printable ASCII with nothing to escape, the
  // database's bytes are escaped as the form escapes them.
  struct Escaping {
    ToolLine& line;
    const EscapeTable& escapes;
    bool bytewise;
    void Add(std::string_view text) { line.Add(text); }
    void AddData(std::string_view text) { line.Escaped(text, escapes, bytewise); }
  } message{line, escapes_, bytewise};
  const std::string_view name(shown_name_, shown_name_length_);
  if (form_ == FormKind::kGcc) {
    line.Add(name).Put(':').Number(diagnostic.line).Add(": ");
    ComposeMessage(diagnostic, message);
  } else {
    const EntryLayout& layout = Layout(diagnostic.kind);
    const bool order =
        diagnostic.what == Finding::kOutOfOrder || diagnostic.what == Finding::kDuplicate;
    line.Add("{\"file\":").Add(name);
    line.Add(",\"line\":").Number(diagnostic.line);
    line.Add(",\"what\":\"").Add(FindingName(diagnostic.what));
    line.Add("\",\"kind\":\"").Add(KindName(diagnostic.kind)).Add("\",\"field\":");
    if (diagnostic.kind == EntryKind::Unknown) {
      line.Add("null");
    } else if (order) {
      line.JsonString(diagnostic.text, escapes_, bytewise);
    } else {
      const std::string_view text = diagnostic.text;
      line.JsonString(text.substr(std::min(kIdStart, text.size()), layout.id_width), escapes_,
                      bytewise);
    }
    line.Add(",\"levels\":");
    if (order) {
      line.Put('{');
      for (size_t level = 0; level < static_cast<size_t>(layout.own_level); ++level) {
        if (level > 0) line.Put(',');
        line.JsonKey(kLevelNames[level]);
        const IdKey key = diagnostic.levels[level];
        if (key < 0) {
          line.Add("null");
        } else {
          line.Put('"').Add(ContextIdText(key).View()).Put('"');
        }
      }
      line.Put('}');
    } else {
      line.Add("null");
    }
    line.Add(",\"text\":");
    if (order) {
      line.Add("null");
    } else {
      line.JsonString(diagnostic.text.substr(0, kEchoLength), escapes_, bytewise);
    }
    line.Add(",\"message\":\"");
    ComposeMessage(diagnostic, message);
    line.Add("\"}");
  }
  line.Put('\n');
  channel_.Write(line.View());
  channel_.EndToolLine();
}

template <typename Note>
void ReportForm::EachNote(const RunCounters& counters, const TextNotes& notes, int64_t size,
                          bool reached_end, Note&& note) const {
  if (notes.byte_order_mark) {
    MessageLine text;
    text.AddShown(name_).Add(" begins with a UTF-8 byte order mark");
    note(1, text.View(), 1);
  }
  if (notes.stray_line_feeds > 0) {
    MessageLine text;
    text.Add(DecimalText(notes.stray_line_feeds).View());
    text.Add(notes.stray_line_feeds == 1 ? " line feed" : " line feeds");
    text.Add(
        " without a carriage return: this format ends lines with CR LF, so those lines ran "
        "together (unix2dos converts the file)");
    text.Add(notes.stray_line_feeds == 1 ? "; it is in line " : "; the first is in line ");
    text.Add(DecimalText(notes.first_stray_line).View());
    note(notes.first_stray_line, text.View(), notes.stray_line_feeds);
  }
  if (notes.long_lines > 0) {
    MessageLine text;
    text.Add(DecimalText(notes.long_lines).View());
    text.Add(notes.long_lines == 1 ? " line longer than 255 bytes was cut: line "
                                   : " lines longer than 255 bytes were cut; the first is line ");
    text.Add(DecimalText(notes.first_long_line).View());
    note(notes.first_long_line, text.View(), notes.long_lines);
  }
  if (notes.ctrl_z) {
    // A regular file's size tells how many bytes the Ctrl-Z hid; a pipe's says nothing.
    const int64_t after = size > notes.ctrl_z_offset ? size - notes.ctrl_z_offset - 1 : -1;
    if (after > 0 || (after < 0 && notes.bytes_after_ctrl_z)) {
      MessageLine text;
      text.Add("a Ctrl-Z at line ").Add(DecimalText(notes.ctrl_z_line).View());
      text.Add(" ends the text; the ");
      if (after == 1) {
        text.Add("byte after it was");
      } else if (after > 1) {
        text.Add(DecimalText(after).View()).Add(" bytes after it were");
      } else {
        text.Add("bytes after it were");
      }
      text.Add(" not checked");
      note(notes.ctrl_z_line, text.View(), after);
    }
  }
  const int64_t entries = counters[EntryKind::Vendor] + counters[EntryKind::Device] +
                          counters[EntryKind::Oem] + counters[EntryKind::Subsys] +
                          counters[EntryKind::Rev] + counters[EntryKind::XCode];
  // Only a text read to its end is known to hold none.
  if (entries == 0 && reached_end) {
    MessageLine text;
    text.AddShown(name_).Add(" holds no entry line");
    note(1, text.View(), 0);
  }
}

int64_t ReportForm::NoteCount(const RunCounters& counters, const TextNotes& notes, int64_t size,
                              bool reached_end) const {
  int64_t count = 0;
  EachNote(counters, notes, size, reached_end,
           [&count](int64_t, std::string_view, int64_t) { ++count; });
  return count;
}

void ReportForm::WriteToolNote(int64_t line_number, std::string_view text, int64_t count) {
  ToolLine line;
  const std::string_view name(shown_name_, shown_name_length_);
  if (form_ == FormKind::kGcc) {
    line.Add(name).Put(':').Number(line_number).Add(": note: ").Escaped(text, escapes_);
  } else {
    line.Add("{").JsonKey("file").Add(name);
    line.Add(",").JsonKey("line").Number(line_number);
    line.Add(",").JsonKey("note").JsonString(text, escapes_);
    line.Add(",").JsonKey("count");
    if (count < 0) {
      line.Add("null");
    } else {
      line.Number(count);
    }
    line.Add("}");
  }
  line.Put('\n');
  // A note tells of what was read: after a failure of the database it still follows.
  channel_.WriteClosingLine(line.View());
}

void ReportForm::WriteEnd(const RunCounters& c, const TextNotes& notes, int64_t size,
                          bool reached_end) {
  if (form_ == FormKind::kReport) {
    channel_.EndLine();
    channel_.Write("Found and checked ");
    channel_.Write(DecimalText(c[EntryKind::Vendor] + c[EntryKind::Device] + c[EntryKind::Oem] +
                               c[EntryKind::Subsys] + c[EntryKind::Rev] + c[EntryKind::XCode])
                       .View());
    channel_.Write(" entries");
    channel_.EndLine();
    channel_.EndLine();
    WriteCountLine("Vendors       : ", c[EntryKind::Vendor]);
    WriteCountLine("Devices       : ", c[EntryKind::Device]);
    WriteCountLine("OEM IDs       : ", c[EntryKind::Oem]);
    WriteCountLine("Subsystem IDs : ", c[EntryKind::Subsys]);
    WriteCountLine("Revision IDs  : ", c[EntryKind::Rev]);
    WriteCountLine("X Codes       : ", c[EntryKind::XCode]);
    channel_.EndLine();
    WriteCountLine("Comment Lines : ", c[EntryKind::Comment]);
    WriteCountLine("Blank Lines   : ", c[EntryKind::Blank]);
    return;
  }
  EachNote(c, notes, size, reached_end, [this](int64_t line, std::string_view text, int64_t count) {
    WriteToolNote(line, text, count);
  });
  if (form_ != FormKind::kJson) return;
  ToolLine line;
  line.Add("{").JsonKey("file").Add(std::string_view(shown_name_, shown_name_length_));
  line.Add(",").JsonKey("size").Number(size);
  line.Add(",").JsonKey("entries").Add("{");
  const EntryKind kinds[] = {EntryKind::Vendor, EntryKind::Device, EntryKind::Oem,
                             EntryKind::Subsys, EntryKind::Rev,    EntryKind::XCode};
  for (const EntryKind kind : kinds) {
    if (kind != EntryKind::Vendor) line.Add(",");
    line.JsonKey(KindName(kind)).Number(c[kind]);
  }
  line.Add("}");
  line.Add(",").JsonKey("comments").Number(c[EntryKind::Comment]);
  line.Add(",").JsonKey("blanks").Number(c[EntryKind::Blank]);
  line.Add(",").JsonKey("unknown").Number(c[EntryKind::Unknown]);
  line.Add(",").JsonKey("diagnostics").Number(diagnostics_);
  line.Add(",").JsonKey("complete").Add(reached_end ? "true" : "false").Add("}\n");
  channel_.WriteClosingLine(line.View());
}

void ReportForm::WriteCountLine(std::string_view label, int64_t count) {
  channel_.Write(label);
  channel_.Write(DecimalText(count).View());
  channel_.EndLine();
}

void ReportForm::WriteNotesAfterRun(const RunCounters& counters, const TextNotes& notes,
                                    int64_t size, bool reached_end) {
  if (form_ != FormKind::kReport) return;
  EachNote(counters, notes, size, reached_end,
           [this](int64_t line, std::string_view text, int64_t) {
             MessageLine message;
             if (line_numbers_) {
               message.AddShown(name_).Add(":").Add(DecimalText(line).View()).Add(": note: ");
             } else {
               message.Add("zavtok: note: ");
             }
             message.Add(text);
             platform_.WriteErrorLine(message.View());
           });
}

}  // namespace zavtok
