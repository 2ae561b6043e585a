#include "reference_checker.h"

namespace zavtok::reference {

namespace {

constexpr char kTab = '\t';
constexpr char kLf = '\n';
constexpr char kCr = '\r';
constexpr char kCtrlZ = '\x1A';
constexpr size_t kLineLimit = 255;
constexpr size_t kEcho = 52;

__extension__ typedef unsigned __int128 Exact;

bool IsUpperHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

// The value 0..15 of a hexadecimal digit in either case, or -1.
int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string FourHexDigits(int32_t value) {
  const char* digits = "0123456789ABCDEF";
  std::string text;
  for (int shift = 12; shift >= 0; shift -= 4) text += digits[(value >> shift) & 15];
  return text;
}

// A level with no ID has no four-digit form.
std::string ContextId(int32_t id) {
  return id < 0 ? "----" : FourHexDigits(id);
}

Exact PowerOfTen(int exponent) {
  Exact power = 1;
  for (int i = 0; i < exponent; ++i) power *= 10;
  return power;
}

int BitLength(Exact value) {
  int bits = 0;
  while (value != 0) {
    value >>= 1;
    ++bits;
  }
  return bits;
}

int FloorDivide(int numerator, int denominator) {
  int quotient = numerator / denominator;
  if (numerator % denominator != 0 && numerator < 0) --quotient;
  return quotient;
}

// A binary fraction: numerator / 2^shift.
struct Fraction {
  Exact numerator;
  int shift;
};

// `value` rounded to 40 significant bits, a value halfway between two going to the greater.
Fraction RoundTo40Bits(Fraction value) {
  const int excess = BitLength(value.numerator) - 40;
  if (excess <= 0) return value;  // it has 40 bits or fewer: exact
  const bool round_up = ((value.numerator >> (excess - 1)) & 1) != 0;
  Fraction rounded = {(value.numerator >> excess) + (round_up ? 1 : 0), value.shift - excess};
  // Rounding up may carry into a 41st bit: 2^40 is 2^39 at one bit less of scale.
  if (BitLength(rounded.numerator) > 40) rounded = {rounded.numerator >> 1, rounded.shift - 1};
  return rounded;
}

// a / b rounded to 40 significant bits; requires a > 0 and b > 0.
Fraction DivideTo40Bits(Exact a, Exact b) {
  // Scale a until the quotient has 40 bits, then round on the remainder.
  int shift = 0;
  while ((a << shift) / b < (Exact{1} << 39)) ++shift;
  const Exact quotient = (a << shift) / b;
  const Exact remainder = (a << shift) % b;
  Fraction result = {quotient, shift};
  if (remainder * 2 >= b) ++result.numerator;
  return RoundTo40Bits(result);
}

// What a diagnostic says of its line.
enum class What { Layout, Order, Duplicate, Unknown };

// One diagnostic, with all that any form shows of it.
struct Diagnostic {
  size_t line = 0;
  // The byte of the line it is about, counting from 1.
  size_t column = 0;
  What what = What::Unknown;
  Kind kind = Kind::Unknown;
  std::string message;  // the report's text of it
  std::string field;    // the ID field as the line holds it; none for a line of no known kind
  std::string echo;     // Layout and Unknown: the first 52 bytes of the line
  // Order and Duplicate: the last ID of each level above the line's own, from the vendor down.
  std::vector<std::pair<std::string, int32_t>> levels;
  // Order and Duplicate: the line of the entry that holds the last ID of the line's own level,
  // that ID in its kind's number of digits, and the words of the note that points at it.
  size_t related_line = 0;
  std::string related_id;
  std::string related_words;
  // The line as delivered, its first 255 bytes, and the IDs the SARIF log's fingerprint names:
  // those of the levels above the line's kind from the vendor down (of every level for a line of
  // no known kind), four digits, a revision's two, or as many "-" for none.
  std::string line_text;
  std::vector<std::string> key_ids;
};

// The kinds of note, each with its rule in the SARIF log.
enum class NoteKind { ByteOrderMark, StrayLineFeed, LoneCr, Utf8Text, LongLines, CtrlZ, NoEntries };

// One note on what the text held: its place, its words and how many things it counts.
struct Note {
  NoteKind kind = NoteKind::NoEntries;
  size_t line = 0;
  size_t column = 1;
  // The words open with the database's name, which each form writes in its own way; `words` are
  // those after it.
  bool opens_with_name = false;
  std::string words;
  int64_t count = 0;
};

// The rules of the SARIF log, in its order: the diagnostics' four, then one per kind of note, in
// the order the notes are written; each with its level, its short description and its tags.
struct Rule {
  const char* id;
  const char* level;
  const char* description;
  const char* tags;
};
constexpr Rule kRules[] = {
    {"layout", "error",
     "An entry line departs from the layout of its kind: a TAB missing, the line too short, or an "
     "ID that is not upper-case hexadecimal",
     R"("entries","layout")"},
    {"order", "error", "An ID is below the last ID of its level", R"("entries","order")"},
    {"duplicate", "error", "An ID repeats the last ID of its level", R"("entries","order")"},
    {"unknown", "error", "A line of no known kind", R"("lines","layout")"},
    {"byte-order-mark", "warning",
     "The file begins with a UTF-8 byte order mark, which makes its first line one of no known "
     "kind",
     R"("text","encoding")"},
    {"stray-line-feed", "warning",
     "Line feeds without a carriage return: the lines they end ran together",
     R"("text","line-ends")"},
    {"lone-carriage-return", "warning",
     "Lines that end with a CR alone, not CR LF: a file converted to DOS line ends twice has CR CR "
     "LF, which reads as a blank line after every line",
     R"("text","line-ends")"},
    {"utf-8-text", "warning",
     "Lines that hold UTF-8 text, where this format is code page 437: each such character shows "
     "as two to four other glyphs",
     R"("text","encoding")"},
    {"long-line", "warning", "Lines longer than 255 bytes: only their first 255 bytes were checked",
     R"("text","length")"},
    {"ctrl-z", "warning",
     "A Ctrl-Z ends the text before the end of the file: the bytes after it were not checked",
     R"("text","end-of-file")"},
    {"no-entries", "warning", "The database holds no entry line", R"("text","content")"},
};

// What a diagnostic found, as the json form's "what" and the SARIF rule's id both name it.
const char* RuleOf(What what) {
  switch (what) {
    case What::Layout:
      return "layout";
    case What::Order:
      return "order";
    case What::Duplicate:
      return "duplicate";
    default:
      return "unknown";
  }
}

const char* RuleOf(NoteKind kind) {
  switch (kind) {
    case NoteKind::ByteOrderMark:
      return "byte-order-mark";
    case NoteKind::Utf8Text:
      return "utf-8-text";
    case NoteKind::StrayLineFeed:
      return "stray-line-feed";
    case NoteKind::LoneCr:
      return "lone-carriage-return";
    case NoteKind::LongLines:
      return "long-line";
    case NoteKind::CtrlZ:
      return "ctrl-z";
    default:
      return "no-entries";
  }
}

size_t RuleIndex(std::string_view id) {
  size_t index = 0;
  while (kRules[index].id != id) ++index;
  return index;
}

// The run so far: its diagnostics, the last ID of each level (-1 for none) with the line of the
// entry that holds it, and the counts.
struct Run {
  std::vector<Diagnostic> diagnostics;
  int32_t vendor = -1, device = -1, oem = -1, subsys = -1, rev = -1;
  size_t vendor_line = 0, device_line = 0, oem_line = 0, subsys_line = 0, rev_line = 0;
  int64_t comments = 0, blanks = 0, vendors = 0, devices = 0, oems = 0, subsystems = 0,
          revisions = 0, xcodes = 0, unknown = 0;
  size_t line_number = 0;

