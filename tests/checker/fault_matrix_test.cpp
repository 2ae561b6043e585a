// The whole run with a read or a write failing at every point in turn: the report is the
// faultless one cut where the failure struck, nothing follows it, one line on standard error
// names the failure, and the status is 1.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "checker/checker.h"
#include "checker/number_text.h"
#include "checker/report_fixture.h"

namespace zavtok {
namespace {

// One database line with its line end, and the diagnostics it draws.
struct DatabaseLine {
  std::string bytes;
  std::vector<std::string> diagnostics;
};

// A database of four 128-byte blocks whose lines draw none, one or two diagnostics each, with
// a lone CR and a line longer than the limit among them.
const std::vector<DatabaseLine> kLines = {
    {"; a database of a few blocks\r\n", {}},
    {"V\t0002\tfirst vendor\r\n", {}},
    {"Q unknown\r\n", {"Unknown line   : Q unknown"}},
    {"V\t0001 blank for the TAB\r\n",
     {"Vendor Entry Error : V\t0001 blank for the TAB", "VENDOR 0001 out of order"}},
    {"\r\n", {}},
    {"D\t0001\tdevice\r\n", {}},
    {"D\t0001\tdevice after a lone CR\r", {"DEVICE 0001, (Vendor 0001) duplicated"}},
    {std::string(300, 'x') + "\r\n", {"Unknown line   : " + std::string(52, 'x')}},
    {"X\t0000000G\tbad code\r\n", {"X Entry Error      : X\t0000000G\tbad code"}},
    {"R\t01\trev\r\n", {}},
    {"R\t01\trev again\r\n", {"REV 01 (SUBSYS ---- OEM ---- Device 0001, Vendor 0001) duplicated"}},
    {"Q last\r\n", {"Unknown line   : Q last"}},
};

std::string Database() {
  std::string bytes;
  for (const DatabaseLine& line : kLines) bytes += line.bytes;
  return bytes;
}

std::string Head() {
  return kExpectedBanner + "QUARVEL.TXT   : " +
         std::string(KilobyteText(static_cast<int64_t>(Database().size())).View()) + "Kb\r\n\r\n";
}

// Where each emission of `report` ends, for an output buffer of `buffer` bytes that is also
// emitted at every line end when `each_line` is set.
std::vector<size_t> EmissionEnds(const std::string& report, size_t buffer, bool each_line) {
  std::vector<size_t> ends;
  size_t fill = 0;
  for (size_t i = 0; i < report.size(); ++i) {
    ++fill;
    const bool line_end = each_line && i > 0 && report[i - 1] == '\r' && report[i] == '\n';
    if (fill == buffer || line_end) {
      ends.push_back(i + 1);
      fill = 0;
    }
  }
  if (fill > 0) ends.push_back(report.size());
  return ends;
}

// The notes that the database's lone CR and its line longer than the limit draw once the reader
// has come to them.
const std::string kLoneCrNote =
    "zavtok: note: 1 line ends with a CR alone, not CR LF (a file converted to DOS line ends twice "
    "has CR CR LF): line 7\n";
const std::string kLongLineNote = "zavtok: note: 1 line longer than 255 bytes was cut: line 8\n";

// What standard error holds after `message`: nothing, the lone CR's note, or it and the long
// line's, depending on how far the run read.
testing::AssertionResult MessageThenAtMostTheNote(const std::string& errors,
                                                  const std::string& message) {
  if (errors == message || errors == message + kLoneCrNote ||
      errors == message + kLoneCrNote + kLongLineNote) {
    return testing::AssertionSuccess();
  }
  return testing::AssertionFailure() << "standard error holds \"" << errors << "\"";
}

// Where the report goes: a file takes whole buffers, a character device and the terminal the run
// owns take each line at its end.
enum class Output { File, Device, Terminal };

// Each test runs on the fast path and on the plain one.
class FaultMatrixTest : public ReportTest, public ::testing::WithParamInterface<CodePath> {
 protected:
  void SetUp() override { path_ = GetParam(); }

  void SetUpRun(Output output) {
    platform_ = MemoryPlatform();
    Database(zavtok::Database());
    platform_.output_is_character_device = output == Output::Device;
    platform_.handles_differ = output != Output::Terminal;
  }

  // The faultless report and the number of reads and writes it took.
  void RunFaultless(BufferSizes sizes, Output output) {
    SetUpRun(output);
    ASSERT_EQ(Run(sizes), kStatusDone);
    whole_ = platform_.output;
    reads_ = platform_.reads;
    writes_ = platform_.writes;
  }

  // Runs again with the switches that `set` turns on, and checks what every failure shares.
  void RunFaulty(BufferSizes sizes, Output output, const std::string& message, auto set) {
    SetUpRun(output);
    set(platform_);
    EXPECT_EQ(Run(sizes), kStatusIoFailure);
    EXPECT_TRUE(MessageThenAtMostTheNote(platform_.errors, message));
    EXPECT_EQ(platform_.open_handles, 0);
  }

