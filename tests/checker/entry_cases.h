// The entry checks as a table of cases: database lines, and exactly the diagnostics they draw.
// Run against the checker (entry_check_test.cpp) and against the fuzzer's reference checker.
#ifndef ZAVTOK_TESTS_CHECKER_ENTRY_CASES_H_
#define ZAVTOK_TESTS_CHECKER_ENTRY_CASES_H_

#include <ostream>
#include <string>
#include <vector>

namespace zavtok {

// One run of the checker: the lines go in from first to last, and the whole list of diagnostics
// must match in number, text and order. A missing, extra or swapped diagnostic therefore fails the
// case. What one line leaves behind, such as the last vendor ID, decides what later lines draw, so
// reordering the lines of a case changes what it tests.
struct EntryCase {
  // Also the source of the gtest parameter name, through TestNameOf. gtest refuses two equal
  // parameter names in one suite, so names must still differ after that conversion; a difference
  // in punctuation alone is not enough.
  const char* name;
  // Held without line ends, since the test appends CR LF to each one. An empty string is thus a
  // blank line of the database, not a missing entry.
  std::vector<std::string> lines;
  // The text without its line end and without a line number, as the test with line numbers on puts
  // the "QUARVEL.TXT:n: " prefix there itself. One line may draw two: the layout error comes
  // first, then the order or duplicate message. An empty list demands silence.
  std::vector<std::string> diagnostics;
};

// The case's name, so that a failing case reads as its name rather than as bytes.
inline void PrintTo(const EntryCase& c, std::ostream* out) {
  *out << c.name;
}

// A name gtest and CTest can carry: each run of other characters becomes one underscore.
inline std::string TestNameOf(const char* text) {
  // Starting empty is what lets the loop drop leading separators, because an underscore is added
  // only after a character has been kept.
  std::string name;
  // Reads up to the terminating NUL, so the text must be a valid C string and never null.
  for (const char* c = text; *c != '\0'; ++c) {
    // Plain ASCII ranges keep the result independent of the locale, and a char with a negative
    // value simply counts as a separator, where isalnum would have undefined behavior.
    const bool word =
        (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9');
    if (word) {
      name += *c;
    } else if (!name.empty() && name.back() != '_') {
      // Reached only when the last kept character is not an underscore, which folds a run into
      // one: the comma and blank in "OEM, an" give "OEM_an". The run at the end of "show as ----"
      // leaves one underscore behind, and the loop below takes it off.
      name += '_';
    }
  }
  while (!name.empty() && name.back() == '_') name.pop_back();
  // Empty when the text holds no letter or digit at all, and gtest does not accept an empty
  // parameter name, so each case name needs at least one.
  return name;
}

// Each entry is compared with the last ID of its level, not with the highest seen: after 1234,
// vendor 0FED is out of order, yet 1000 then passes because it follows 0FED. A faulty ID still
// takes part: 3Z4D counts as 0, so it is out of order after 3C4D, and the 0000 after it is a
// duplicate. In the long line case the first 7 of the 52 characters shown are the kind, the ID and
// the TABs, which leaves 45 of the 80 letters.
inline const EntryCase kEntryCases[] = {
    {"well formed entries of every kind draw nothing",
     {"V\t1A2B\tname", "D\t0020\tname", "O\t3C4D\tname", "S\t0004\tname", "R\t05\tname",
      "X\t0000ABCD\tname"},
     {}},
    {"vendor out of order, and the lower ID is kept",
     {"V\t1234\tname", "V\t0FED\tname", "V\t1000\tname"},
     {"VENDOR 0FED out of order"}},
    {"device duplicated",
     {"V\t1A2B\tname", "D\t0001\tname", "D\t0001\tname"},
     {"DEVICE 0001, (Vendor 1A2B) duplicated"}},
    {"first device after a vendor is never compared",
     {"V\t0001\tname", "D\t0005\tname", "V\t0002\tname", "D\t0000\tname"},
     {}},
    {"subsystem duplicated and revision out of order with their context",
     {"V\t1A2B\tname", "D\t0020\tname", "O\t3C4D\tname", "S\t0004\tname", "S\t0004\tname",
      "S\t0005\tname", "R\t05\tname", "R\t03\tname"},
     {"SUBSYS 0004 (OEM 3C4D Device 0020, Vendor 1A2B) duplicated",
      "REV 03 (SUBSYS 0005 OEM 3C4D Device 0020, Vendor 1A2B) out of order"}},
    {"OEM duplicated and out of order",
     {"V\t1A2B\tname", "D\t0020\tname", "O\t3C4D\tname", "O\t3C4D\tname", "O\t0001\tname"},
     {"OEM 3C4D (Device 0020, Vendor 1A2B) duplicated",
      "OEM 0001 (Device 0020, Vendor 1A2B) out of order"}},
    {"lower-case ID is a layout error yet counts with its value",
     {"V\t1A2B\tname", "D\t0a1f\tname", "D\t0A1F\tname"},
     {"Device Entry Error : D\t0a1f\tname", "DEVICE 0A1F, (Vendor 1A2B) duplicated"}},
    {"ID that is no number counts as 0",
     {"V\t1A2B\tname", "D\t0020\tname", "O\t3C4D\tname", "O\t3Z4D\tname", "O\t0000\tname"},
     {"OEM Entry Error    : O\t3Z4D\tname", "OEM 3Z4D (Device 0020, Vendor 1A2B) out of order",
      "OEM 0000 (Device 0020, Vendor 1A2B) duplicated"}},
    {"nothing after the second TAB",
     {"V\t1A2B\t", "D\t1A2B\t", "O\t1A2B\t", "S\t1A2B\t", "R\t0A\t", "X\t0000ABCD\t"},
     {"Vendor Entry Error : V\t1A2B\t", "Device Entry Error : D\t1A2B\t",
      "OEM Entry Error    : O\t1A2B\t", "Subsys Entry Error : S\t1A2B\t",
      "Rev Entry Error    : R\t0A\t", "X Entry Error      : X\t0000ABCD\t"}},
    {"shortest lines that pass", {"V\t1A2B\tn", "R\t0A\tn", "X\t0000ABCD\tn"}, {}},
    {"two-digit vendor ID counts as 0",
     {"V\t12\tname", "V\t0000\tname"},
     {"Vendor Entry Error : V\t12\tname", "VENDOR 0000 duplicated"}},
    {"a blank where a TAB belongs",
     {"V 1A2B\tname", "V\t1A2C name", "R\t01 name", "X\t00000001 name"},
     {"Vendor Entry Error : V 1A2B\tname", "Vendor Entry Error : V\t1A2C name",
      "Rev Entry Error    : R\t01 name", "X Entry Error      : X\t00000001 name"}},
    {"a long faulty line is shown with 52 characters",
     {"S\t12g4\t" + std::string(80, 'n')},
     {"Subsys Entry Error : " + ("S\t12g4\t" + std::string(80, 'n')).substr(0, 52)}},
    {"the kind letter alone",
     {"V\t0001\tname", "V", "D", "O", "S", "R", "X"},
     {"Vendor Entry Error : V", "VENDOR  out of order", "Device Entry Error : D",
      "OEM Entry Error    : O", "Subsys Entry Error : S", "Rev Entry Error    : R",
      "X Entry Error      : X"}},
    {"a cut ID field is tested and read on the characters it has",
     {"V\t1", "V\t0"},
     {"Vendor Entry Error : V\t1", "Vendor Entry Error : V\t0", "VENDOR 0 out of order"}},
    {"X lines are tested but never compared and leave the levels alone",
     {"V\t0001\tname", "D\t0005\tname", "X\t0000abcd\tname", "X\t00000001\tname",
      "X\t00000001\tname", "D\t0005\tname"},
     {"X Entry Error      : X\t0000abcd\tname", "DEVICE 0005, (Vendor 0001) duplicated"}},
    {"a new device resets the revision level, OEM and subsystem lines do not",
     {"V\t0001\tname", "D\t0001\tname", "R\t05\tname", "O\t0001\tname", "R\t05\tname",
      "S\t0001\tname", "R\t04\tname", "D\t0002\tname", "R\t01\tname"},
     {"REV 05 (SUBSYS ---- OEM 0001 Device 0001, Vendor 0001) duplicated",
      "REV 04 (SUBSYS 0001 OEM 0001 Device 0001, Vendor 0001) out of order"}},
    {"a device line does not reset the subsystem level",
     {"V\t0001\tname", "D\t0001\tname", "O\t0001\tname", "S\t0005\tname", "D\t0002\tname",
      "S\t0005\tname", "S\t0006\tname", "O\t0002\tname", "S\t0001\tname"},
     {"SUBSYS 0005 (OEM ---- Device 0002, Vendor 0001) duplicated"}},
    {"a vendor line does not reset the OEM level",
     {"V\t0001\tname", "D\t0001\tname", "O\t0009\tname", "V\t0002\tname", "O\t0009\tname"},
     {"OEM 0009 (Device ----, Vendor 0002) duplicated"}},
    {"levels with no ID yet show as ----",
     {"D\t0001\tname", "D\t0001\tname", "R\t01\tname", "R\t01\tname"},
     {"DEVICE 0001, (Vendor ----) duplicated",
      "REV 01 (SUBSYS ---- OEM ---- Device 0001, Vendor ----) duplicated"}},
    {"a subsystem before any OEM, an OEM before any device: the missing levels show as ----",
     {"S\t0002\tname", "S\t0002\tname", "O\t0001\tname", "O\t0001\tname", "V\t0001\tname",
      "D\t0001\tname", "S\t0003\tname", "S\t0003\tname"},
     {"SUBSYS 0002 (OEM ---- Device ----, Vendor ----) duplicated",
      "OEM 0001 (Device ----, Vendor ----) duplicated",
      "SUBSYS 0003 (OEM ---- Device 0001, Vendor 0001) duplicated"}},
    {"comments, blanks and unknown lines between entries change no level",
     {"V\t0001\tname", ";", "", "Q", "V\t0001\tname"},
     {"Unknown line   : Q", "VENDOR 0001 duplicated"}},
    {"the first device with ID 0 is no duplicate", {"D\t0000\tx"}, {}},
    {"the first OEM with ID 0 is no duplicate", {"O\t0000\tx"}, {}},
    {"the first subsystem with ID 0 is no duplicate", {"S\t0000\tx"}, {}},
    {"the first revision with ID 0 is no duplicate", {"R\t00\tx"}, {}},
    {"the first vendor with ID 0 is no duplicate", {"V\t0000\tx"}, {}},
    {"a context ID of FFFF is shown, not taken for a missing one",
     {"V\tFFFF\tname", "D\t0001\tname", "D\t0001\tname"},
     {"DEVICE 0001, (Vendor FFFF) duplicated"}},
};

}  // namespace zavtok

#endif  // ZAVTOK_TESTS_CHECKER_ENTRY_CASES_H_