  void UnknownLine(std::string_view line);
  void EntryLine(Kind kind, std::string_view line);
};

// A level's last ID as the SARIF fingerprint names it: its digits, or as many "-" for none.
std::string KeyId(int32_t id, size_t digits) {
  return id < 0 ? std::string(digits, '-') : FourHexDigits(id).substr(4 - digits);
}

void Run::UnknownLine(std::string_view line) {
  Diagnostic diagnostic;
  diagnostic.line = line_number;
  diagnostic.column = 1;
  diagnostic.what = What::Unknown;
  diagnostic.line_text = std::string(line);
  diagnostic.key_ids = {KeyId(vendor, 4), KeyId(device, 4), KeyId(oem, 4), KeyId(subsys, 4),
                        KeyId(rev, 2)};
  diagnostic.echo = std::string(line.substr(0, kEcho));
  diagnostic.message = "Unknown line   : " + diagnostic.echo;
  diagnostics.push_back(diagnostic);
}

// The first byte, counting from 1, at which `line` departs from the layout of a kind whose ID
// field is `width` digits, the bytes read in order: a TAB second, the upper-case hexadecimal
// digits from the third, a TAB after them and then one byte of text at least. When the line ends
// first, the byte just past its end. 0 when it keeps the layout.
size_t LayoutColumn(std::string_view line, size_t width) {
  const size_t second_tab = 3 + width;
  for (size_t position = 2; position <= second_tab + 1; ++position) {
    if (position > line.size()) return line.size() + 1;
    const char c = line[position - 1];
    if (position == 2 || position == second_tab) {
      if (c != kTab) return position;
    } else if (position < second_tab) {
      if (!IsUpperHexDigit(c)) return position;
    }
  }
  return 0;
}

void Run::EntryLine(Kind kind, std::string_view line) {
  std::string label;
  size_t width = 4;
  switch (kind) {
    case Kind::Vendor:
      label = "Vendor Entry Error : ";
      break;
    case Kind::Device:
      label = "Device Entry Error : ";
      break;
    case Kind::Oem:
      label = "OEM Entry Error    : ";
      break;
    case Kind::Subsys:
      label = "Subsys Entry Error : ";
      break;
    case Kind::Rev:
      label = "Rev Entry Error    : ";
      width = 2;
      break;
    default:
      label = "X Entry Error      : ";
      width = 8;
      break;
  }
  // Characters count from 1: the letter, a TAB, the ID field from character 3, a second TAB
  // right after it, and at least one character of free text.
  const size_t second_tab = 3 + width;
  const size_t minimum_length = second_tab + 1;
  const std::string field(line.size() > 2 ? line.substr(2, width) : std::string_view());
  const auto character = [&line](size_t position) {
    return position <= line.size() ? line[position - 1] : '\0';
  };

  bool field_error = false;
  if (line.size() < minimum_length) field_error = true;
  if (character(2) != kTab) field_error = true;
  if (character(second_tab) != kTab) field_error = true;
  if (NotUpperHex(field)) field_error = true;
  // The IDs above the line's kind, from the vendor down, before the line changes any.
  std::vector<std::string> above;
  if (kind == Kind::Device || kind == Kind::Oem || kind == Kind::Subsys || kind == Kind::Rev) {
    above.push_back(KeyId(vendor, 4));
  }
  if (kind == Kind::Oem || kind == Kind::Subsys || kind == Kind::Rev) {
    above.push_back(KeyId(device, 4));
  }
  if (kind == Kind::Subsys || kind == Kind::Rev) above.push_back(KeyId(oem, 4));
  if (kind == Kind::Rev) above.push_back(KeyId(subsys, 4));
  if (field_error) {
    Diagnostic diagnostic;
    diagnostic.line = line_number;
    diagnostic.column = LayoutColumn(line, width);
    diagnostic.what = What::Layout;
    diagnostic.kind = kind;
    diagnostic.field = field;
    diagnostic.echo = std::string(line.substr(0, kEcho));
    diagnostic.message = label + diagnostic.echo;
    diagnostic.line_text = std::string(line);
    diagnostic.key_ids = above;
    diagnostics.push_back(diagnostic);
  }

  if (kind == Kind::XCode) return;

  const int32_t value = ParseHexId(field);
  int32_t* own = nullptr;
  size_t* own_line = nullptr;
  std::string name;
  std::string message;
  std::vector<std::pair<std::string, int32_t>> levels;
  switch (kind) {
    case Kind::Vendor:
      own = &vendor;
      own_line = &vendor_line;
      name = "VENDOR";
      message = "VENDOR " + field;
      break;
    case Kind::Device:
      own = &device;
      own_line = &device_line;
      name = "DEVICE";
      message = "DEVICE " + field + ", (Vendor " + ContextId(vendor) + ")";
      levels = {{"vendor", vendor}};
      break;
    case Kind::Oem:
      own = &oem;
      own_line = &oem_line;
      name = "OEM";
      message =
          "OEM " + field + " (Device " + ContextId(device) + ", Vendor " + ContextId(vendor) + ")";
      levels = {{"vendor", vendor}, {"device", device}};
      break;
    case Kind::Subsys:
      own = &subsys;
      own_line = &subsys_line;
      name = "SUBSYS";
      message = "SUBSYS " + field + " (OEM " + ContextId(oem) + " Device " + ContextId(device) +
                ", Vendor " + ContextId(vendor) + ")";
      levels = {{"vendor", vendor}, {"device", device}, {"oem", oem}};
      break;
    default:
      own = &rev;
      own_line = &rev_line;
      name = "REV";
      message = "REV " + field + " (SUBSYS " + ContextId(subsys) + " OEM " + ContextId(oem) +
                " Device " + ContextId(device) + ", Vendor " + ContextId(vendor) + ")";
      levels = {{"vendor", vendor}, {"device", device}, {"oem", oem}, {"subsystem", subsys}};
      break;
  }
  if (value < *own || value == *own) {
    Diagnostic diagnostic;
    diagnostic.line = line_number;
    diagnostic.column = 3;
    diagnostic.what = value < *own ? What::Order : What::Duplicate;
    diagnostic.kind = kind;
    diagnostic.field = field;
    diagnostic.levels = levels;
    diagnostic.message = message + (value < *own ? " out of order" : " duplicated");
    diagnostic.related_line = *own_line;
    // The last ID as its value shows it, in the kind's own number of digits.
    diagnostic.related_id = FourHexDigits(*own).substr(4 - (kind == Kind::Rev ? 2 : 4));
    diagnostic.related_words =
        value < *own ? "the " + name + " before it, " + diagnostic.related_id
                     : "the same ID as line " + DecimalText(static_cast<int64_t>(line_number));
    diagnostic.line_text = std::string(line);
    diagnostic.key_ids = above;
    diagnostics.push_back(diagnostic);
  }
  *own = value;
  *own_line = line_number;

  if (kind == Kind::Vendor) device = -1;
  if (kind == Kind::Device) {
    oem = -1;
    rev = -1;
  }
  if (kind == Kind::Oem) subsys = -1;
}

bool IsEntry(Kind kind) {
  return kind != Kind::Blank && kind != Kind::Comment && kind != Kind::Unknown;
}

// The length of the well-formed UTF-8 sequence at the start of `bytes`, and its character; 0 when
// none starts there (a stray or missing continuation byte, an overlong form, a surrogate, or a
// value past U+10FFFF).
size_t Utf8Sequence(std::string_view bytes, uint32_t* code) {
  const auto byte = [&bytes](size_t i) { return static_cast<unsigned char>(bytes[i]); };
  if (bytes.empty()) return 0;
  size_t length = 0;
  uint32_t value = 0;
  uint32_t least = 0;
  if (byte(0) >= 0xC0 && byte(0) <= 0xDF) {
    length = 2;
    value = byte(0) & 0x1F;
    least = 0x80;
  } else if (byte(0) >= 0xE0 && byte(0) <= 0xEF) {
    length = 3;
    value = byte(0) & 0x0F;
    least = 0x800;
  } else if (byte(0) >= 0xF0 && byte(0) <= 0xF7) {
    length = 4;
    value = byte(0) & 0x07;
    least = 0x10000;
  } else {
    return 0;
  }
  if (bytes.size() < length) return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    value = value << 6 | (byte(i) & 0x3F);
  }
  if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  *code = value;
  return length;
}

// One line of the text with every byte it holds, those past the 255th included.
struct TextLine {
  size_t start = 0;
  size_t size = 0;
  bool ended = false;    // a CR ends it
  bool lone_cr = false;  // and no LF follows that CR
};

// The lines of `text`, which holds no Ctrl-Z: a line ends at a CR, and an LF right after that CR
// goes with it.
std::vector<TextLine> TextLines(std::string_view text) {
  std::vector<TextLine> lines;
  size_t i = 0;
  while (i < text.size()) {
    TextLine line;
    line.start = i;
    while (i < text.size() && text[i] != kCr) ++i;
    line.size = i - line.start;
    if (i < text.size()) {
      line.ended = true;
      ++i;
      if (i < text.size() && text[i] == kLf) {
        ++i;
      } else {
        line.lone_cr = true;
      }
    }
    lines.push_back(line);
  }
  return lines;
}

// The words of the notes on UTF-8 text and on lone CRs, for one line and for several.
std::string Utf8TextWords(int64_t lines, size_t first) {
  const std::string line = DecimalText(static_cast<int64_t>(first));
  if (lines == 1) {
    return "1 line holds UTF-8 text, but this format is code page 437 (iconv -f UTF-8 -t CP437 "
           "converts it): line " +
           line;
  }
  return DecimalText(lines) +
         " lines hold UTF-8 text, but this format is code page 437 (iconv -f UTF-8 -t CP437 "
         "converts them); the first is line " +
         line;
}

std::string LoneCrWords(int64_t lines, size_t first) {
  const std::string line = DecimalText(static_cast<int64_t>(first));
  if (lines == 1) {
    return "1 line ends with a CR alone, not CR LF (a file converted to DOS line ends twice has "
           "CR CR LF): line " +
           line;
  }
  return DecimalText(lines) +
         " lines end with a CR alone, not CR LF (a file converted to DOS line ends twice has CR "
         "CR LF); the first is line " +
         line;
}

// The notes in the order they are written: byte order mark, UTF-8 text, line feeds, lone CRs,
// long lines, Ctrl-Z, no entry line. Lines and columns count from 1; a line holds every byte
// before its line end, so that a column can be past the 255th byte.
std::vector<Note> Notes(std::string_view database, const std::vector<Line>& lines, bool new_notes) {
  size_t end = 0;
  while (end < database.size() && database[end] != kCtrlZ) ++end;
  const std::string_view text = database.substr(0, end);
  const std::vector<TextLine> text_lines = TextLines(text);
  const auto line_bytes = [&text](const TextLine& line) {
    return text.substr(line.start, line.size);
  };

  std::vector<Note> notes;
  const bool byte_order_mark = database.substr(0, 3) == "\xEF\xBB\xBF";
  if (byte_order_mark) {
    notes.push_back(
        {NoteKind::ByteOrderMark, 1, 1, true, " begins with a UTF-8 byte order mark", 1});
  }

  // A line holds UTF-8 text when a well-formed sequence of two to four bytes starts in it, the
  // bytes past the 255th included; the note points at the lead byte of the first line's first
  // one. The byte order mark, EF BB BF at the file's start, is not one: it has a note of its own.
  int64_t utf8_lines = 0;
  Note utf8 = {NoteKind::Utf8Text, 0, 0, false, "", 0};
  for (size_t i = 0; i < text_lines.size(); ++i) {
    const std::string_view bytes = line_bytes(text_lines[i]);
    for (size_t at = i == 0 && byte_order_mark ? 3 : 0; at < bytes.size(); ++at) {
      uint32_t code = 0;
      if (Utf8Sequence(bytes.substr(at), &code) == 0) continue;
      if (utf8_lines == 0) {
        utf8.line = i + 1;
        utf8.column = at + 1;
      }
      ++utf8_lines;
      break;
    }
  }
  // Every LF within a line is stray: the LF right after a CR ends the line with it.
  int64_t line_feeds = 0;
  Note lf = {NoteKind::StrayLineFeed, 0, 1, false, "", 0};
  for (size_t i = 0; i < text_lines.size(); ++i) {
    const std::string_view bytes = line_bytes(text_lines[i]);
    for (size_t at = 0; at < bytes.size(); ++at) {
      if (bytes[at] != kLf) continue;
      if (line_feeds == 0) {
        lf.line = i + 1;
        if (kNotesPointAtTheirByte) lf.column = at + 1;
      }
      ++line_feeds;
    }
  }
  const std::string lf_text =
      " without a carriage return: this format ends lines with CR LF, so those lines ran together "
      "(unix2dos converts the file); ";
  const std::string lf_line = DecimalText(static_cast<int64_t>(lf.line));
  if (line_feeds > 0) {
    lf.words = line_feeds == 1 ? "1 line feed" + lf_text + "it is in line " + lf_line
                               : DecimalText(line_feeds) + " line feeds" + lf_text +
                                     "the first is in line " + lf_line;
    lf.count = line_feeds;
    notes.push_back(lf);
  }

  // Every CR that no LF follows ends a line of its own; the note points at the first.
  int64_t lone_crs = 0;
  Note cr = {NoteKind::LoneCr, 0, 0, false, "", 0};
  for (size_t i = 0; i < text_lines.size(); ++i) {
    if (!text_lines[i].lone_cr) continue;
    if (lone_crs == 0) {
      cr.line = i + 1;
      cr.column = text_lines[i].size + 1;
    }
    ++lone_crs;
  }
  if (new_notes && lone_crs > 0) {
    cr.words = LoneCrWords(lone_crs, cr.line);
    cr.count = lone_crs;
    notes.push_back(cr);
  }

  // The notes come in the manual's order: the line ends' before the UTF-8 text's.
  if (new_notes && utf8_lines > 0) {
    utf8.words = Utf8TextWords(utf8_lines, utf8.line);
    utf8.count = utf8_lines;
    notes.push_back(utf8);
  }

  int64_t long_lines = 0;
  size_t first_long = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].length <= kLineLimit) continue;
    if (long_lines == 0) first_long = i + 1;
    ++long_lines;
  }
  const std::string first = DecimalText(static_cast<int64_t>(first_long));
  if (long_lines == 1) {
    notes.push_back({NoteKind::LongLines, first_long, kLineLimit + 1, false,
                     "1 line longer than 255 bytes was cut: line " + first, 1});
  } else if (long_lines > 1) {
    notes.push_back({NoteKind::LongLines, first_long, kLineLimit + 1, false,
                     DecimalText(long_lines) +
                         " lines longer than 255 bytes were cut; the first is line " + first,
                     long_lines});
  }

  // A Ctrl-Z as the file's last byte is how DOS editors end a file; one with bytes after it hides
  // them. It stands after the last line when a line end closes that line, otherwise in it.
  if (end < database.size()) {
    const int64_t after = static_cast<int64_t>(database.size() - end - 1);
    const bool after_line_end = text_lines.empty() || text_lines.back().ended;
    const size_t line = after_line_end ? text_lines.size() + 1 : text_lines.size();
    const size_t column = after_line_end ? 1 : text_lines.back().size + 1;
    const std::string head =
        "a Ctrl-Z at line " + DecimalText(static_cast<int64_t>(line)) + " ends the text; the ";
    const size_t shown_column = kNotesPointAtTheirByte ? column : 1;
    if (after == 1) {
      notes.push_back(
          {NoteKind::CtrlZ, line, shown_column, false, head + "byte after it was not checked", 1});
    } else if (after > 1) {
      notes.push_back({NoteKind::CtrlZ, line, shown_column, false,
                       head + DecimalText(after) + " bytes after it were not checked", after});
    }
  }

  bool any_entry = false;
  for (const Line& line : lines) {
    if (IsEntry(Classify(line.text))) any_entry = true;
  }
  if (!any_entry) notes.push_back({NoteKind::NoEntries, 1, 1, true, " holds no entry line", 0});
  return notes;
}

