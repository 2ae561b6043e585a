// The rules of the SARIF log, as a code-scanning service shows them beside a result: for each kind
// of diagnostic and of note, what it finds in one line, what it checks, an example, how to mend
// it, and the tags a reader filters by. Owns the words only; the sarif form writes them.
#ifndef ZAVTOK_CHECKER_FORMS_SARIF_RULES_H_
#define ZAVTOK_CHECKER_FORMS_SARIF_RULES_H_

#include <array>
#include <cstddef>
#include <string_view>

#include "checker/forms/form.h"
#include "checker/forms/rule_names.h"

namespace zavtok {

// The words of one rule. `example` is lines of the database, LF between them, a TAB and other
// bytes that do not show written as <TAB> or <EF>; `command` a shell command that mends it, or
// none.
struct SarifRuleText {
  // RuleText fills these fields by position, and the first five share one type, so two swapped
  // texts still compile. RuleTextsHold catches some swaps, such as an example with angle brackets
  // in place of full, but not full exchanged with mend.
  std::string_view description;
  std::string_view full;
  std::string_view example;
  std::string_view mend;
  std::string_view command;
  std::array<std::string_view, 2> tags;
};

// The views point at string literals, which live as long as the program, so the returned struct
// can be copied and kept freely. The switch has no default, which lets compilers that warn about
// unhandled enumerators point out a new Finding without words.
constexpr SarifRuleText RuleText(Finding what) {
  switch (what) {
    // The example breaks the layout twice: the lower-case f of 000f is the sixth byte of its line,
    // and a space stands where the second line needs a TAB. Angle brackets can stand in the
    // example but not in the prose, where RuleTextsHold refuses them.
    case Finding::Layout:
      return {
          "An entry line departs from the layout of its kind: a TAB missing, the line too "
          "short, or an ID that is not upper-case hexadecimal",
          "An entry line is its kind letter (V vendor, D device, O OEM, S subsystem, R "
          "revision, X code), a TAB, its ID in upper-case hexadecimal digits (4 of them, 2 for "
          "a revision, 8 for a code), a TAB and its name. This rule finds each entry line that "
          "departs from that layout, at the first byte that departs.",
          "D<TAB>000f<TAB>SCSI controller\nD 0010<TAB>SCSI controller",
          "Write the ID in upper case and a TAB after the letter and after the ID. Where that "
          "is the one mend, the result carries it as a fix.",
          "",
          {"entries", "layout"}};
    // In the example 0040 follows 0046 under the same vendor, so the second line is the one found
    // and the link goes to the first. An equal ID belongs to Duplicate.
    case Finding::OutOfOrder:
      return {"An ID is below the last ID of its level",
              "Within a level the IDs ascend: the vendors, the devices of a vendor, the OEMs of a "
              "device, the subsystems of an OEM and the revisions of a device. This rule finds an "
              "ID below the last ID of its level and links to the line that holds that one.",
              "D<TAB>0046<TAB>Smart array controller\nD<TAB>0040<TAB>Ethernet adapter",
              "Move the entry, with the entries under it, to its place in ascending order, or "
              "correct its ID.",
              "",
              {"entries", "order"}};
    case Finding::Duplicate:
      return {"An ID repeats the last ID of its level",
              "Within a level the IDs ascend, so none repeats. This rule finds an ID equal to the "
              "last ID of its level, an entry listed twice or two entries given one ID, and links "
              "to the line that holds the first.",
              "S<TAB>4091<TAB>Array controller\nS<TAB>4091<TAB>Array controller (listed twice)",
              "Remove the repeated entry, or give it its own ID.",
              "",
              {"entries", "order"}};
    // The hash sign is spelled out because the character itself is among the marks refused in
    // prose.
    case Finding::Unknown:
      return {"A line of no known kind",
              "A line is empty, a comment that begins with a semicolon, or an entry that begins "
              "with its kind letter in upper case: V, D, O, S, R or X. This rule finds every other "
              "line, such as one whose letter is lower case or a comment begun with a hash sign.",
              "vendor<TAB>1234<TAB>lower-case kind letter",
              "Begin the line with its kind letter in upper case, or with a semicolon to make it a "
              "comment.",
              "",
              {"lines", "layout"}};
  }
  // Reached only by a value without a case above. Its empty full text fails RuleTextsHold, so a
  // Finding below kFindingCount that has no words stops the build.
  return {NoNameForThisRule(), {}, {}, {}, {}, {}};
}

constexpr SarifRuleText RuleText(NoteKind kind) {
  switch (kind) {
    // The backslashes of the command are doubled so that sed receives \xEF as text; a single one
    // would put the raw byte into the literal, which the printable check refuses. The leading 1
    // limits the edit to the first line.
    case NoteKind::ByteOrderMark:
      return {
          "The file begins with a UTF-8 byte order mark, which makes its first line one of no "
          "known kind",
          "The file begins with the bytes EF BB BF, the byte order mark of a UTF-8 editor. The "
          "format is text in code page 437, so the mark makes the first line one of no known "
          "kind.",
          "<EF><BB><BF>; QUARVEL.TXT - PCI identifier database",
          "Remove the three bytes.",
          "sed -i '1s/^\\xEF\\xBB\\xBF//' QUARVEL.TXT",
          {"text", "encoding"}};
    // The LF in the example is written as a marker, since a real newline there separates lines of
    // the database. Here two entries read as one line, ended by the CR LF.
    case NoteKind::StrayLineFeeds:
      return {"Line feeds without a carriage return: the lines they end ran together",
              "This format ends every line with CR LF. This rule finds the line feeds that no "
              "carriage return comes before, as in a file with Unix line ends: the lines they end "
              "read as one.",
              "V<TAB>0E11<TAB>Northwind Systems<LF>D<TAB>0001<TAB>PCI to EISA bridge<CR><LF>",
              "Convert the file to DOS line ends.",
              "unix2dos QUARVEL.TXT",
              {"text", "line-ends"}};
    // In the example the first CR ends the entry and the CR LF after it ends an empty line. The
    // sed pattern replaces the whole run of CRs before the line's end, even an empty run, with
    // one.
    case NoteKind::LoneCarriageReturns:
      return {
          "Lines that end with a CR alone, not CR LF: a file converted to DOS line ends twice "
          "has CR CR LF, which reads as a blank line after every line",
          "This format ends every line with CR LF. This rule finds the carriage returns that "
          "no line feed follows: each ends a line of its own, so a file converted to DOS line "
          "ends twice, CR CR LF, reads as a blank line after every line.",
          "V<TAB>0E11<TAB>Northwind Systems<CR><CR><LF>",
          "End every line with one CR and one LF.",
          "sed -i 's/\\r*$/\\r/' QUARVEL.TXT",
          {"text", "line-ends"}};
    // Each C3 A9 pair in the example is one accented letter that shows as two glyphs. The command
    // writes to a new file because redirecting onto its own input would empty that file before
    // iconv read it.
    case NoteKind::Utf8Text:
      return {
          "Lines that hold UTF-8 text, where this format is code page 437: each such "
          "character shows as two to four other glyphs",
          "This format is text in code page 437. This rule finds the lines that hold UTF-8 "
          "sequences of two to four bytes, as a UTF-8 editor saves them: each such character "
          "shows as two to four others.",
          "V<TAB>1234<TAB>Soci<C3><A9>t<C3><A9> G<C3><A9>n<C3><A9>rale",
          "Convert the file to code page 437.",
          "iconv -f UTF-8 -t CP437 QUARVEL.TXT > new.txt",
          {"text", "encoding"}};
    // A line of exactly 255 bytes is within the limit; at 256 the last byte goes unchecked.
    case NoteKind::LongLines:
      return {"Lines longer than 255 bytes: only their first 255 bytes were checked",
              "A line of this format holds at most 255 bytes. This rule finds the lines longer "
              "than that, of which only the first 255 bytes were checked.",
              "D<TAB>0001<TAB>A name that goes on and on, past the 255th byte of its line",
              "Shorten the line to 255 bytes.",
              "",
              {"text", "length"}};
    // In the example the entry for device 0002 lies after the 1A byte, so it is not checked.
    case NoteKind::CtrlZ:
      return {
          "A Ctrl-Z ends the text before the end of the file: the bytes after it were not "
          "checked",
          "A Ctrl-Z, the byte 1A, ends the text of this format, as DOS editors end a file. "
          "This rule finds a Ctrl-Z that bytes follow: those bytes were not checked.",
          "D<TAB>0001<TAB>PCI to EISA bridge<CR><LF><1A>D<TAB>0002<TAB>IDE controller",
          "Remove the Ctrl-Z, or the bytes after it.",
          "",
          {"text", "end-of-file"}};
    case NoteKind::NoEntries:
      return {"The database holds no entry line",
              "This rule finds a database without a single entry line (V, D, O, S, R or X): an "
              "empty file, or another file than the database.",
              "; nothing but comments and blank lines",
              "Check that the file is the database.",
              "",
              {"text", "content"}};
  }
  // As for findings, a note kind without a case gets an empty full text and fails the check below.
  return {NoNameForThisRule(), {}, {}, {}, {}, {}};
}

// The most bytes of a rule's full description that GitHub's code scanning takes.
inline constexpr size_t kLongestFullDescription = 1024;

// Whether every rule's words can stand where the log puts them: each piece there, printable ASCII
// (an example's lines apart), and the words that Markdown reads free of its marks, so that the
// help's Markdown shows them as they are.
constexpr bool RuleTextsHold(const SarifRuleText& text) {
  // Bytes above 127 are refused whether char is signed or not: they compare below the space or
  // above the tilde. With lines set, LF alone is also let through, so a raw TAB still fails.
  const auto printable = [](std::string_view words, bool lines) {
    for (const char c : words) {
      if ((c < ' ' || c > '~') && !(lines && c == '\n')) return false;
    }
    // Empty words pass, which is what lets a rule have no command.
    return true;
  };
  const auto plain = [](std::string_view words) {
    return words.find_first_of("<>*_`[]\\#|") == std::string_view::npos;
  };
  // Both tags are listed, so a rule given only one leaves the other empty and is refused.
  for (const std::string_view words :
       {text.description, text.full, text.mend, text.tags[0], text.tags[1]}) {
    if (words.empty() || !printable(words, false) || !plain(words)) return false;
  }
  // The loop above has already refused an empty full or mend, which back() needs. A full text of
  // 1024 bytes passes and one of 1025 fails. The example and command skip the Markdown test, as
  // they hold brackets and backslashes.
  return !text.example.empty() && printable(text.example, true) && printable(text.command, false) &&
         text.full.size() <= kLongestFullDescription && text.full.back() == '.' &&
         text.mend.back() == '.';
}

constexpr bool EveryRuleTextHolds() {
  // Counts on the enumerators running from 0 without gaps; one numbered kFindingCount or higher
  // would go unchecked.
  for (size_t what = 0; what < kFindingCount; ++what) {
    if (!RuleTextsHold(RuleText(Finding(what)))) return false;
  }
  // The cast to NoteKind picks the other RuleText overload.
  for (size_t kind = 0; kind < kNoteKindCount; ++kind) {
    if (!RuleTextsHold(RuleText(NoteKind(kind)))) return false;
  }
  return true;
}
// Runs at compile time wherever this header is included, so a bad text cannot reach a log. The
// failure does not name the rule at fault.
static_assert(EveryRuleTextHolds());

}  // namespace zavtok

#endif  // ZAVTOK_CHECKER_FORMS_SARIF_RULES_H_
