#include "report_properties.h"

#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <span>
#include <vector>

#include "checker/forms/form_table.h"
#include "json_parser.h"
#include "platform/memory_platform.h"

namespace zavtok {

namespace {

constexpr FormId kReportForm = 0;
constexpr FormId kJsonForm = FormNamed("json");
constexpr FormId kGithubForm = FormNamed("github");
constexpr FormId kSarifForm = FormNamed("sarif");
constexpr std::string_view kSizeLabel = "QUARVEL.TXT   : ";

// How a run names its database: the file of the current directory that the lookup finds, a FILE
// named as the operand, or standard input, by its own name or by a label.
struct Naming {
  std::string operand;  // none for the lookup; "-" for standard input
  std::string label;    // none for standard input's own name

  // The name the output shows.
  std::string Shown() const {
    if (!label.empty()) return label;
    if (operand == kStandardInputOperand) return kStandardInputName;
    return operand.empty() ? kDatabaseName : operand;
  }
};

// The names the tool forms' runs give the database, one picked by the input: names that hold what
// each form escapes, one that begins with slashes, and labels that run past the 1024 bytes a form
// shows of a name, cut inside a UTF-8 character and inside an escape.
Naming NamingOf(unsigned pick) {
  const std::string long_head(1017, 'n');
  const Naming namings[] = {
      {"", ""},
      {"a:b,c%d (x).txt", ""},
      {"d\x01\t\"q\"\\ \xC3\xA9\xE9\x7F~/e.txt", ""},
      {"//srv//x.txt", ""},
      {kStandardInputOperand, ""},
      {kStandardInputOperand, long_head + "nnnnn\xE2\x82\xAC:%,\x01z"},
      {kStandardInputOperand, long_head + "%,\x7F\xC3\xA9:z"},
      // Absolute names, one that opens with a run of slashes, as a SARIF log names them by file
      // URIs.
      {kStandardInputOperand, "/srv/pci/QUARVEL.TXT"},
      {kStandardInputOperand, "//evil.example/a b"},
  };
  return namings[pick % std::size(namings)];
}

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
                    RunOptions options = {}, CodePath path = CodePath::Fast,
                    const Naming& naming = NamingOf(0)) {
  MemoryPlatform platform;
  std::string operand = naming.operand;
  char* operands[] = {operand.data()};
  std::span<char* const> files;
  if (operand.empty()) {
    platform.files[kDatabaseName] = std::string(input.database);
  } else if (operand == kStandardInputOperand) {
    platform.standard_input = std::string(input.database);
    files = operands;
    if (!naming.label.empty()) options.label = naming.label.c_str();
  } else {
    platform.files[operand] = std::string(input.database);
    files = operands;
  }
  platform.output_is_character_device = input.character_device;
  platform.handles_differ = !input.console;
  platform.fail_read = faults.fail_read;
  platform.fail_write = faults.fail_write;
  platform.write_taken = input.write_taken;
  platform.break_after_write = faults.break_after_write;
  const int status = CheckDatabases(platform, options, files, {sizes, path});
  return {status,
          std::move(platform.output),
          std::move(platform.errors),
          platform.reads,
          platform.writes,
          platform.open_handles,
          platform.clears,
          platform.discards};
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

// The first line at which `report` and `expected` part, with both forms of it.
std::string FirstDifferentLine(std::string_view report, std::string_view expected) {
  size_t start = 0;
  int line = 1;
  while (start <= report.size() && start <= expected.size()) {
    const size_t end = std::min(report.find('\n', start), report.size());
    const size_t expected_end = std::min(expected.find('\n', start), expected.size());
    const std::string_view got = report.substr(start, end + 1 - start);
    const std::string_view wanted = expected.substr(start, expected_end + 1 - start);
    if (got != wanted) {
      return "line " + std::to_string(line) + " is " + Quoted(got) + ", the reference has " +
             Quoted(wanted);
    }
    start = end + 1;
    ++line;
  }
  return "they agree";
}

// Standard error without the notes that close it, which cover only what a cut run read.
std::string_view WithoutNotes(std::string_view errors) {
  const size_t notes = errors.find("zavtok: note: ");
  return notes == std::string_view::npos ? errors : errors.substr(0, notes);
}

// The options as a command line would give them.
std::string Described(const RunOptions& options) {
  std::string described = "--format=" + std::string(kFormNames[options.form].name);
  if (options.line_numbers) described += " -n";
  if (options.strict) described += " --strict";
  return described;
}

std::string Described(const RunOptions& options, const Naming& naming) {
  std::string described = Described(options);
  if (!naming.label.empty()) described += " --label=" + Quoted(naming.label.substr(0, 20)) + "...";
  if (!naming.operand.empty()) described += " " + Quoted(naming.operand);
  return described;
}

// The fast path against the plain one, which states each rule in the clearest code: the same run
// taken the plain way gives the same bytes everywhere, the same status and the same calls.
std::string CheckPlainPathAgrees(const FuzzCase& input, Faults faults, RunOptions options,
                                 const RunOutcome& fast, const Naming& naming = NamingOf(0)) {
  const RunOutcome plain = RunCheck(input, input.sizes, faults, options, CodePath::Plain, naming);
  const std::string where = " with " + Described(options, naming) + " (read " +
                            std::to_string(faults.fail_read) + ", write " +
                            std::to_string(faults.fail_write) + " failing, key after " +
                            std::to_string(faults.break_after_write) + ")";
  if (plain.output != fast.output) {
    return "the fast path's report differs from the plain path's: " +
           FirstDifferentLine(fast.output, plain.output) + where;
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

// The properties of a run without faults, beyond its report.
std::string CheckFaultlessRun(const FuzzCase& input, const RunOutcome& run) {
  if (run.status != kStatusDone) return "status " + std::to_string(run.status) + ", not 0";
  if (run.open_handles != 0) return "the database was left open";
  if (run.clears != (input.console ? 1 : 0)) {
    return "the terminal was cleared " + std::to_string(run.clears) + " times";
  }
  return "";
}

// The properties of a run in which a read or a write fails: the faultless report cut short,
// nothing after the failure, one line on standard error for each failure (the output's after the
// database's, where the write failed after the read) and status 1.
std::string CheckCutReport(const RunOutcome& whole, const RunOutcome& cut, int fail_read,
                           int fail_write) {
  const std::string where = " (read " + std::to_string(fail_read) + " or write " +
                            std::to_string(fail_write) + " failing)";
  if (cut.status != kStatusIoFailure) {
    return "status " + std::to_string(cut.status) + ", not 1" + where;
  }
  std::string_view message = WithoutNotes(cut.errors);
  // A write that failed after a failed read is named on a line of its own, after the read's.
  constexpr std::string_view kOutputFailed = "zavtok: standard output: ";
  if (const size_t first_end = message.find('\n');
      fail_read >= 0 && fail_write >= 0 && first_end + 1 < message.size()) {
    if (cut.writes != fail_write + 1 ||
        message.substr(first_end + 1, kOutputFailed.size()) != kOutputFailed) {
      return "standard error holds " + Quoted(cut.errors) +
             ", not the database's line and the output's" + where;
    }
    message = message.substr(0, first_end + 1);
  }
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
    // A redirected run ends as at a request to terminate: 255, no message, no note, and what
    // the buffer held still written.
    if (run.status != kStatusInterrupted) {
      return "status " + std::to_string(run.status) + ", not 255, redirected" + where;
    }
    if (!run.errors.empty()) return "standard error holds " + Quoted(run.errors) + where;
    if (run.output.size() > whole.output.size() ||
        whole.output.compare(0, run.output.size(), run.output) != 0) {
      return "the redirected report is not a prefix of the faultless one" + where;
    }
    if (run.open_handles != 0) return "the database was left open" + where;
    return "";
  }
  constexpr std::string_view kShown = "^C\r\n";
  if (run.status != kStatusInterrupted) {
    return "status " + std::to_string(run.status) + ", not 255" + where;
  }
  if (!run.errors.empty()) {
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

// The sarif log without what may differ: the rules' list, which the results are checked against
// first, and each result's ruleIndex, checked with it.
json::Value WithoutRules(json::Value log) {
  const auto named = [](std::string_view name) {
    return [name](const json::Value& member) { return member.name == name; };
  };
  for (json::Value& runs : log.items) {
    if (runs.name != "runs") continue;
    for (json::Value& run : runs.items) {
      for (json::Value& part : run.items) {
        if (part.name == "tool") {
          for (json::Value& driver : part.items) {
            if (driver.name == "driver") std::erase_if(driver.items, named("rules"));
          }
        }
        if (part.name == "results") {
          for (json::Value& result : part.items) std::erase_if(result.items, named("ruleIndex"));
        }
      }
    }
  }
  return log;
}

// Where each result of the log fails to name a rule of the log: its ruleId one of the rules' ids,
// its ruleIndex that rule's place, its level the rule's default level; "" when all do.
std::string CheckSarifRules(const json::Value& log) {
  const json::Value* runs = log.Member("runs");
  if (runs == nullptr || runs->items.size() != 1) return "the sarif log has not one run";
  const json::Value& run = runs->items[0];
  const json::Value* tool = run.Member("tool");
  const json::Value* driver = tool == nullptr ? nullptr : tool->Member("driver");
  const json::Value* rules = driver == nullptr ? nullptr : driver->Member("rules");
  const json::Value* results = run.Member("results");
  if (rules == nullptr || results == nullptr) return "the sarif log has no rules or no results";
  for (size_t i = 0; i < results->items.size(); ++i) {
    const json::Value& result = results->items[i];
    const std::string where = "the sarif result " + std::to_string(i) + " " + json::Written(result);
    const json::Value* id = result.Member("ruleId");
    const json::Value* index = result.Member("ruleIndex");
    const json::Value* level = result.Member("level");
    if (id == nullptr || index == nullptr || level == nullptr) return where + " has no rule";
    size_t place = 0;
    while (place < rules->items.size()) {
      const json::Value* rule_id = rules->items[place].Member("id");
      if (rule_id != nullptr && rule_id->text == id->text) break;
      ++place;
    }
    if (place == rules->items.size()) return where + " names no rule of the log";
    if (index->text != std::to_string(place)) return where + " gives its rule's place wrong";
    const json::Value* configuration = rules->items[place].Member("defaultConfiguration");
    const json::Value* default_level =
        configuration == nullptr ? nullptr : configuration->Member("level");
    if (default_level == nullptr || default_level->text != level->text) {
      return where + " has not its rule's level";
    }
  }
  return "";
}

// Every form of the table and --strict's status, each the reference's (for a form the reference
// knows) on both paths: the report with -n and --strict, and each other form alone and again with
// -n, which changes nothing there, and --strict. Those name the database as the input picks. The
// json form's lines are first proved to parse and the github form's commands to keep GitHub's
// rules, whatever the reference says; the sarif log is compared after parsing, the others byte for
// byte.
std::string CheckEveryForm(const FuzzCase& input) {
  std::vector<RunOptions> runs = {{.line_numbers = true, .form = kReportForm, .strict = true}};
  for (FormId form = kReportForm + 1; form < kFormCount; ++form) {
    runs.push_back({.form = form});
    runs.push_back({.line_numbers = true, .form = form, .strict = true});
  }
  for (const RunOptions& options : runs) {
    const Naming naming = options.form == kReportForm ? NamingOf(0) : NamingOf(input.fault_point);
    const RunOutcome run = RunCheck(input, input.sizes, {}, options, CodePath::Fast, naming);
    const std::string with = "with " + Described(options, naming) + ", ";
    if (options.form == kJsonForm) {
      if (std::string broken = CheckJsonLines(run.output); !broken.empty()) return with + broken;
    }
    if (options.form == kGithubForm) {
      if (std::string broken = CheckGithubLines(run.output); !broken.empty()) return with + broken;
    }
    reference::Form form;
    if (!reference::FormNamed(kFormNames[options.form].name, &form)) {
      // A form the reference does not know is held to the plain path alone.
      if (std::string broken = CheckPlainPathAgrees(input, {}, options, run, naming);
          !broken.empty()) {
        return broken;
      }
      continue;
    }
    const reference::Result expected = reference::Check(
        input.database, naming.Shown(),
        {.line_numbers = options.line_numbers, .form = form, .strict = options.strict});
    // The sarif log is compared after parsing, then standard error and the status as in every
    // form.
    reference::Result compared = expected;
    if (options.form == kSarifForm) {
      if (std::string broken = CompareSarif(run.output, expected.report); !broken.empty()) {
        return with + broken;
      }
      compared.report = run.output;
    }
    if (std::string broken = DifferenceFromReference(compared, run.output, run.errors, run.status);
        !broken.empty()) {
      return with + broken;
    }
    if (std::string broken = CheckPlainPathAgrees(input, {}, options, run, naming);
        !broken.empty()) {
      return broken;
    }
  }
  return "";
}

// A JSON string of ASCII text, as the forms write a failure's reason.
std::string JsonAscii(std::string_view text) {
  std::string json = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') json += '\\';
    json += c;
  }
  return json + "\"";
}

// The reason standard error gives for the failure of the database named QUARVEL.TXT, from the one
// line of its message; "" when the line is not that message.
std::string FailureReason(std::string_view errors) {
  constexpr std::string_view kHead = "zavtok: QUARVEL.TXT: ";
  if (errors.substr(0, kHead.size()) != kHead || errors.find('\n') != errors.size() - 1) return "";
  return std::string(errors.substr(kHead.size(), errors.size() - 1 - kHead.size()));
}

// A read that fails in the json form: the output still works, so every line it holds is whole and
// parses, the failure of the input stands before the last, and the last is the summary of a run
// that did not reach the end.
std::string CheckJsonAfterReadFailure(const FuzzCase& input, Faults faults) {
  const RunOptions options = {.form = kJsonForm};
  const RunOutcome run = RunCheck(input, input.sizes, faults, options);
  const std::string where = " (read " + std::to_string(faults.fail_read) + " failing)";
  if (run.status != kStatusIoFailure) {
    return "with --format=json, status " + std::to_string(run.status) + ", not 1" + where;
  }
  if (std::string broken = CheckJsonLines(run.output); !broken.empty()) {
    return "with --format=json, " + broken + where;
  }
  const std::string reason = FailureReason(run.errors);
  if (reason.empty()) {
    return "with --format=json, standard error holds " + Quoted(run.errors) + ", not one message" +
           where;
  }
  const std::string failure =
      "{\"file\":\"QUARVEL.TXT\",\"side\":\"input\",\"failure\":" + JsonAscii(reason) + "}\n";
  const size_t last = run.output.rfind('\n', run.output.size() >= 2 ? run.output.size() - 2 : 0);
  const std::string_view summary =
      std::string_view(run.output).substr(last == std::string::npos ? 0 : last + 1);
  const std::string_view before =
      std::string_view(run.output).substr(0, run.output.size() - summary.size());
  if (!EndsWith(before, failure)) {
    return "with --format=json, the line before the summary is not " + Quoted(failure) + where;
  }
  constexpr std::string_view kHead = "{\"file\":\"QUARVEL.TXT\",\"size\":";
  constexpr std::string_view kTail = ",\"complete\":false}\n";
  if (summary.substr(0, kHead.size()) != kHead || !EndsWith(summary, kTail)) {
    return "with --format=json, the last line " + Quoted(summary) +
           " is not the summary of a cut " + "run" + where;
  }
  if (run.open_handles != 0) return "with --format=json, the database was left open" + where;
  return CheckPlainPathAgrees(input, faults, options, run);
}

// A read that fails in the sarif form: the output still works, so the log is whole, names its
// results' rules, has the faultless run's artifacts, and tells that the run failed with a
// notification of the message at the database.
std::string CheckSarifAfterReadFailure(const FuzzCase& input, Faults faults) {
  const RunOptions options = {.form = kSarifForm};
  const RunOutcome run = RunCheck(input, input.sizes, faults, options);
  const std::string where =
      "with --format=sarif (read " + std::to_string(faults.fail_read) + " failing), ";
  if (run.status != kStatusIoFailure) return where + "status " + std::to_string(run.status);
  const std::string reason = FailureReason(run.errors);
  if (reason.empty()) return where + "standard error holds " + Quoted(run.errors);
  json::Value log;
  if (std::string fault = json::Parse(run.output, &log); !fault.empty()) {
    return where + "the log does not parse: " + fault;
  }
  if (std::string fault = CheckSarifRules(log); !fault.empty()) return where + fault;
  json::Value faultless;
  const reference::Result expected =
      reference::Check(input.database, kDatabaseName, {.form = reference::Form::Sarif});
  if (std::string fault = json::Parse(expected.report, &faultless); !fault.empty()) {
    return where + "the reference's log does not parse: " + fault;
  }
  json::Value invocations;
  const std::string wanted_invocations =
      "[{\"executionSuccessful\":false,\"toolExecutionNotifications\":[{\"level\":\"error\","
      "\"message\":{\"text\":" +
      JsonAscii("QUARVEL.TXT: " + reason) +
      "},\"locations\":[{\"physicalLocation\":{\"artifactLocation\":{\"uri\":\"QUARVEL.TXT\","
      "\"index\":0}}}]}]}]";
  json::Parse(wanted_invocations, &invocations);
  const json::Value& got_run = log.Member("runs")->items[0];
  const json::Value* got_invocations = got_run.Member("invocations");
  const json::Value* got_artifacts = got_run.Member("artifacts");
  if (got_invocations == nullptr || got_artifacts == nullptr) {
    return where + "the log has no invocations or no artifacts";
  }
  if (std::string fault = json::Difference(*got_invocations, invocations); !fault.empty()) {
    return where + "the invocations differ: " + fault;
  }
  if (std::string fault =
          json::Difference(*got_artifacts, *faultless.Member("runs")->items[0].Member("artifacts"));
      !fault.empty()) {
    return where + "the artifacts differ: " + fault;
  }
  if (run.open_handles != 0) return where + "the database was left open";
  return CheckPlainPathAgrees(input, faults, options, run);
}

}  // namespace

// Where the github form's commands break GitHub's own rules: each line one command, ::error,
// ::warning or ::notice with its file (none for a name too long to be whole in it), line, column
// and title, no CR or LF in it, no ":" or ","
// in the file's value, and every "%" the start of an escape GitHub reads (in the value %25, %3A
// or %2C, in the message %25); "" when they keep them.
std::string CheckGithubLines(std::string_view output) {
  if (!output.empty() && output.back() != '\n') return "the github form's output has no last LF";
  const auto digits = [](std::string_view text, size_t* at) {
    const size_t start = *at;
    while (*at < text.size() && text[*at] >= '0' && text[*at] <= '9') ++*at;
    return *at > start;
  };
  const auto escapes_only = [](std::string_view text,
                               std::initializer_list<std::string_view> escapes) {
    for (size_t at = text.find('%'); at != std::string_view::npos; at = text.find('%', at + 1)) {
      if (std::find(escapes.begin(), escapes.end(), text.substr(at, 3)) == escapes.end()) {
        return false;
      }
    }
    return true;
  };
  size_t start = 0;
  int number = 1;
  while (start < output.size()) {
    const size_t end = output.find('\n', start);
    const std::string_view line = output.substr(start, end - start);
    const std::string fault =
        "the github form's line " + std::to_string(number) + " " + Quoted(line) + " ";
    size_t at = 0;
    for (const std::string_view level : {"::error ", "::warning ", "::notice "}) {
      if (line.substr(0, level.size()) == level) at = level.size();
    }
    if (at == 0) return fault + "is no command";
    if (line.substr(at, 5) == "line=") {
      at += 5;
    } else if (line.substr(at, 5) == "file=") {
      at += 5;
      const size_t value_end = line.find(",line=", at);
      if (value_end == std::string_view::npos) return fault + "has no line";
      const std::string_view value = line.substr(at, value_end - at);
      if (value.find_first_of(":,\r") != std::string_view::npos ||
          !escapes_only(value, {"%25", "%3A", "%2C"})) {
        return fault + "has a file value GitHub does not read back";
      }
      at = value_end + 6;
    } else {
      return fault + "is no command";
    }
    if (!digits(line, &at) || line.substr(at, 5) != ",col=") return fault + "has no column";
    at += 5;
    if (!digits(line, &at) || line.substr(at, 15) != ",title=zavtok::")
      return fault + "has no title";
    const std::string_view message = line.substr(at + 15);
    if (message.find('\r') != std::string_view::npos || !escapes_only(message, {"%25"})) {
      return fault + "has a message GitHub does not read back";
    }
    start = end + 1;
    ++number;
  }
  return "";
}

// The sarif form's log against the reference's, after parsing: one document of printable ASCII
// lines, every result naming a rule of the log, and all but the rules' list the same.
std::string CompareSarif(std::string_view output, std::string_view expected) {
  if (output.empty() || output.back() != '}') return "the sarif log does not end at its brace";
  for (const char c : output) {
    if ((c < 32 || c > 126) && c != '\n')
      return "the sarif log holds a byte outside printable ASCII";
  }
  json::Value got;
  json::Value wanted;
  if (std::string fault = json::Parse(output, &got); !fault.empty()) {
    return "the sarif log does not parse: " + fault;
  }
  if (std::string fault = json::Parse(expected, &wanted); !fault.empty()) {
    return "the reference's sarif log does not parse: " + fault;
  }
  if (std::string fault = CheckSarifRules(got); !fault.empty()) return fault;
  if (std::string fault = json::Difference(WithoutRules(got), WithoutRules(wanted));
      !fault.empty()) {
    return "the sarif log differs from the reference's: " + fault;
  }
  return "";
}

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

std::string CheckJsonLines(std::string_view output) {
  if (!output.empty() && output.back() != '\n') {
    return "the json form's output does not end with a line end";
  }
  size_t start = 0;
  int line = 1;
  while (start < output.size()) {
    const size_t end = output.find('\n', start);
    const std::string_view text = output.substr(start, end - start);
    json::Type type = json::Type::Null;
    std::string fault = json::Parse(text, &type);
    if (fault.empty() && type != json::Type::Object) fault = "not an object";
    for (const char c : text) {
      if (fault.empty() && (c < 32 || c > 126)) fault = "a byte outside printable ASCII";
    }
    if (!fault.empty()) {
      return "the json form's line " + std::to_string(line) + " " + Quoted(text) + " does not " +
             "parse: " + fault;
    }
    start = end + 1;
    ++line;
  }
  return "";
}

std::string DifferenceFromReference(const reference::Result& expected, std::string_view report,
                                    std::string_view errors, int status) {
  if (report != expected.report) {
    return "the report differs from the reference's: " +
           FirstDifferentLine(report, expected.report);
  }
  if (errors != expected.notes) {
    return "standard error differs from the reference's notes: " +
           FirstDifferentLine(errors, expected.notes);
  }
  if (status != expected.status) {
    return "status " + std::to_string(status) + ", the reference's is " +
           std::to_string(expected.status);
  }
  return "";
}

std::string CheckReportProperties(const uint8_t* data, size_t size) {
  const FuzzCase input = DecodeFuzzInput(data, size);
  const reference::Result expected = reference::Check(input.database);

  // The report is the reference's byte for byte, at the sizes the input picks and, made into a
  // file, at the normal sizes: neither the buffer sizes nor the mode show in its bytes.
  const RunOutcome whole = RunCheck(input, input.sizes, {});
  if (std::string broken = CheckFaultlessRun(input, whole); !broken.empty()) return broken;
  if (std::string broken =
          DifferenceFromReference(expected, whole.output, whole.errors, whole.status);
      !broken.empty()) {
    return broken;
  }
  if (std::string broken = CheckPlainPathAgrees(input, {}, {}, whole); !broken.empty()) {
    return broken;
  }
  // With line numbers: the prefix before each diagnostic, on both paths.
  const RunOptions numbered = {.line_numbers = true};
  const RunOutcome numbered_run = RunCheck(input, input.sizes, {}, numbered);
  if (std::string broken = DifferenceFromReference(
          reference::Check(input.database, kDatabaseName, {.line_numbers = true}),
          numbered_run.output, numbered_run.errors, numbered_run.status);
      !broken.empty()) {
    return "with line numbers, " + broken;
  }
  if (std::string broken = CheckPlainPathAgrees(input, {}, numbered, numbered_run);
      !broken.empty()) {
    return broken;
  }
  FuzzCase plain = input;
  plain.console = false;
  plain.character_device = false;
  const RunOutcome normal = RunCheck(plain, BufferSizes{}, {});
  if (std::string broken =
          DifferenceFromReference(expected, normal.output, normal.errors, normal.status);
      !broken.empty()) {
    return "at the normal buffer sizes, " + broken;
  }
  if (std::string broken = CheckEveryForm(input); !broken.empty()) return broken;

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
  if (std::string broken = CheckCutReport(whole, cut, faults.fail_read, faults.fail_write);
      !broken.empty()) {
    return broken;
  }
  if (input.fail_read && !input.fail_write) {
    if (std::string broken = CheckJsonAfterReadFailure(input, faults); !broken.empty()) {
      return broken;
    }
    return CheckSarifAfterReadFailure(input, faults);
  }
  return "";
}

}  // namespace zavtok
