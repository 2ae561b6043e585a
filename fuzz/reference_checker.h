// A plain reference of the whole check, for the fuzzer and the tests: the rules of DOS text, of
// the database's lines, of the notes and of every output form, written in the clearest code, one
// byte at a time. It
// shares no code with the program, so a fault in the program's fast paths shows as a difference.
// Slow and allocating on purpose; the program never uses it.
#ifndef ZAVTOK_FUZZ_REFERENCE_CHECKER_H_
#define ZAVTOK_FUZZ_REFERENCE_CHECKER_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zavtok::reference {

// One database line as a DOS text reader delivers it.
struct Line {
  std::string text;   // the first 255 bytes before the line end
  size_t length = 0;  // every byte before the line end, those past the 255th included
};

// The lines of a database's bytes: the text ends at its first Ctrl-Z, a line ends at a CR (and
// an LF right after that CR goes with it), and a line keeps its first 255 bytes.
std::vector<Line> ReadDosText(std::string_view bytes);

enum class Kind { Blank, Comment, Vendor, Device, Oem, Subsys, Rev, XCode, Unknown };

// The kind of a line by its length and first byte, the letters compared case-sensitively.
Kind Classify(std::string_view line);

// True when `text` holds a byte other than "0" to "9" and "A" to "F".
bool NotUpperHex(std::string_view text);

// The value of a field of hexadecimal digits in either case, its 32 bits taken as a signed
// value; 0 for an empty field, any other byte, or a value past 32 bits.
int32_t ParseHexId(std::string_view field);

// The plain decimal form of n.
std::string DecimalText(int64_t n);

// The kilobytes of a byte count with one decimal, right-aligned in 5 characters, worked out
// step by step in exact arithmetic: the value cut to a 40-bit binary mantissa, then to 12 decimal
// digits, then rounded to one decimal, halves upward. A negative count is 0.
std::string KilobyteText(int64_t size);

// The forms the output can take: the report, one line per finding as compilers write them, JSON
// Lines, GitHub Actions workflow commands, or one SARIF 2.1.0 log.
enum class Form { Report, Gcc, Json, Github, Sarif };

// The form --format names `name`, as the manual names them; false for a name the reference does
// not know, which it then cannot check.
inline bool FormNamed(std::string_view name, Form* form) {
  struct Named {
    std::string_view name;
    Form form;
  };
  static constexpr Named kForms[] = {{"report", Form::Report},
                                     {"gcc", Form::Gcc},
                                     {"json", Form::Json},
                                     {"github", Form::Github},
                                     {"sarif", Form::Sarif}};
  for (const Named& named : kForms) {
    if (named.name == name) {
      *form = named.form;
      return true;
    }
  }
  return false;
}

// Whether the program writes the notes on lines that hold UTF-8 text and on lines that end with a
// CR alone. Options::new_notes takes it as its default, so that the fuzzer holds the program to
// them once it writes them and to the notes it writes until then; the reference's own tests set
// the option.
inline constexpr bool kTheProgramWritesTheNewNotes = true;

// Where a note on stray LFs and a note on a Ctrl-Z point: at the byte they are about, the first
// stray LF and the Ctrl-Z, counted from 1 in its line as every column is; false puts them at
// column 1, as the byte order mark's and the no-entry note's are.
inline constexpr bool kNotesPointAtTheirByte = true;

// What the command line asks of the run.
struct Options {
  // The report's diagnostics and the notes open with "<name>:<line>: ".
  bool line_numbers = false;
  Form form = Form::Report;
  // A run that draws any diagnostic or note ends with status 3.
  bool strict = false;
  // The notes on UTF-8 text and on lone CRs are drawn.
  bool new_notes = kTheProgramWritesTheNewNotes;
};

// What a faultless run writes, and how it ends.
struct Result {
  std::string report;  // standard output: the report (CR LF ends) or the form's lines (LF)
  std::string notes;   // standard error: the report form's notes, one a line, each ended by LF
  int status = 0;
};

// The faultless run over `database`, a regular file opened under `name`: the one FILE of the run,
// or the file of the current directory when `name` is QUARVEL.TXT; the report form's size line
// always says QUARVEL.TXT.
Result Check(std::string_view database, std::string_view name = "QUARVEL.TXT",
             Options options = {});

// The ids of the SARIF log's rules, one per diagnostic kind and per note kind, in the log's order.
std::vector<std::string> SarifRuleIds();

// The character that code page 437 shows for `byte`, as a Unicode code point; the bytes below 128
// are ASCII.
uint32_t CodePage437(unsigned char byte);

}  // namespace zavtok::reference

#endif  // ZAVTOK_FUZZ_REFERENCE_CHECKER_H_