// The name as a note's words show it in the report form: any byte but printable ASCII as "?".
std::string NameInWords(std::string_view name) {
  std::string words;
  for (const char c : name) words += (c >= 32 && c <= 126) ? c : '?';
  return words;
}

std::string Number(size_t n) {
  return DecimalText(static_cast<int64_t>(n));
}

// "<name>:<line>: ", the place an editor jumps to.
std::string Place(std::string_view name, size_t line) {
  return std::string(name) + ":" + Number(line) + ": ";
}

void WriteReport(const Run& run, const std::vector<Note>& notes, std::string_view name,
                 int64_t size, const Options& options, Result* result) {
  std::string& out = result->report;
  const auto line = [&out](std::string_view text) {
    out.append(text);
    out += "\r\n";
  };
  line("ZAVTOK Version 0.02\xE1");
  line("");
  line("QUARVEL.TXT   : " + KilobyteText(size) + "Kb");
  line("");
  for (const Diagnostic& diagnostic : run.diagnostics) {
    line((options.line_numbers ? Place(name, diagnostic.line) : "") + diagnostic.message);
  }
  const int64_t total =
      run.vendors + run.devices + run.oems + run.subsystems + run.revisions + run.xcodes;
  line("");
  line("Found and checked " + DecimalText(total) + " entries");
  line("");
  line("Vendors       : " + DecimalText(run.vendors));
  line("Devices       : " + DecimalText(run.devices));
  line("OEM IDs       : " + DecimalText(run.oems));
  line("Subsystem IDs : " + DecimalText(run.subsystems));
  line("Revision IDs  : " + DecimalText(run.revisions));
  line("X Codes       : " + DecimalText(run.xcodes));
  line("");
  line("Comment Lines : " + DecimalText(run.comments));
  line("Blank Lines   : " + DecimalText(run.blanks));

  for (const Note& note : notes) {
    result->notes += (options.line_numbers ? Place(name, note.line) + "note: " : "zavtok: note: ") +
                     (note.opens_with_name ? NameInWords(name) : "") + note.words + "\n";
  }
}

