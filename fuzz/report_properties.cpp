#include "report_properties.h"

#include <algorithm>
#include <vector>

#include "checker/number_text.h"
#include "platform/memory_platform.h"

namespace zavtok {

namespace {

constexpr std::string_view kBanner = "ZAVTOK Version 0.02\xE1";
constexpr std::string_view kSizeLabel = "QUARVEL.TXT   : ";
constexpr std::string_view kUnknownLabel = "Unknown line   : ";
constexpr size_t kEcho = 52;

// The wording of one kind of entry line in the report.
struct EntryWording {
  char letter;
  std::string_view error_label;
  std::string_view order_word;  // empty: the kind's IDs are never compared
  size_t id_width;
};

constexpr EntryWording kEntryWordings[] = {
    {'V', "Vendor Entry Error : ", "VENDOR ", 4}, {'D', "Device Entry Error : ", "DEVICE ", 4},
    {'O', "OEM Entry Error    : ", "OEM ", 4},    {'S', "Subsys Entry Error : ", "SUBSYS ", 4},
    {'R', "Rev Entry Error    : ", "REV ", 2},    {'X', "X Entry Error      : ", "", 8},
};

constexpr std::string_view kCountLabels[] = {
    "Vendors       : ", "Devices       : ", "OEM IDs       : ", "Subsystem IDs : ",
    "Revision IDs  : ", "X Codes       : ", "Comment Lines : ", "Blank Lines   : ",
};

struct RunOutcome {
  int status;
  std::string output;
  std::string errors;
  int reads;
  int writes;
  int open_handles;
  int clears;
  int discards;
};

// The run's switches beyond the input's own set-up.
struct Faults {
  int fail_read = -1;
  int fail_write = -1;
  int break_after_write = -1;
};

RunOutcome RunCheck(const FuzzCase& input, BufferSizes sizes, Faults faults,
                    RunOptions options = {}, CheckPath path = CheckPath::kFast) {
  MemoryPlatform platform;
  platform.files[kDatabaseName] = std::string(input.database);
  platform.output_is_character_device = input.character_device;
  platform.handles_differ = !input.console;
  platform.fail_read = faults.fail_read;
  platform.fail_write = faults.fail_write;
  platform.write_taken = input.write_taken;
  platform.break_after_write = faults.break_after_write;
  Checker checker(platform, sizes, options, path);
  const int status = checker.Run();
  return {status,
          std::move(platform.output),
          std::move(platform.errors),
          platform.reads,
          platform.writes,
          platform.open_handles,
          platform.clears,
          platform.discards};
}

// The lines of a database as DOS text, worked out as plainly as possible and apart from the
// line reader: the text ends at the first Ctrl-Z, a line ends at CR with an LF right after it
// going with the CR, and only the first 255 bytes of a line are kept.
std::vector<std::string_view> DatabaseLines(std::string_view bytes) {
  bytes = bytes.substr(0, bytes.find('\x1A'));
  std::vector<std::string_view> lines;
  size_t start = 0;
  while (start < bytes.size()) {
    const size_t end = std::min(bytes.find('\r', start), bytes.size());
    lines.push_back(bytes.substr(start, std::min<size_t>(end - start, 255)));
    start = end + 1;
    if (start < bytes.size() && bytes[start] == '\n') ++start;
  }
  return lines;
}

// The notes on standard error after a run that read the whole database, worked out plainly from
// its bytes: a byte order mark first, then the LFs of the text not right after a CR, then the
// lines longer than the limit before their line end.
std::string ExpectedNotes(std::string_view bytes) {
  const std::string_view text = bytes.substr(0, bytes.find('\x1A'));
  std::string notes;
  if (text.substr(0, 3) == "\xEF\xBB\xBF") {
    notes += "zavtok: note: QUARVEL.TXT begins with a UTF-8 byte order mark\n";
  }
  int64_t line_feeds = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) ++line_feeds;
  }
  if (line_feeds > 0) {
    notes += "zavtok: note: " + std::to_string(line_feeds) +
             (line_feeds == 1 ? " line feed" : " line feeds") +
             " without a carriage return: this format ends lines with CR LF, so those lines ran "
             "together (unix2dos converts the file)\n";
  }
  int64_t long_lines = 0, first = 0, number = 0;
  for (size_t start = 0; start < text.size();) {
    const size_t end = std::min(text.find('\r', start), text.size());
    ++number;
    if (end - start > 255 && long_lines++ == 0) first = number;
    start = end + 1;
    if (start < text.size() && text[start] == '\n') ++start;
  }
  if (long_lines == 1) {
    notes +=
        "zavtok: note: 1 line longer than 255 bytes was cut: line " + std::to_string(first) + "\n";
  } else if (long_lines > 1) {
    notes += "zavtok: note: " + std::to_string(long_lines) +
             " lines longer than 255 bytes were cut; the first is line " + std::to_string(first) +
             "\n";
  }
  return notes;
}

