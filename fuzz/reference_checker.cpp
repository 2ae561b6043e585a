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

// The run so far: its report, the last ID of each level (-1 for none) and the counts.
struct Run {
  Options options;
  std::string_view name;
  std::string report;
  int32_t vendor = -1, device = -1, oem = -1, subsys = -1, rev = -1;
  int64_t comments = 0, blanks = 0, vendors = 0, devices = 0, oems = 0, subsystems = 0,
          revisions = 0, xcodes = 0;
  size_t line_number = 0;

  void ReportLine(std::string_view text) {
    report.append(text);
    report += "\r\n";
  }

  void Diagnostic(std::string_view text) {
    if (options.line_numbers) {
      report.append(name);
      report += ":" + DecimalText(static_cast<int64_t>(line_number)) + ": ";
    }
    ReportLine(text);
  }

  void EntryLine(Kind kind, std::string_view line);
};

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
  if (field_error) Diagnostic(label + std::string(line.substr(0, kEcho)));

  if (kind == Kind::XCode) return;

  const int32_t value = ParseHexId(field);
  int32_t* own = nullptr;
  std::string message;
  switch (kind) {
    case Kind::Vendor:
      own = &vendor;
      message = "VENDOR " + field;
      break;
    case Kind::Device:
      own = &device;
      message = "DEVICE " + field + ", (Vendor " + ContextId(vendor) + ")";
      break;
    case Kind::Oem:
      own = &oem;
      message =
          "OEM " + field + " (Device " + ContextId(device) + ", Vendor " + ContextId(vendor) + ")";
      break;
    case Kind::Subsys:
      own = &subsys;
      message = "SUBSYS " + field + " (OEM " + ContextId(oem) + " Device " + ContextId(device) +
                ", Vendor " + ContextId(vendor) + ")";
      break;
    default:
      own = &rev;
      message = "REV " + field + " (SUBSYS " + ContextId(subsys) + " OEM " + ContextId(oem) +
                " Device " + ContextId(device) + ", Vendor " + ContextId(vendor) + ")";
      break;
  }
  if (value < *own) Diagnostic(message + " out of order");
  if (value == *own) Diagnostic(message + " duplicated");
  *own = value;

  if (kind == Kind::Vendor) device = -1;
  if (kind == Kind::Device) {
    oem = -1;
    rev = -1;
  }
  if (kind == Kind::Oem) subsys = -1;
}

std::string Notes(std::string_view database, std::string_view name,
                  const std::vector<Line>& lines) {
  std::string notes;
  if (database.substr(0, 3) == "\xEF\xBB\xBF") {
    notes += "zavtok: note: " + std::string(name) + " begins with a UTF-8 byte order mark\n";
  }

  int64_t line_feeds = 0;
  for (size_t i = 0; i < database.size() && database[i] != kCtrlZ; ++i) {
    if (database[i] == kLf && (i == 0 || database[i - 1] != kCr)) ++line_feeds;
  }
  if (line_feeds == 1) {
    notes += "zavtok: note: 1 line feed without a carriage return";
  } else if (line_feeds > 1) {
    notes += "zavtok: note: " + DecimalText(line_feeds) + " line feeds without a carriage return";
  }
  if (line_feeds > 0) {
    notes +=
        ": this format ends lines with CR LF, so those lines ran together (unix2dos converts the "
        "file)\n";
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
    notes += "zavtok: note: 1 line longer than 255 bytes was cut: line " + first + "\n";
  } else if (long_lines > 1) {
    notes += "zavtok: note: " + DecimalText(long_lines) +
             " lines longer than 255 bytes were cut; the first is line " + first + "\n";
  }
  return notes;
}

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
  Run run;
  run.options = options;
  run.name = name;
  run.ReportLine("ZAVTOK Version 0.02\xE1");
  run.ReportLine("");
  run.ReportLine("QUARVEL.TXT   : " + KilobyteText(static_cast<int64_t>(database.size())) + "Kb");
  run.ReportLine("");

  const std::vector<Line> lines = ReadDosText(database);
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
        run.Diagnostic("Unknown line   : " + line.text.substr(0, kEcho));
        break;
    }
    if (kind != Kind::Blank && kind != Kind::Comment && kind != Kind::Unknown) {
      run.EntryLine(kind, line.text);
    }
  }

  const int64_t total =
      run.vendors + run.devices + run.oems + run.subsystems + run.revisions + run.xcodes;
  run.ReportLine("");
  run.ReportLine("Found and checked " + DecimalText(total) + " entries");
  run.ReportLine("");
  run.ReportLine("Vendors       : " + DecimalText(run.vendors));
  run.ReportLine("Devices       : " + DecimalText(run.devices));
  run.ReportLine("OEM IDs       : " + DecimalText(run.oems));
  run.ReportLine("Subsystem IDs : " + DecimalText(run.subsystems));
  run.ReportLine("Revision IDs  : " + DecimalText(run.revisions));
  run.ReportLine("X Codes       : " + DecimalText(run.xcodes));
  run.ReportLine("");
  run.ReportLine("Comment Lines : " + DecimalText(run.comments));
  run.ReportLine("Blank Lines   : " + DecimalText(run.blanks));
  return {run.report, Notes(database, name, lines)};
}

}  // namespace zavtok::reference