bool IsPrintableAscii(unsigned char byte) {
  return byte >= 32 && byte <= 126;
}

// "\x" and two upper-case hexadecimal digits.
std::string HexEscape(unsigned char byte) {
  const char* digits = "0123456789ABCDEF";
  return std::string("\\x") + digits[byte >> 4] + digits[byte & 15];
}

// How far any form of a name goes: a byte whose form would take it past this many bytes is left
// out, with all after it.
constexpr size_t kNameLimit = 1024;

// `name` with each byte as `form` writes it, cut before the first byte whose form does not fit.
template <typename ByteForm>
std::string CutName(std::string_view name, ByteForm form) {
  std::string written;
  for (const char c : name) {
    const std::string piece = form(static_cast<unsigned char>(c));
    if (written.size() + piece.size() > kNameLimit) break;
    written += piece;
  }
  return written;
}

// The name in the gcc form, and in the github form's messages before GitHub's own escapes: a
// control byte as \x and its digits, every other byte as it is.
std::string NameAsGiven(unsigned char byte) {
  return byte < 32 || byte == 127 ? HexEscape(byte) : std::string(1, static_cast<char>(byte));
}

std::string GccName(std::string_view name) {
  return CutName(name, NameAsGiven);
}

// The name as a GitHub command's property: % : and , escaped as GitHub escapes them, the whole
// name however long.
std::string GithubProperty(std::string_view name) {
  std::string property;
  for (const char c : name) {
    switch (c) {
      case '%':
        property += "%25";
        break;
      case ':':
        property += "%3A";
        break;
      case ',':
        property += "%2C";
        break;
      default:
        property += NameAsGiven(static_cast<unsigned char>(c));
    }
  }
  return property;
}

// The name in a GitHub command's message, where only % is escaped.
std::string GithubTextName(std::string_view name) {
  return CutName(name, [](unsigned char byte) -> std::string {
    return byte == '%' ? "%25" : NameAsGiven(byte);
  });
}

// A message as ASCII text: TAB as \t, a backslash doubled, a double quote as \x22 so that no
// editor reads a quoted word and a number as a place, any other byte but printable ASCII as \x
// and two upper-case digits.
std::string GccMessage(std::string_view text) {
  std::string escaped;
  for (const char c : text) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (c == '\\') {
      escaped += "\\\\";
    } else if (c == kTab) {
      escaped += "\\t";
    } else if (c == '"') {
      escaped += "\\x22";
    } else if (IsPrintableAscii(byte)) {
      escaped += c;
    } else {
      escaped += HexEscape(byte);
    }
  }
  return escaped;
}

// A message in a GitHub command: the gcc form's, but a double quote as itself and % as %25.
std::string GithubMessage(std::string_view text) {
  std::string escaped;
  for (const char c : text) {
    if (c == '"') {
      escaped += c;
    } else if (c == '%') {
      escaped += "%25";
    } else {
      escaped += GccMessage(std::string_view(&c, 1));
    }
  }
  return escaped;
}

void WriteGcc(const Run& run, const std::vector<Note>& notes, std::string_view name,
              Result* result) {
  const std::string file = GccName(name);
  const auto place = [&file](size_t line, size_t column) {
    return file + ":" + Number(line) + ":" + Number(column) + ": ";
  };
  for (const Diagnostic& d : run.diagnostics) {
    result->report += place(d.line, d.column) + "error: " + GccMessage(d.message) + "\n";
    if (d.related_line != 0) {
      result->report += place(d.related_line, 3) + "note: " + d.related_words + "\n";
    }
  }
  for (const Note& note : notes) {
    result->report += place(note.line, note.column) +
                      "warning: " + (note.opens_with_name ? file : "") + note.words + "\n";
  }
}

void WriteGithub(const Run& run, const std::vector<Note>& notes, std::string_view name,
                 Result* result) {
  // A property longer than the limit is left out whole: cut, it would name another path.
  const std::string property = GithubProperty(name);
  const std::string file = property.size() <= kNameLimit ? "file=" + property + "," : "";
  const auto command = [&file](std::string_view level, size_t line, size_t column) {
    return "::" + std::string(level) + " " + file + "line=" + Number(line) +
           ",col=" + Number(column) + ",title=zavtok::";
  };
  for (const Diagnostic& d : run.diagnostics) {
    result->report += command("error", d.line, d.column) + GithubMessage(d.message) + "\n";
    if (d.related_line != 0) {
      result->report += command("notice", d.related_line, 3) + d.related_words + "\n";
    }
  }
  for (const Note& note : notes) {
    result->report += command("warning", note.line, note.column) +
                      (note.opens_with_name ? GithubTextName(name) : "") +
                      GithubMessage(note.words) + "\n";
  }
}

// "\u" and four lower-case hexadecimal digits of a UTF-16 unit.
std::string UnicodeEscape(uint32_t unit) {
  const char* digits = "0123456789abcdef";
  std::string escape = "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) escape += digits[(unit >> shift) & 15];
  return escape;
}

// A character above 127 as JSON escapes: one, or a surrogate pair above U+FFFF.
std::string CharacterEscape(uint32_t code) {
  if (code <= 0xFFFF) return UnicodeEscape(code);
  const uint32_t offset = code - 0x10000;
  return UnicodeEscape(0xD800 + (offset >> 10)) + UnicodeEscape(0xDC00 + (offset & 0x3FF));
}

// An ASCII byte as a JSON string shows it.
std::string AsciiInJson(unsigned char byte) {
  switch (byte) {
    case '"':
      return "\\\"";
    case '\\':
      return "\\\\";
    case 8:
      return "\\b";
    case 9:
      return "\\t";
    case 10:
      return "\\n";
    case 12:
      return "\\f";
    case 13:
      return "\\r";
    default:
      if (byte < 32 || byte == 127) return UnicodeEscape(byte);
      return std::string(1, static_cast<char>(byte));
  }
}

// Database bytes within a JSON string: a byte above 127 is the character code page 437 shows for
// it.
std::string JsonTextCharacters(std::string_view text) {
  std::string json;
  for (const char c : text) {
    const unsigned char byte = static_cast<unsigned char>(c);
    json += byte < 128 ? AsciiInJson(byte) : CharacterEscape(CodePage437(byte));
  }
  return json;
}

std::string JsonText(std::string_view text) {
  return "\"" + JsonTextCharacters(text) + "\"";
}