// Standard error without the notes that close it, which cover only what a cut run read.
std::string_view WithoutNotes(std::string_view errors) {
  const size_t notes = errors.find("zavtok: note: ");
  return notes == std::string_view::npos ? errors : errors.substr(0, notes);
}

// The report cut into lines at CR LF; false when a CR stands anywhere but before an LF or the
// report does not end with CR LF. A lone LF belongs to the echo of a database line.
bool ReportLines(std::string_view report, std::vector<std::string_view>* lines) {
  if (report.size() < 2 || report.substr(report.size() - 2) != "\r\n") return false;
  size_t start = 0;
  while (start < report.size()) {
    const size_t cr = report.find('\r', start);
    if (cr + 1 >= report.size() || report[cr + 1] != '\n') return false;
    lines->push_back(report.substr(start, cr - start));
    start = cr + 2;
  }
  return true;
}

// The count after `label`, in plain decimal; -1 when the line is not the label and a number.
int64_t CountAfter(std::string_view line, std::string_view label, std::string_view tail = "") {
  if (line.substr(0, label.size()) != label || line.size() < label.size() + tail.size() ||
      line.substr(line.size() - tail.size()) != tail) {
    return -1;
  }
  const std::string_view digits =
      line.substr(label.size(), line.size() - label.size() - tail.size());
  if (digits.empty() || digits.size() > 18 || (digits.size() > 1 && digits[0] == '0')) return -1;
  int64_t value = 0;
  for (const char digit : digits) {
    if (digit < '0' || digit > '9') return -1;
    value = value * 10 + (digit - '0');
  }
  return value;
}

std::string Quoted(std::string_view text) {
  std::string quoted = "\"";
  for (const unsigned char byte : text) {
    if (byte >= 32 && byte < 127 && byte != '"' && byte != '\\') {
      quoted.push_back(static_cast<char>(byte));
    } else {
      const char hex[] = "0123456789ABCDEF";
      quoted += "\\x";
      quoted.push_back(hex[byte >> 4]);
      quoted.push_back(hex[byte & 15]);
    }
  }
  return quoted + "\"";
}

