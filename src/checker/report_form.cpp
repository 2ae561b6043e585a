#include "checker/report_form.h"

#include <algorithm>
#include <cstring>

#include "platform/terminal_glyphs.h"

namespace zavtok {

namespace {

// The columns of the size line's label before its ": ".
constexpr size_t kSizeLabelWidth = 14;

// One line of the forms made for tools, composed whole before it is written. Longer than any
// line they write: a name of kLongestName bytes at 12 bytes each at most, the echo and the
// message at 6 bytes a byte, and the keys.
class ToolLine {
 public:
  ToolLine& Add(std::string_view text) {
    for (const char byte : text) Put(byte);
    return *this;
  }
  void Put(char byte) {
    if (length_ < sizeof bytes_) bytes_[length_++] = byte;
  }
  ToolLine& Number(int64_t n) { return Add(DecimalText(n).View()); }
  // `text` in a C-style escape: printable ASCII as itself, a backslash doubled, TAB as \t and any
  // other byte as \xHH.
  ToolLine& Escaped(std::string_view text);
  // `text` as a JSON string, printable ASCII only: every byte above 127 as the code page 437
  // character it shows, or, with `utf8`, a valid UTF-8 character as itself.
  ToolLine& JsonString(std::string_view text, bool utf8 = false);
  ToolLine& JsonKey(std::string_view key) { return Add("\"").Add(key).Add("\":"); }
  std::string_view View() const { return {bytes_, length_}; }

 private:
  void Hex(unsigned value, int digits, const char* alphabet);
  void JsonCharacter(char32_t c);

  char bytes_[kLongestName * 12 + 2048];
  size_t length_ = 0;
};

void ToolLine::Hex(unsigned value, int digits, const char* alphabet) {
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) Put(alphabet[(value >> shift) & 15]);
}

ToolLine& ToolLine::Escaped(std::string_view text) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == '\\') {
      Add("\\\\");
    } else if (byte == '\t') {
      Add("\\t");
    } else if (byte >= 32 && byte <= 126) {
      Put(c);
    } else {
      Add("\\x");
      Hex(byte, 2, "0123456789ABCDEF");
    }
  }
  return *this;
}

void ToolLine::JsonCharacter(char32_t c) {
  switch (c) {
    case '"':
      Add("\\\"");
      return;
    case '\\':
      Add("\\\\");
      return;
    case '\b':
      Add("\\b");
      return;
    case '\t':
      Add("\\t");
      return;
    case '\n':
      Add("\\n");
      return;
    case '\f':
      Add("\\f");
      return;
    case '\r':
      Add("\\r");
      return;
    default:
      break;
  }
  if (c >= 32 && c <= 126) {
    Put(static_cast<char>(c));
  } else if (c <= 0xFFFF) {
    Add("\\u");
    Hex(static_cast<unsigned>(c), 4, "0123456789abcdef");
  } else {
    const char32_t v = c - 0x10000;
    JsonCharacter(0xD800 + (v >> 10));
    JsonCharacter(0xDC00 + (v & 0x3FF));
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

ToolLine& ToolLine::JsonString(std::string_view text, bool utf8) {
  Put('"');
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = bytes[i];
    if (c == 127 || c < 32) {
      JsonCharacter(c);
    } else if (c > 127) {
      const size_t length = utf8 ? Utf8Character(bytes + i, text.size() - i, &c) : 0;
      if (length > 0) {
        i += length - 1;
      } else {
        c = Cp437Glyph(bytes[i]);
      }
      JsonCharacter(c);
    } else {
      JsonCharacter(c);
    }
  }
  Put('"');
  return *this;
}

// The names of the kinds as the json form gives them.
std::string_view KindName(EntryKind kind) {
  switch (kind) {
    case EntryKind::Vendor:
      return "vendor";
    case EntryKind::Device:
      return "device";
    case EntryKind::Oem:
      return "oem";
    case EntryKind::Subsys:
      return "subsystem";
    case EntryKind::Rev:
      return "revision";
    case EntryKind::XCode:
      return "xcode";
    default:
      return "unknown";
  }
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
      form_(options.form) {}

void ReportForm::SetDatabase(const char* name, bool named) {
  name_ = name;
  named_ = named;
  place_length_ = std::min(std::strlen(name), kLongestName);
  std::memcpy(place_, name, place_length_);
  place_[place_length_++] = ':';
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

void ReportForm::WriteForTools(const Diagnostic& diagnostic) {
  MessageLine message;
  ComposeMessage(diagnostic, message);
  ToolLine line;
  if (form_ == FormKind::kGcc) {
    line.Add(name_).Add(":").Number(diagnostic.line).Add(": ").Escaped(message.View());
  } else {
    const EntryLayout& layout = Layout(diagnostic.kind);
    const bool order =
        diagnostic.what == Finding::kOutOfOrder || diagnostic.what == Finding::kDuplicate;
    line.Add("{").JsonKey("file").JsonString(name_, true);
    line.Add(",").JsonKey("line").Number(diagnostic.line);
    line.Add(",").JsonKey("what").JsonString(FindingName(diagnostic.what));
    line.Add(",").JsonKey("kind").JsonString(KindName(diagnostic.kind));
    line.Add(",").JsonKey("field");
    if (diagnostic.kind == EntryKind::Unknown) {
      line.Add("null");
    } else if (order) {
      line.JsonString(diagnostic.text);
    } else {
      const std::string_view text = diagnostic.text;
      line.JsonString(text.substr(std::min(kIdStart, text.size()), layout.id_width));
    }
    line.Add(",").JsonKey("levels");
    if (order) {
      line.Add("{");
      for (size_t level = 0; level < static_cast<size_t>(layout.own_level); ++level) {
        if (level > 0) line.Add(",");
        line.JsonKey(kLevelNames[level]);
        const IdKey key = diagnostic.levels[level];
        if (key < 0) {
          line.Add("null");
        } else {
          line.JsonString(ContextIdText(key).View());
        }
      }
      line.Add("}");
    } else {
      line.Add("null");
    }
    line.Add(",").JsonKey("text");
    if (order) {
      line.Add("null");
    } else {
      line.JsonString(diagnostic.text.substr(0, kEchoLength));
    }
    line.Add(",").JsonKey("message").JsonString(message.View()).Add("}");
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
  if (form_ == FormKind::kGcc) {
    line.Add(name_).Add(":").Number(line_number).Add(": note: ").Escaped(text);
  } else {
    line.Add("{").JsonKey("file").JsonString(name_, true);
    line.Add(",").JsonKey("line").Number(line_number);
    line.Add(",").JsonKey("note").JsonString(text);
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
  line.Add("{").JsonKey("file").JsonString(name_, true);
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