// A file's name within a JSON string: its first 1024 bytes, what is UTF-8 in them read as UTF-8,
// any other byte above 127 as code page 437.
std::string JsonNameCharacters(std::string_view whole_name) {
  const std::string_view name = whole_name.substr(0, kNameLimit);
  std::string json;
  size_t i = 0;
  while (i < name.size()) {
    const unsigned char byte = static_cast<unsigned char>(name[i]);
    uint32_t code = 0;
    if (byte < 128) {
      json += AsciiInJson(byte);
      ++i;
    } else if (const size_t length = Utf8Sequence(name.substr(i), &code); length > 0) {
      json += CharacterEscape(code);
      i += length;
    } else {
      json += CharacterEscape(CodePage437(byte));
      ++i;
    }
  }
  return json;
}

std::string JsonName(std::string_view name) {
  return "\"" + JsonNameCharacters(name) + "\"";
}

// A note's words as a JSON string, the name in them as the "file" key gives it.
std::string JsonNoteText(const Note& note, std::string_view name) {
  return "\"" + (note.opens_with_name ? JsonNameCharacters(name) : "") +
         JsonTextCharacters(note.words) + "\"";
}

std::string KindName(Kind kind) {
  switch (kind) {
    case Kind::Vendor:
      return "vendor";
    case Kind::Device:
      return "device";
    case Kind::Oem:
      return "oem";
    case Kind::Subsys:
      return "subsystem";
    case Kind::Rev:
      return "revision";
    case Kind::XCode:
      return "xcode";
    default:
      return "unknown";
  }
}

void WriteJson(const Run& run, const std::vector<Note>& notes, std::string_view name, int64_t size,
               Result* result) {
  const std::string file = "{\"file\":" + JsonName(name);
  for (const Diagnostic& d : run.diagnostics) {
    const bool echoed = d.what == What::Layout || d.what == What::Unknown;
    std::string levels = "null";
    std::string related = "null";
    if (!echoed) {
      levels = "{";
      for (const auto& [level, id] : d.levels) {
        if (levels.size() > 1) levels += ",";
        levels += "\"" + level + "\":" + (id < 0 ? "null" : "\"" + FourHexDigits(id) + "\"");
      }
      levels += "}";
      related = "{\"line\":" + Number(d.related_line) + ",\"field\":\"" + d.related_id + "\"}";
    }
    result->report += file + ",\"line\":" + Number(d.line) + ",\"column\":" + Number(d.column) +
                      ",\"what\":\"" + RuleOf(d.what) + "\",\"kind\":\"" + KindName(d.kind) +
                      "\",\"field\":" + (d.what == What::Unknown ? "null" : JsonText(d.field)) +
                      ",\"levels\":" + levels + ",\"related\":" + related +
                      ",\"text\":" + (echoed ? JsonText(d.echo) : "null") +
                      ",\"message\":" + JsonText(d.message) + "}\n";
  }
  for (const Note& note : notes) {
    result->report +=
        file + ",\"line\":" + Number(note.line) + ",\"column\":" + Number(note.column) +
        ",\"note\":" + JsonNoteText(note, name) + ",\"count\":" + DecimalText(note.count) + "}\n";
  }
  const auto count = [](std::string_view key, int64_t n) {
    return "\"" + std::string(key) + "\":" + DecimalText(n);
  };
  const int64_t checked =
      run.vendors + run.devices + run.oems + run.subsystems + run.revisions + run.xcodes;
  result->report += file + ",\"size\":" + DecimalText(size) + ",\"entries\":{" +
                    count("vendor", run.vendors) + "," + count("device", run.devices) + "," +
                    count("oem", run.oems) + "," + count("subsystem", run.subsystems) + "," +
                    count("revision", run.revisions) + "," + count("xcode", run.xcodes) + "}," +
                    count("checked", checked) + "," + count("comments", run.comments) + "," +
                    count("blanks", run.blanks) + "," + count("unknown", run.unknown) + "," +
                    count("diagnostics", static_cast<int64_t>(run.diagnostics.size())) +
                    ",\"complete\":true}\n";
}