bool EndsWith(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// The properties of the report of a run without faults.
std::string CheckWholeReport(const FuzzCase& input, const RunOutcome& run) {
  if (run.status != kStatusDone) return "status " + std::to_string(run.status) + ", not 0";
  if (const std::string notes = ExpectedNotes(input.database); run.errors != notes) {
    return "standard error holds " + Quoted(run.errors) + ", not " + Quoted(notes);
  }
  if (run.open_handles != 0) return "the database was left open";
  if (run.clears != (input.console ? 1 : 0)) {
    return "the terminal was cleared " + std::to_string(run.clears) + " times";
  }

  std::vector<std::string_view> lines;
  if (!ReportLines(run.output, &lines)) return "a report line does not end with CR LF";
  const size_t n = lines.size();
  constexpr size_t kHeadLines = 4, kSummaryLines = 12;
  if (n < kHeadLines + kSummaryLines) return "the report has only " + std::to_string(n) + " lines";

  const std::string size_line =
      std::string(kSizeLabel) +
      std::string(KilobyteText(static_cast<int64_t>(input.database.size())).View()) + "Kb";
  if (lines[0] != kBanner || !lines[1].empty()) return "the report does not open with the banner";
  if (lines[2] != size_line || !lines[3].empty()) {
    return "size line " + Quoted(lines[2]) + ", not " + Quoted(size_line);
  }

  // The summary: its eight counts, and the total as the sum of the six entry counts.
  const std::string_view* summary = &lines[n - kSummaryLines];
  if (!summary[0].empty() || !summary[2].empty() || !summary[9].empty()) {
    return "the summary's empty lines are missing";
  }
  const int64_t total = CountAfter(summary[1], "Found and checked ", " entries");
  int64_t counts[8];
  const size_t count_lines[8] = {3, 4, 5, 6, 7, 8, 10, 11};
  for (int i = 0; i < 8; ++i) {
    counts[i] = CountAfter(summary[count_lines[i]], kCountLabels[i]);
    if (counts[i] < 0) return "summary line " + Quoted(summary[count_lines[i]]);
  }
  if (total != counts[0] + counts[1] + counts[2] + counts[3] + counts[4] + counts[5]) {
    return "the total " + Quoted(summary[1]) + " is not the sum of the six entry counts";
  }

  // Every diagnostic that echoes a database line holds at most its label and 52 bytes.
  const std::string_view* diagnostics = &lines[kHeadLines];
  const size_t diagnostic_count = n - kHeadLines - kSummaryLines;
  for (size_t i = 0; i < diagnostic_count; ++i) {
    std::string_view label = kUnknownLabel;
    for (const EntryWording& wording : kEntryWordings) {
      if (diagnostics[i].substr(0, wording.error_label.size()) == wording.error_label) {
        label = wording.error_label;
      }
    }
    if (diagnostics[i].substr(0, label.size()) == label &&
        diagnostics[i].size() > label.size() + kEcho) {
      return "diagnostic " + Quoted(diagnostics[i]) + " echoes more than 52 bytes";
    }
  }

  // The diagnostics, matched in order against the database lines that may draw them: an entry
  // line at most its layout error and one order message, a line of no known kind exactly its
  // "Unknown line" echo, a comment or blank line nothing. The counts follow from the same lines.
  const std::vector<std::string_view> database_lines = DatabaseLines(input.database);
  int64_t expected[8] = {};
  size_t next = 0;
  for (size_t index = 0; index < database_lines.size(); ++index) {
    const std::string_view line = database_lines[index];
    const std::string_view echo = line.substr(0, kEcho);
    const auto take = [&](auto&& matches) {
      if (next < diagnostic_count && matches(diagnostics[next])) ++next;
    };
    if (line.empty()) {
      ++expected[7];
      continue;
    }
    if (line[0] == ';') {
      ++expected[6];
      continue;
    }
    const EntryWording* wording = nullptr;
    for (int kind = 0; kind < 6; ++kind) {
      if (line[0] == kEntryWordings[kind].letter) {
        wording = &kEntryWordings[kind];
        ++expected[kind];
      }
    }
    if (wording == nullptr) {
      const std::string unknown = std::string(kUnknownLabel) + std::string(echo);
      if (next >= diagnostic_count || diagnostics[next] != unknown) {
        return "database line " + std::to_string(index + 1) + " " + Quoted(line) +
               " is not reported as " + Quoted(unknown);
      }
      ++next;
      continue;
    }
    const std::string error = std::string(wording->error_label) + std::string(echo);
    take([&](std::string_view d) { return d == error; });
    if (wording->order_word.empty()) continue;
    const std::string order =
        std::string(wording->order_word) +
        std::string(line.size() > 2 ? line.substr(2, wording->id_width) : std::string_view());
    take([&](std::string_view d) {
      return d.substr(0, order.size()) == order &&
             (EndsWith(d, " out of order") || EndsWith(d, " duplicated"));
    });
  }
  if (next < diagnostic_count) {
    return "diagnostic " + Quoted(diagnostics[next]) +
           " belongs to no database line: a line drew more than two, or they are out of order";
  }
  for (int i = 0; i < 8; ++i) {
    if (counts[i] != expected[i]) {
      return "summary line " + Quoted(summary[count_lines[i]]) + ", the database has " +
             std::to_string(expected[i]);
    }
  }
  return "";
}

// The properties of a run in which a read or a write fails: the faultless report cut short,
// nothing after the failure, one line on standard error and status 1.
std::string CheckCutReport(const RunOutcome& whole, const RunOutcome& cut, int fail_read,
                           int fail_write) {
  const std::string where = " (read " + std::to_string(fail_read) + " or write " +
                            std::to_string(fail_write) + " failing)";
  if (cut.status != kStatusIoFailure) {
    return "status " + std::to_string(cut.status) + ", not 1" + where;
  }
  const std::string_view message = WithoutNotes(cut.errors);
  if (message.empty() || message.find('\n') != message.size() - 1 ||
      message.substr(0, 8) != "zavtok: ") {
    return "standard error holds " + Quoted(cut.errors) + ", not one line" + where;
  }
  if (cut.output.size() > whole.output.size() ||
      whole.output.compare(0, cut.output.size(), cut.output) != 0) {
    return "the report is not a prefix of the faultless one" + where;
  }
  if (cut.open_handles != 0) return "the database was left open" + where;
  if (fail_write >= 0 && cut.writes > fail_write + 1)
    return "a write followed the failed one" + where;
  if (fail_read >= 0 && cut.reads > fail_read + 1) return "a read followed the failed one" + where;
  if (fail_write < 0) {
    // Only the input failed: the head of the report stands, and no line is left half written.
    const size_t head = kBanner.size() + 2 + 2 + kSizeLabel.size() + 5 + 2 + 2 + 2;
    if (cut.reads != fail_read + 1) return "the failing read was never made" + where;
    if (cut.output.size() < std::min(head, whole.output.size()) || !EndsWith(cut.output, "\r\n")) {
      return "the report does not stop at the end of a line" + where;
    }
  } else if (fail_read < 0 && cut.writes != fail_write + 1) {
    return "the failing write was never made" + where;
  }
  return "";
}

// The properties of a run in which the interrupt key is pressed once `pressed_after` writes are
// done: on the terminal the run ends after the next emission with ^C and status 255; with
// standard output redirected the key changes nothing.
std::string CheckInterruptedReport(const FuzzCase& input, const RunOutcome& whole,
                                   const RunOutcome& run, int pressed_after) {
  const std::string where = " (key pressed after write " + std::to_string(pressed_after) + ")";
  if (!input.console) {
    if (run.status != kStatusDone || run.output != whole.output) {
      return "the interrupt key changed a redirected run" + where;
    }
    return "";
  }
  constexpr std::string_view kShown = "^C\r\n";
  if (run.status != kStatusInterrupted) {
    return "status " + std::to_string(run.status) + ", not 255" + where;
  }
  if (!WithoutNotes(run.errors).empty()) {
    return "standard error holds " + Quoted(run.errors) + where;
  }
  if (!EndsWith(run.output, kShown)) return "the report does not end with ^C" + where;
  const size_t shown = run.output.size() - kShown.size();
  if (shown > whole.output.size() || whole.output.compare(0, shown, run.output, 0, shown) != 0) {
    return "the report before ^C is not a prefix of the faultless one" + where;
  }
  // The first break check follows the first emission.
  if (run.writes != std::max(pressed_after, 1) + 1) {
    return std::to_string(run.writes) + " writes, not the next emission and ^C" + where;
  }
  if (run.discards != 1) return "typed-ahead input was kept" + where;
  if (run.open_handles != 0) return "the database was left open" + where;
  return "";
}

}  // namespace

