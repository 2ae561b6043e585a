// The properties every report of ZAVTOK must have, checked over one fuzz input: the whole check
// runs on the input's bytes through the in-memory platform, with the set-up the input picks.
// Shared by the fuzz target and by the replay of its corpus and findings in the test suite.
#ifndef ZAVTOK_FUZZ_REPORT_PROPERTIES_H_
#define ZAVTOK_FUZZ_REPORT_PROPERTIES_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "checker/checker.h"
#include "reference_checker.h"

namespace zavtok {

// How many bytes open a fuzz input to pick the run's set-up; the rest is the database.
inline constexpr size_t kFuzzHeaderSize = 5;

// What one fuzz input asks for.
struct FuzzCase {
  BufferSizes sizes;          // byte 0: read block 1..200; byte 1: output buffer 1..200
  bool character_device;      // byte 2, bit 0: standard output takes the report line by line
  bool fail_read;             // byte 2, bit 1: one read fails
  bool fail_write;            // byte 2, bit 2: one write fails
  size_t write_taken;         // byte 2, bits 3-5: how many bytes the failing write still takes
  bool console;               // byte 2, bit 6: standard input and output are one terminal
  bool interrupt_key;         // byte 2, bit 7: the interrupt key is pressed (no fault then)
  unsigned fault_point;       // bytes 3-4, little-endian: which read or write fails, or after
                              // which write the key is pressed, taken modulo the count of
                              // reads or writes of the faultless run; and which of a few names
                              // the runs of the tool forms give the database
  std::string_view database;  // every byte after the header
};

// Splits a fuzz input; a header cut short reads as zero bytes.
FuzzCase DecodeFuzzInput(const uint8_t* data, size_t size);

// Where a faultless run's standard output, standard error and status part from what the
// reference made of the same database (its report or form lines, its notes, its status); "" when
// all agree byte for byte. The fuzzer checks every input's plain report with it, then each form
// but the sarif one (CompareSarif) with and without -n and --strict, handing over
// reference::Check(database, name, options) and a run of the program with the same options.
std::string DifferenceFromReference(const reference::Result& expected, std::string_view report,
                                    std::string_view errors, int status);

// Where the json form's output breaks its shape: LF-ended lines, each one object to a strict
// parser, of printable ASCII only, so that no byte of it can act on a terminal; "" when it holds.
std::string CheckJsonLines(std::string_view output);

// Where the github form's output breaks GitHub's rules for a workflow command, so that GitHub
// would read back other bytes than were meant: one ::error, ::warning or ::notice command a line
// with its file, line, column and title, no CR, no ":" or "," in the file's value and each "%" an
// escape GitHub knows there (%25 %3A %2C) or in the message (%25); "" when it keeps them.
std::string CheckGithubLines(std::string_view output);

// Where the sarif form's log `output` parts from the reference's log `expected`: it must be one
// document of printable ASCII lines, every result must name a rule of the log by its id, place and
// level, and after parsing all the rest must say what the reference's says but for the rules'
// list, whose descriptions are the program's own words; "" when it does.
std::string CompareSarif(std::string_view output, std::string_view expected);

// Runs the check as the input asks and answers "" when the report has every property, otherwise
// a description of the first property broken.
std::string CheckReportProperties(const uint8_t* data, size_t size);

}  // namespace zavtok

#endif  // ZAVTOK_FUZZ_REPORT_PROPERTIES_H_