// A name as a URI reference: its first 1024 bytes, the unreserved characters and "/" as themselves
// and every other byte as "%" and two upper-case digits; a name that begins with "/" after
// "file://", a relative one as it is; of the slashes the name begins with, only the first is
// itself, the others "%2F", so that no path begins "//".
std::string UriOf(std::string_view whole_name) {
  const char* digits = "0123456789ABCDEF";
  const std::string_view name = whole_name.substr(0, kNameLimit);
  const size_t leading_slashes = std::min(name.find_first_not_of('/'), name.size());
  std::string uri = name.substr(0, 1) == "/" ? "file://" : "";
  for (size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    const unsigned char byte = static_cast<unsigned char>(c);
    const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                            (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' ||
                            c == '~' || (c == '/' && (i == 0 || i >= leading_slashes));
    if (unreserved) {
      uri += c;
    } else {
      uri += '%';
      uri += digits[byte >> 4];
      uri += digits[byte & 15];
    }
  }
  return uri;
}

// The number of ID digits of an entry kind: 4, 2 for a revision, 8 for an X code.
size_t IdWidth(Kind kind) {
  return kind == Kind::Rev ? 2 : kind == Kind::XCode ? 8 : 4;
}

// How a reason names a byte of the line: "a blank", "a TAB", 'c' for another printable byte, or
// "the byte 0x" and two upper-case digits.
std::string ByteInWords(char c) {
  const unsigned char byte = static_cast<unsigned char>(c);
  if (c == ' ') return "a blank";
  if (c == kTab) return "a TAB";
  if (byte > 32 && byte < 127) return std::string("'") + c + "'";
  const char* digits = "0123456789ABCDEF";
  return std::string("the byte 0x") + digits[byte >> 4] + digits[byte & 15];
}

// Why a layout fault's line departs, by its first departure, as the manual words it.
std::string LayoutReason(Kind kind, std::string_view line) {
  const size_t width = IdWidth(kind);
  const bool code = kind == Kind::XCode;
  std::string entry;
  std::string id;
  switch (kind) {
    case Kind::Vendor:
      entry = "a Vendor entry", id = "a Vendor ID";
      break;
    case Kind::Device:
      entry = "a Device entry", id = "a Device ID";
      break;
    case Kind::Oem:
      entry = "an OEM entry", id = "an OEM ID";
      break;
    case Kind::Subsys:
      entry = "a Subsystem entry", id = "a Subsystem ID";
      break;
    case Kind::Rev:
      entry = "a Revision entry", id = "a Revision ID";
      break;
    default:
      entry = "an X entry", id = "an X code";
      break;
  }
  const size_t column = LayoutColumn(line, width);
  const std::string digits = DecimalText(static_cast<int64_t>(width));
  if (column > line.size()) {
    const size_t length = line.size();
    std::string reason = "the line ends at byte " + Number(length) + ": ";
    if (length == 1) return reason + entry + " needs a TAB after its letter";
    if (length == 2) {
      return reason + entry + " needs its " + digits + "-digit " + (code ? "code" : "ID") +
             " after its first TAB";
    }
    if (length < 2 + width) return reason + id + " is " + digits + " hexadecimal digits";
    if (length == 2 + width)
      return reason + entry + " needs a TAB after its " + (code ? "code" : "ID");
    return reason + entry + " needs a name after its second TAB";
  }
  const char c = line[column - 1];
  if (column == 2) return "byte 2 is " + ByteInWords(c) + ", not a TAB";
  if (column < 3 + width) {
    return std::string(code ? "the code holds " : "the ID holds ") + ByteInWords(c) + " at byte " +
           Number(column) + ": " +
           (c == kTab ? id + " is " + digits + " hexadecimal digits"
                      : std::string(code ? "codes" : "IDs") + " are upper-case hexadecimal digits");
  }
  return std::string(code ? "the byte after the code, " : "the byte after the ID, ") +
         Number(column) + ", is " + ByteInWords(c) + ", not a TAB" +
         (DigitValue(c) >= 0 ? ": " + id + " is " + digits + " digits" : "");
}

// The column just past what a diagnostic is about: a byte that is no upper-case digit, the rest of
// the ID field as far as the line reaches; a missing TAB or the end of a line that ends short, the
// one byte; an order or duplicate fault, its ID field; a line of no known kind, the whole line.
// Always past the diagnostic's column.
size_t EndColumn(const Diagnostic& d) {
  size_t end = d.column + 1;
  if (d.what == What::Unknown) end = d.line_text.size() + 1;
  if (d.what == What::Order || d.what == What::Duplicate) end = 3 + d.field.size();
  if (d.what == What::Layout && d.column <= d.line_text.size() && d.column > 2 &&
      d.column < 3 + IdWidth(d.kind)) {
    end = std::min(3 + IdWidth(d.kind), d.line_text.size() + 1);
  }
  return std::max(end, d.column + 1);
}

// The fix of a layout fault, where mending the line's head alone makes it keep its layout: a
// blank as the second byte or just after the ID field made a TAB, a letter a to f of the ID field
// made upper case. The bytes from the first mended one to the last are replaced by their mended
// form; false where there is no such mend.
struct Fix {
  size_t column = 0;
  size_t end_column = 0;
  std::string text;
  std::string description;
};

bool LayoutFix(const Diagnostic& d, Fix* fix) {
  const size_t width = IdWidth(d.kind);
  const std::string& line = d.line_text;
  if (line.size() < 4 + width) return false;
  std::string mended = line;
  int tabs = 0;
  bool upper = false;
  for (const size_t tab : {size_t{1}, 2 + width}) {
    if (mended[tab] == ' ') {
      mended[tab] = kTab;
      ++tabs;
    }
  }
  for (size_t at = 2; at < 2 + width; ++at) {
    if (mended[at] >= 'a' && mended[at] <= 'f') {
      mended[at] = static_cast<char>(mended[at] - 'a' + 'A');
      upper = true;
    }
  }
  if (mended == line || LayoutColumn(mended, width) != 0) return false;
  size_t first = 0;
  while (mended[first] == line[first]) ++first;
  size_t last = line.size();
  while (mended[last - 1] == line[last - 1]) --last;
  fix->column = first + 1;
  fix->end_column = last + 1;
  fix->text = mended.substr(first, last - first);
  fix->description = "Write " +
                     std::string(tabs == 0   ? ""
                                 : tabs == 1 ? "a TAB for the blank"
                                             : "a TAB for each blank") +
                     (tabs > 0 && upper ? " and " : "") +
                     (upper ? (d.kind == Kind::XCode ? "the code" : "the ID") : "") +
                     (upper ? " in upper case" : "") + ".";
  return true;
}

// The SARIF fingerprint's key of a diagnostic: the rule, the kind's name, the IDs above it from
// the vendor down and its ID field up to a TAB, each after a "/", the field as a JSON string's
// characters; a line of no known kind has the IDs of every level and no kind or field.
std::string FingerprintKey(const Diagnostic& d) {
  std::string key = RuleOf(d.what);
  if (d.what != What::Unknown) key += "/" + KindName(d.kind);
  for (const std::string& id : d.key_ids) key += "/" + id;
  if (d.what == What::Unknown) return key;
  const std::string field = d.field.substr(0, d.field.find(kTab));
  return key + "/" + JsonTextCharacters(field);
}

// The SARIF results' fingerprints in one database: each key with how often it came so far; after
// 3072 different keys, a new key is counted no further.
struct Fingerprints {
  std::vector<std::pair<std::string, int64_t>> met;

  std::string Of(const std::string& key) {
    for (auto& [known, count] : met) {
      if (known == key) return "{\"zavtok/v1\":\"" + key + ":" + DecimalText(++count) + "\"}";
    }
    if (met.size() < 3072) met.push_back({key, 1});
    return "{\"zavtok/v1\":\"" + key + ":1\"}";
  }
};

// One SARIF result: its rule, level and message at its place, and what more the caller adds
// before its closing brace.
std::string SarifResult(const char* rule, std::string_view level, const std::string& message,
                        const std::string& location, const std::string& more) {
  return "{\"ruleId\":\"" + std::string(rule) + "\",\"ruleIndex\":" + Number(RuleIndex(rule)) +
         ",\"level\":\"" + std::string(level) + "\",\"message\":{\"text\":" + message +
         "},\"locations\":[" + location + "]" + more + "}";
}

void WriteSarif(const Run& run, const std::vector<Note>& notes, std::string_view name, int64_t size,
                Result* result) {
  std::string& out = result->report;
  out +=
      "{\"version\":\"2.1.0\",\"$schema\":\"https://docs.oasis-open.org/sarif/sarif/v2.1.0/"
      "errata01/os/schemas/sarif-schema-2.1.0.json\",\"runs\":[{\"tool\":{\"driver\":{\"name\":"
      "\"zavtok\",\"version\":\"0.02\",\"rules\":[\n";
  bool first = true;
  for (const Rule& rule : kRules) {
    out += std::string(first ? "" : ",") + "{\"id\":\"" + rule.id +
           "\",\"shortDescription\":{\"text\":\"" + rule.description +
           "\"},\"defaultConfiguration\":{\"level\":\"" + rule.level +
           "\"},\"properties\":" + "{\"tags\":[" + rule.tags + "]}}\n";
    first = false;
  }
  out += "]}},\"columnKind\":\"unicodeCodePoints\",\"results\":[\n";

  const std::string artifact = "\"artifactLocation\":{\"uri\":\"" + UriOf(name) + "\",\"index\":0}";
  const auto region = [](size_t line, size_t column, size_t end_column) {
    return "{\"startLine\":" + Number(line) + ",\"startColumn\":" + Number(column) +
           ",\"endLine\":" + Number(line) + ",\"endColumn\":" + Number(end_column) + "}";
  };
  const auto location = [&](size_t line, size_t column, size_t end_column) {
    return "{\"physicalLocation\":{" + artifact +
           ",\"region\":" + region(line, column, end_column) + "}";
  };
  Fingerprints fingerprints;
  first = true;
  for (const Diagnostic& d : run.diagnostics) {
    // The message's first sentence is the report's; the second tells why a layout fault departs,
    // or links to the line an order or duplicate fault is measured against.
    std::string message = JsonTextCharacters(d.message) + ".";
    std::string more;
    if (d.what == What::Layout) {
      std::string reason = LayoutReason(d.kind, d.line_text);
      reason[0] = static_cast<char>(reason[0] - 'a' + 'A');
      message += " " + JsonTextCharacters(reason) + ".";
    }
    if (d.related_line != 0) {
      const std::string link = "[line " + Number(d.related_line) + "](1).";
      // "the DEVICE before it, 0046" of the related note, as a sentence's opening.
      message += d.what == What::Order ? " T" + d.related_words.substr(1) + ", is at " + link
                                       : " The same ID is at " + link;
      more = ",\"relatedLocations\":[{\"id\":1,\"physicalLocation\":{" + artifact +
             ",\"region\":" + region(d.related_line, 3, 3 + IdWidth(d.kind)) +
             "},\"message\":{\"text\":" + JsonText(d.related_words) + "}}]";
    }
    more += ",\"partialFingerprints\":" + fingerprints.Of(FingerprintKey(d));
    Fix fix;
    if (d.what == What::Layout && LayoutFix(d, &fix)) {
      more += ",\"fixes\":[{\"description\":{\"text\":\"" + fix.description +
              "\"},\"artifactChanges\":[{" + artifact + ",\"replacements\":[{\"deletedRegion\":" +
              region(d.line, fix.column, fix.end_column) +
              ",\"insertedContent\":{\"text\":" + JsonText(fix.text) + "}}]}]}]";
    }
    out += std::string(first ? "" : ",") +
           SarifResult(RuleOf(d.what), "error", "\"" + message + "\"",
                       location(d.line, d.column, EndColumn(d)) + "}", more) +
           "\n";
    first = false;
  }
  for (const Note& note : notes) {
    const std::string text = JsonNoteText(note, name);
    out += std::string(first ? "" : ",") +
           SarifResult(RuleOf(note.kind), "warning", text.substr(0, text.size() - 1) + ".\"",
                       location(note.line, note.column, note.column + 1) + "}",
                       ",\"partialFingerprints\":" + fingerprints.Of(RuleOf(note.kind))) +
           "\n";
    first = false;
  }
  // A regular file's size is known, 0 bytes too.
  out += "],\"artifacts\":[\n{\"location\":{\"uri\":\"" + UriOf(name) +
         "\"},\"length\":" + DecimalText(size) +
         "}\n],\"invocations\":[{\"executionSuccessful\":true,\"toolExecutionNotifications\":[\n"
         "]}]}]}";
}

// The characters of the bytes 128 to 255 in code page 437, by their Unicode names.
struct Character {
  uint32_t code;
  const char* name;
};
constexpr Character kCodePage437[128] = {
    {0x00C7, "LATIN CAPITAL LETTER C WITH CEDILLA"},
    {0x00FC, "LATIN SMALL LETTER U WITH DIAERESIS"},
    {0x00E9, "LATIN SMALL LETTER E WITH ACUTE"},
    {0x00E2, "LATIN SMALL LETTER A WITH CIRCUMFLEX"},
    {0x00E4, "LATIN SMALL LETTER A WITH DIAERESIS"},
    {0x00E0, "LATIN SMALL LETTER A WITH GRAVE"},
    {0x00E5, "LATIN SMALL LETTER A WITH RING ABOVE"},
    {0x00E7, "LATIN SMALL LETTER C WITH CEDILLA"},
    {0x00EA, "LATIN SMALL LETTER E WITH CIRCUMFLEX"},
    {0x00EB, "LATIN SMALL LETTER E WITH DIAERESIS"},
    {0x00E8, "LATIN SMALL LETTER E WITH GRAVE"},
    {0x00EF, "LATIN SMALL LETTER I WITH DIAERESIS"},
    {0x00EE, "LATIN SMALL LETTER I WITH CIRCUMFLEX"},
    {0x00EC, "LATIN SMALL LETTER I WITH GRAVE"},
    {0x00C4, "LATIN CAPITAL LETTER A WITH DIAERESIS"},
    {0x00C5, "LATIN CAPITAL LETTER A WITH RING ABOVE"},
    {0x00C9, "LATIN CAPITAL LETTER E WITH ACUTE"},
    {0x00E6, "LATIN SMALL LETTER AE"},
    {0x00C6, "LATIN CAPITAL LETTER AE"},
    {0x00F4, "LATIN SMALL LETTER O WITH CIRCUMFLEX"},
    {0x00F6, "LATIN SMALL LETTER O WITH DIAERESIS"},
    {0x00F2, "LATIN SMALL LETTER O WITH GRAVE"},
    {0x00FB, "LATIN SMALL LETTER U WITH CIRCUMFLEX"},
    {0x00F9, "LATIN SMALL LETTER U WITH GRAVE"},
    {0x00FF, "LATIN SMALL LETTER Y WITH DIAERESIS"},
    {0x00D6, "LATIN CAPITAL LETTER O WITH DIAERESIS"},
    {0x00DC, "LATIN CAPITAL LETTER U WITH DIAERESIS"},
    {0x00A2, "CENT SIGN"},
    {0x00A3, "POUND SIGN"},
    {0x00A5, "YEN SIGN"},
    {0x20A7, "PESETA SIGN"},
    {0x0192, "LATIN SMALL LETTER F WITH HOOK"},
    {0x00E1, "LATIN SMALL LETTER A WITH ACUTE"},
    {0x00ED, "LATIN SMALL LETTER I WITH ACUTE"},
    {0x00F3, "LATIN SMALL LETTER O WITH ACUTE"},
    {0x00FA, "LATIN SMALL LETTER U WITH ACUTE"},
    {0x00F1, "LATIN SMALL LETTER N WITH TILDE"},
    {0x00D1, "LATIN CAPITAL LETTER N WITH TILDE"},
    {0x00AA, "FEMININE ORDINAL INDICATOR"},
    {0x00BA, "MASCULINE ORDINAL INDICATOR"},
    {0x00BF, "INVERTED QUESTION MARK"},
    {0x2310, "REVERSED NOT SIGN"},
    {0x00AC, "NOT SIGN"},
    {0x00BD, "VULGAR FRACTION ONE HALF"},
    {0x00BC, "VULGAR FRACTION ONE QUARTER"},
    {0x00A1, "INVERTED EXCLAMATION MARK"},
    {0x00AB, "LEFT-POINTING DOUBLE ANGLE QUOTATION MARK"},
    {0x00BB, "RIGHT-POINTING DOUBLE ANGLE QUOTATION MARK"},
    {0x2591, "LIGHT SHADE"},
    {0x2592, "MEDIUM SHADE"},
    {0x2593, "DARK SHADE"},
    {0x2502, "BOX DRAWINGS LIGHT VERTICAL"},
    {0x2524, "BOX DRAWINGS LIGHT VERTICAL AND LEFT"},
    {0x2561, "BOX DRAWINGS VERTICAL SINGLE AND LEFT DOUBLE"},
    {0x2562, "BOX DRAWINGS VERTICAL DOUBLE AND LEFT SINGLE"},
    {0x2556, "BOX DRAWINGS DOWN DOUBLE AND LEFT SINGLE"},
    {0x2555, "BOX DRAWINGS DOWN SINGLE AND LEFT DOUBLE"},
    {0x2563, "BOX DRAWINGS DOUBLE VERTICAL AND LEFT"},
    {0x2551, "BOX DRAWINGS DOUBLE VERTICAL"},
    {0x2557, "BOX DRAWINGS DOUBLE DOWN AND LEFT"},
    {0x255D, "BOX DRAWINGS DOUBLE UP AND LEFT"},
    {0x255C, "BOX DRAWINGS UP DOUBLE AND LEFT SINGLE"},
    {0x255B, "BOX DRAWINGS UP SINGLE AND LEFT DOUBLE"},
    {0x2510, "BOX DRAWINGS LIGHT DOWN AND LEFT"},
    {0x2514, "BOX DRAWINGS LIGHT UP AND RIGHT"},
    {0x2534, "BOX DRAWINGS LIGHT UP AND HORIZONTAL"},
    {0x252C, "BOX DRAWINGS LIGHT DOWN AND HORIZONTAL"},
    {0x251C, "BOX DRAWINGS LIGHT VERTICAL AND RIGHT"},
    {0x2500, "BOX DRAWINGS LIGHT HORIZONTAL"},
    {0x253C, "BOX DRAWINGS LIGHT VERTICAL AND HORIZONTAL"},
    {0x255E, "BOX DRAWINGS VERTICAL SINGLE AND RIGHT DOUBLE"},
    {0x255F, "BOX DRAWINGS VERTICAL DOUBLE AND RIGHT SINGLE"},
    {0x255A, "BOX DRAWINGS DOUBLE UP AND RIGHT"},
    {0x2554, "BOX DRAWINGS DOUBLE DOWN AND RIGHT"},
    {0x2569, "BOX DRAWINGS DOUBLE UP AND HORIZONTAL"},
    {0x2566, "BOX DRAWINGS DOUBLE DOWN AND HORIZONTAL"},
    {0x2560, "BOX DRAWINGS DOUBLE VERTICAL AND RIGHT"},
    {0x2550, "BOX DRAWINGS DOUBLE HORIZONTAL"},
    {0x256C, "BOX DRAWINGS DOUBLE VERTICAL AND HORIZONTAL"},
    {0x2567, "BOX DRAWINGS UP SINGLE AND HORIZONTAL DOUBLE"},
    {0x2568, "BOX DRAWINGS UP DOUBLE AND HORIZONTAL SINGLE"},
    {0x2564, "BOX DRAWINGS DOWN SINGLE AND HORIZONTAL DOUBLE"},
    {0x2565, "BOX DRAWINGS DOWN DOUBLE AND HORIZONTAL SINGLE"},
    {0x2559, "BOX DRAWINGS UP DOUBLE AND RIGHT SINGLE"},
    {0x2558, "BOX DRAWINGS UP SINGLE AND RIGHT DOUBLE"},
    {0x2552, "BOX DRAWINGS DOWN SINGLE AND RIGHT DOUBLE"},
    {0x2553, "BOX DRAWINGS DOWN DOUBLE AND RIGHT SINGLE"},
    {0x256B, "BOX DRAWINGS VERTICAL DOUBLE AND HORIZONTAL SINGLE"},
    {0x256A, "BOX DRAWINGS VERTICAL SINGLE AND HORIZONTAL DOUBLE"},
    {0x2518, "BOX DRAWINGS LIGHT UP AND LEFT"},
    {0x250C, "BOX DRAWINGS LIGHT DOWN AND RIGHT"},
    {0x2588, "FULL BLOCK"},
    {0x2584, "LOWER HALF BLOCK"},
    {0x258C, "LEFT HALF BLOCK"},
    {0x2590, "RIGHT HALF BLOCK"},
    {0x2580, "UPPER HALF BLOCK"},
    {0x03B1, "GREEK SMALL LETTER ALPHA"},
    {0x00DF, "LATIN SMALL LETTER SHARP S"},
    {0x0393, "GREEK CAPITAL LETTER GAMMA"},
    {0x03C0, "GREEK SMALL LETTER PI"},
    {0x03A3, "GREEK CAPITAL LETTER SIGMA"},
    {0x03C3, "GREEK SMALL LETTER SIGMA"},
    {0x00B5, "MICRO SIGN"},
    {0x03C4, "GREEK SMALL LETTER TAU"},
    {0x03A6, "GREEK CAPITAL LETTER PHI"},
    {0x0398, "GREEK CAPITAL LETTER THETA"},
    {0x03A9, "GREEK CAPITAL LETTER OMEGA"},
    {0x03B4, "GREEK SMALL LETTER DELTA"},
    {0x221E, "INFINITY"},
    {0x03C6, "GREEK SMALL LETTER PHI"},
    {0x03B5, "GREEK SMALL LETTER EPSILON"},
    {0x2229, "INTERSECTION"},
    {0x2261, "IDENTICAL TO"},
    {0x00B1, "PLUS-MINUS SIGN"},
    {0x2265, "GREATER-THAN OR EQUAL TO"},
    {0x2264, "LESS-THAN OR EQUAL TO"},
    {0x2320, "TOP HALF INTEGRAL"},
    {0x2321, "BOTTOM HALF INTEGRAL"},
    {0x00F7, "DIVISION SIGN"},
    {0x2248, "ALMOST EQUAL TO"},
    {0x00B0, "DEGREE SIGN"},
    {0x2219, "BULLET OPERATOR"},
    {0x00B7, "MIDDLE DOT"},
    {0x221A, "SQUARE ROOT"},
    {0x207F, "SUPERSCRIPT LATIN SMALL LETTER N"},
    {0x00B2, "SUPERSCRIPT TWO"},
    {0x25A0, "BLACK SQUARE"},
    {0x00A0, "NO-BREAK SPACE"},
};

}  // namespace