FuzzCase DecodeFuzzInput(const uint8_t* data, size_t size) {
  uint8_t header[kFuzzHeaderSize] = {};
  const size_t taken = std::min(size, kFuzzHeaderSize);
  std::copy_n(data, taken, header);
  FuzzCase input;
  input.sizes.read_block = 1 + header[0] % 200;
  input.sizes.output_buffer = 1 + header[1] % 200;
  input.character_device = (header[2] & 1) != 0;
  input.fail_read = (header[2] & 2) != 0;
  input.fail_write = (header[2] & 4) != 0;
  input.write_taken = (header[2] >> 3) & 7;
  input.console = (header[2] & 64) != 0;
  input.interrupt_key = (header[2] & 128) != 0;
  input.fault_point = header[3] | static_cast<unsigned>(header[4]) << 8;
  input.database = {reinterpret_cast<const char*>(data) + taken, size - taken};
  return input;
}

// The fast path against the plain one, which states each rule in the clearest code: the same run
// taken the plain way gives the same bytes everywhere, the same status and the same calls.
std::string CheckPlainPathAgrees(const FuzzCase& input, Faults faults, RunOptions options,
                                 const RunOutcome& fast) {
  const RunOutcome plain = RunCheck(input, input.sizes, faults, options, CheckPath::kPlain);
  const std::string where = std::string(options.line_numbers ? " with" : " without") +
                            " line numbers (read " + std::to_string(faults.fail_read) + ", write " +
                            std::to_string(faults.fail_write) + " failing, key after " +
                            std::to_string(faults.break_after_write) + ")";
  if (plain.output != fast.output) {
    return "the fast path's report " + Quoted(fast.output) + " differs from the plain path's " +
           Quoted(plain.output) + where;
  }
  if (plain.errors != fast.errors) {
    return "the fast path's standard error " + Quoted(fast.errors) + " differs from the plain " +
           "path's " + Quoted(plain.errors) + where;
  }
  if (plain.status != fast.status || plain.reads != fast.reads || plain.writes != fast.writes ||
      plain.open_handles != fast.open_handles || plain.clears != fast.clears ||
      plain.discards != fast.discards) {
    return "the fast path's status, reads or writes differ from the plain path's" + where;
  }
  return "";
}