  std::string whole_;
  int reads_ = 0;
  int writes_ = 0;
};

// A line's diagnostics are written only when every byte its reading looks at came in before the
// failed read: its LF, or for a lone CR the byte after it.
TEST_P(FaultMatrixTest, ReadFailingAtEachBlockKeepsTheLinesBeforeIt) {
  const std::string bytes = zavtok::Database();
  // The 256th byte of the long line, whose reading makes it a cut line.
  const size_t long_line_cut = bytes.find(std::string(300, 'x')) + 255;
  for (size_t block : {1, 5, 64, 128, 129}) {
    RunFaultless({block, kOutputBufferSize}, Output::File);
    for (int failing = 0; failing < reads_; ++failing) {
      std::string expected = Head();
      size_t end = 0;
      for (const DatabaseLine& line : kLines) {
        end += line.bytes.size();
        const size_t last_looked_at = line.bytes.back() == '\n' ? end - 1 : end;
        if (last_looked_at / block >= static_cast<size_t>(failing)) break;
        for (const std::string& diagnostic : line.diagnostics) expected += diagnostic + "\r\n";
      }
      RunFaulty({block, kOutputBufferSize}, Output::File, "zavtok: QUARVEL.TXT: EIO\n",
                [&](MemoryPlatform& p) { p.fail_read = failing; });
      EXPECT_EQ(platform_.output, expected) << "block " << block << ", read " << failing;
      EXPECT_EQ(platform_.errors.find(kLongLineNote) != std::string::npos,
                long_line_cut / block < static_cast<size_t>(failing))
          << "block " << block << ", read " << failing;
      EXPECT_EQ(platform_.reads, failing + 1) << "nothing is read after the failure";
    }
  }
}

struct OutputCase {
  Output output;
  size_t buffer;
};

const OutputCase kOutputCases[] = {
    {Output::File, 16},     {Output::File, 128},    {Output::Device, 16},
    {Output::Device, 4096}, {Output::Terminal, 16}, {Output::Terminal, 4096},
};

// Whichever emission fails, the report stops inside it, after the bytes it took; a full buffer
// within a long line is an emission too. A terminal that went away fails like any other output.
TEST_P(FaultMatrixTest, WriteFailingAtEachEmissionCutsTheReportThere) {
  for (const OutputCase c : kOutputCases) {
    RunFaultless({kReadBlockSize, c.buffer}, c.output);
    const std::vector<size_t> ends = EmissionEnds(whole_, c.buffer, c.output != Output::File);
    ASSERT_EQ(writes_, static_cast<int>(ends.size())) << "buffer " << c.buffer;
    for (size_t failing = 0; failing < ends.size(); ++failing) {
      for (size_t taken : {0, 1, 7}) {
        const size_t start = failing == 0 ? 0 : ends[failing - 1];
        RunFaulty({kReadBlockSize, c.buffer}, c.output, "zavtok: standard output: ENOSPC\n",
                  [&](MemoryPlatform& p) {
                    p.fail_write = static_cast<int>(failing);
                    p.write_taken = taken;
                  });
        EXPECT_EQ(platform_.output, whole_.substr(0, std::min(start + taken, ends[failing])))
            << "output " << static_cast<int>(c.output) << ", buffer " << c.buffer << ", write "
            << failing << ", taken " << taken;
        EXPECT_EQ(platform_.writes, static_cast<int>(failing) + 1) << "nothing follows it";
      }
    }
  }
}

// Whichever fails first is the one named; the report is cut at the earlier failure.
TEST_P(FaultMatrixTest, FirstOfAReadAndAWriteFailureIsTheOneNamed) {
  RunFaultless({16, 16}, Output::Device);
  RunFaulty({16, 16}, Output::Device, "zavtok: standard output: ENOSPC\n", [](MemoryPlatform& p) {
    p.fail_write = 1;
    p.fail_read = 20;
  });
  EXPECT_EQ(platform_.reads, 0) << "the first write failure came before the first read";
  RunFaulty({16, 16}, Output::Device, "zavtok: QUARVEL.TXT: EIO\n", [&](MemoryPlatform& p) {
    p.fail_read = 3;
    p.fail_write = writes_ - 1;
  });
  EXPECT_EQ(whole_.compare(0, platform_.output.size(), platform_.output), 0);
}

// The interrupt key pressed on the terminal after any write in turn: the next emission is shown
// whole, then ^C and a line end, the database is closed, and the run ends with status 255.
TEST_P(FaultMatrixTest, InterruptKeyAtEachEmissionEndsTheRunOnTheTerminal) {
  for (size_t buffer : {16, 4096}) {
    RunFaultless({kReadBlockSize, buffer}, Output::Terminal);
    const std::vector<size_t> ends = EmissionEnds(whole_, buffer, true);
    for (int pressed = 0; pressed <= writes_; ++pressed) {
      SetUpRun(Output::Terminal);
      platform_.break_after_write = pressed;
      EXPECT_EQ(Run({kReadBlockSize, buffer}), kStatusInterrupted);
      const size_t shown = ends[std::max(pressed, 1) - 1];
      EXPECT_EQ(platform_.output, whole_.substr(0, shown) + "^C\r\n")
          << "buffer " << buffer << ", pressed after write " << pressed;
      EXPECT_EQ(platform_.writes, std::max(pressed, 1) + 1) << "nothing follows ^C";
      EXPECT_TRUE(MessageThenAtMostTheNote(platform_.errors, ""));
      EXPECT_EQ(platform_.open_handles, 0);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, FaultMatrixTest, ::testing::Values(CodePath::Fast, CodePath::Plain),
                         [](const ::testing::TestParamInfo<CodePath>& info) {
                           return info.param == CodePath::Fast ? "Fast" : "Plain";
                         });

}  // namespace
}  // namespace zavtok