std::vector<Line> ReadDosText(std::string_view bytes) {
  size_t end = 0;
  while (end < bytes.size() && bytes[end] != kCtrlZ) ++end;

  std::vector<Line> lines;
  size_t i = 0;
  while (i < end) {
    Line line;
    while (i < end && bytes[i] != kCr) {
      if (line.text.size() < kLineLimit) line.text += bytes[i];
      ++line.length;
      ++i;
    }
    if (i < end) {
      ++i;  // the CR
      if (i < end && bytes[i] == kLf) ++i;
    }
    lines.push_back(line);
  }
  return lines;
}

Kind Classify(std::string_view line) {
  if (line.empty()) return Kind::Blank;
  switch (line[0]) {
    case ';':
      return Kind::Comment;
    case 'V':
      return Kind::Vendor;
    case 'D':
      return Kind::Device;
    case 'O':
      return Kind::Oem;
    case 'S':
      return Kind::Subsys;
    case 'R':
      return Kind::Rev;
    case 'X':
      return Kind::XCode;
    default:
      return Kind::Unknown;
  }
}

bool NotUpperHex(std::string_view text) {
  for (const char c : text) {
    if (!IsUpperHexDigit(c)) return true;
  }
  return false;
}

int32_t ParseHexId(std::string_view field) {
  if (field.empty()) return 0;
  uint64_t value = 0;
  for (const char c : field) {
    const int digit = DigitValue(c);
    if (digit < 0) return 0;
    value = value * 16 + static_cast<uint64_t>(digit);
    if (value > 0xFFFFFFFFu) return 0;
  }
  return static_cast<int32_t>(static_cast<uint32_t>(value));
}