std::string CheckReportProperties(const uint8_t* data, size_t size) {
  const FuzzCase input = DecodeFuzzInput(data, size);
  const RunOutcome whole = RunCheck(input, input.sizes, {});
  if (std::string broken = CheckWholeReport(input, whole); !broken.empty()) return broken;
  if (std::string broken = CheckPlainPathAgrees(input, {}, {}, whole); !broken.empty()) {
    return broken;
  }
  const RunOptions numbered = {.line_numbers = true};
  if (std::string broken =
          CheckPlainPathAgrees(input, {}, numbered, RunCheck(input, input.sizes, {}, numbered));
      !broken.empty()) {
    return broken;
  }

  // Neither the buffer sizes nor the mode show in the report's bytes.
  FuzzCase plain = input;
  plain.console = false;
  plain.character_device = false;
  if (RunCheck(plain, BufferSizes{}, {}).output != whole.output) {
    return "the report differs from the one made into a file with the normal buffer sizes";
  }

  if (input.interrupt_key) {
    const int pressed_after = static_cast<int>(input.fault_point % (whole.writes + 1));
    const Faults key = {-1, -1, pressed_after};
    const RunOutcome run = RunCheck(input, input.sizes, key);
    if (std::string broken = CheckPlainPathAgrees(input, key, {}, run); !broken.empty()) {
      return broken;
    }
    return CheckInterruptedReport(input, whole, run, pressed_after);
  }
  if (!input.fail_read && !input.fail_write) return "";
  Faults faults;
  if (input.fail_read) faults.fail_read = static_cast<int>(input.fault_point % whole.reads);
  if (input.fail_write) faults.fail_write = static_cast<int>(input.fault_point % whole.writes);
  const RunOutcome cut = RunCheck(input, input.sizes, faults);
  if (std::string broken = CheckPlainPathAgrees(input, faults, {}, cut); !broken.empty()) {
    return broken;
  }
  return CheckCutReport(whole, cut, faults.fail_read, faults.fail_write);
}

}  // namespace zavtok