std::string DecimalText(int64_t n) {
  if (n == 0) return "0";
  uint64_t magnitude = n < 0 ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
  std::string digits;
  while (magnitude != 0) {
    digits.insert(digits.begin(), static_cast<char>('0' + magnitude % 10));
    magnitude /= 10;
  }
  return n < 0 ? "-" + digits : digits;
}

std::string KilobyteText(int64_t size) {
  const Exact s = size < 0 ? 0 : static_cast<uint64_t>(size);
  Exact tenths = 0;
  if (s != 0) {
    // v = s / 1024 with 2^(E-1) <= v < 2^E, and the decimal exponent g that brings it near 1.
    const int e = BitLength(s) - 10;
    int g = FloorDivide(77 * e + 5, 256);
    // w = v * 10^-g exactly, or v / 10^g rounded to 40 bits.
    Fraction w =
        g <= 0 ? Fraction{s * PowerOfTen(-g), 10} : DivideTo40Bits(s, Exact{1024} * PowerOfTen(g));
    if (w.numerator < (Exact{1} << w.shift)) {
      w = RoundTo40Bits({w.numerator * 10, w.shift});
      --g;
    }
    // T is the first 12 significant digits of w (1 <= w < 10), times 10^g: D * 10^(g-11).
    const Exact d = w.numerator * PowerOfTen(11) / (Exact{1} << w.shift);
    // T rounded to tenths, halves upward: T * 10 = D * 10^(g-10).
    if (g - 10 >= 0) {
      tenths = d * PowerOfTen(g - 10);
    } else {
      const Exact unit = PowerOfTen(10 - g);
      tenths = (2 * d + unit) / (2 * unit);
    }
  }
  std::string text = DecimalText(static_cast<int64_t>(tenths / 10)) + "." +
                     static_cast<char>('0' + static_cast<int>(tenths % 10));
  while (text.size() < 5) text.insert(text.begin(), ' ');
  return text;
}

Result Check(std::string_view database, std::string_view name, Options options) {
  const std::vector<Line> lines = ReadDosText(database);
  Run run;
  for (const Line& line : lines) {
    ++run.line_number;
    const Kind kind = Classify(line.text);
    switch (kind) {
      case Kind::Blank:
        ++run.blanks;
        break;
      case Kind::Comment:
        ++run.comments;
        break;
      case Kind::Vendor:
        ++run.vendors;
        break;
      case Kind::Device:
        ++run.devices;
        break;
      case Kind::Oem:
        ++run.oems;
        break;
      case Kind::Subsys:
        ++run.subsystems;
        break;
      case Kind::Rev:
        ++run.revisions;
        break;
      case Kind::XCode:
        ++run.xcodes;
        break;
      case Kind::Unknown:
        ++run.unknown;
        run.UnknownLine(line.text);
        break;
    }
    if (IsEntry(kind)) run.EntryLine(kind, line.text);
  }
  const std::vector<Note> notes = Notes(database, lines, options.new_notes);
  const int64_t size = static_cast<int64_t>(database.size());

  Result result;
  switch (options.form) {
    case Form::Report:
      WriteReport(run, notes, name, size, options, &result);
      break;
    case Form::Gcc:
      WriteGcc(run, notes, name, &result);
      break;
    case Form::Json:
      WriteJson(run, notes, name, size, &result);
      break;
    case Form::Github:
      WriteGithub(run, notes, name, &result);
      break;
    case Form::Sarif:
      WriteSarif(run, notes, name, size, &result);
      break;
  }
  const bool findings = !run.diagnostics.empty() || !notes.empty();
  result.status = options.strict && findings ? 3 : 0;
  return result;
}

std::vector<std::string> SarifRuleIds() {
  std::vector<std::string> ids;
  for (const Rule& rule : kRules) ids.push_back(rule.id);
  return ids;
}

uint32_t CodePage437(unsigned char byte) {
  return byte < 128 ? byte : kCodePage437[byte - 128].code;
}

}  // namespace zavtok::reference
