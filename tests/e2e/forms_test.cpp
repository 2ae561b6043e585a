// The built program's forms for tools, read by the tools they are made for, none of them written
// here: python3's JSON parser on the json form, the regular expression of GitHub's gcc problem
// matcher and vim's quickfix list on the gcc form, a JSON Schema validator with the SARIF 2.1.0
// schema and the SARIF Multitool on the sarif form. A tool that is missing skips its test and
// says so.
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "e2e/process.h"
#include "report_text.h"

namespace zavtok {
namespace {

// Runs zavtok in `directory` with `arguments`, its output in the file `output` there.
Outcome RunZavtok(const std::string& directory, std::vector<std::string> arguments,
                  const std::string& output, Handle input = Path("/dev/null")) {
  Launch run;
  run.directory = directory;
  run.arguments = std::move(arguments);
  run.input = std::move(input);
  run.output = Path(directory + "/" + output);
  return RunProgram(ZAVTOK_BINARY, run);
}

// Runs `program` in `directory`; its output comes back through a pipe.
Outcome RunTool(const std::string& program, const std::string& directory,
                std::vector<std::string> arguments) {
  Launch run;
  run.directory = directory;
  run.arguments = std::move(arguments);
  return RunProgram(program, run);
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t start = 0; start < text.size();) {
    const size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end - start));
    start = end == std::string::npos ? text.size() : end + 1;
  }
  return lines;
}

// The place of a gcc line read from the left, as its name holds no colon: name, line, column.
struct Place {
  std::string name;
  std::string line;
  std::string column;
};

Place PlaceOf(const std::string& gcc_line) {
  const size_t line = gcc_line.find(':');
  const size_t column = gcc_line.find(':', line + 1);
  const size_t end = gcc_line.find(':', column + 1);
  return {gcc_line.substr(0, line), gcc_line.substr(line + 1, column - line - 1),
          gcc_line.substr(column + 1, end - column - 1)};
}

// Lines whose echo holds what looks like a place to a tool: quotes, names and numbers with
// colons, a compiler's own words.
const std::string kTrickyDatabase =
    DosLines({"V\t0001\tv", "Q \"Controller\" 2: x", "Q ctrl.c:12: warning", "Q a:1:2:b",
              "Q In file included from b.c:1:2:", "  from c.c:3:4:", "V\t0001\t\"x\" 9: y",
              "D\t0001\td", "D\t0001\td \"q\":7:"});

// Reads the json form as bytes, so that no line end but LF splits it: every byte printable ASCII
// or LF, each line one object, the last the summary of a run that reached its end, whose checked
// total is the sum of its entries, and every diagnostic and note with a column from 1. Prints how
// many lines there are.
constexpr char kReadJsonLines[] =
    "import json, sys\n"
    "data = sys.stdin.buffer.read()\n"
    "assert data.endswith(b'\\n'), 'the output does not end with LF'\n"
    "assert all(32 <= b < 127 or b == 10 for b in data), 'a byte not printable ASCII'\n"
    "objects = [json.loads(line.decode('ascii')) for line in data[:-1].split(b'\\n')]\n"
    "assert all(isinstance(o, dict) for o in objects), 'a line that is no object'\n"
    "summary = objects[-1]\n"
    "assert summary['complete'] is True, 'the last line is no summary of a whole run'\n"
    "assert summary['checked'] == sum(summary['entries'].values()), 'checked is no total'\n"
    "assert all(o['column'] >= 1 for o in objects[:-1]), 'a finding without its column'\n"
    "print(len(objects))\n";

TEST(FormsTest, EveryJsonLineOfTheSampleParsesInPython) {
  ScratchDirectory scratch;
  Launch run;
  run.directory = ZAVTOK_SAMPLE_DIR;
  run.arguments = {"--format=json"};
  run.output = Path(scratch / "sample.json");
  const Outcome zavtok = RunProgram(ZAVTOK_BINARY, run);
  ASSERT_EQ(zavtok.status, 0) << zavtok.errors;
  EXPECT_EQ(zavtok.errors, "");

  const std::string python = FindProgram("python3");
  if (python.empty()) GTEST_SKIP() << "python3 is not installed";
  Launch parse;
  parse.directory = scratch.path();
  parse.input = Path(scratch / "sample.json");
  parse.arguments = {"-c", kReadJsonLines};
  const Outcome parsed = RunProgram(python, parse);
  ASSERT_EQ(parsed.status, 0) << parsed.errors;
  const std::string json = ReadFile(scratch / "sample.json");
  // The sample draws diagnostics of every kind: far more lines than the summary alone.
  const auto lines = std::count(json.begin(), json.end(), '\n');
  EXPECT_GT(lines, 10);
  EXPECT_EQ(parsed.output, std::to_string(lines) + "\n");
}

// Applies the regular expression of GitHub's gcc problem matcher, as it stands in the matcher, to
// each line of the file named: prints the file, the line and the column it reads, or "-" for a
// line it does not take.
constexpr char kGithubGccMatcher[] =
    "import re, sys\n"
    "matcher = re.compile(r'^(.*):(\\d+):(\\d+):\\s+(?:fatal\\s+)?(warning|error):\\s+(.*)$')\n"
    "for line in open(sys.argv[1], 'rb').read().decode('ascii').split('\\n')[:-1]:\n"
    "    match = matcher.match(line)\n"
    "    print(':'.join(match.groups()[:3]) if match else '-')\n";

// The regular expression of GitHub's gcc problem matcher takes every error and warning line of
// the gcc form, and reads the place that opens it, whatever the echo holds; a related note is
// gcc's "note:", which the matcher leaves to the error before it, as it does gcc's own.
TEST(FormsTest, GccLinesMatchGithubsGccProblemMatcher) {
  const std::string python = FindProgram("python3");
  if (python.empty()) GTEST_SKIP() << "python3 is not installed";
  ScratchDirectory scratch;
  scratch.Write("QUARVEL.TXT", ReadFile(ZAVTOK_SAMPLE));
  scratch.Write("tricky.txt", kTrickyDatabase);
  for (const std::string file : {"QUARVEL.TXT", "tricky.txt"}) {
    SCOPED_TRACE(file);
    const Outcome run = RunZavtok(scratch.path(), {"--format=gcc", file}, "gcc.txt");
    ASSERT_EQ(run.status, 0) << run.errors;
    const std::vector<std::string> lines = Lines(ReadFile(scratch / "gcc.txt"));
    ASSERT_GT(lines.size(), 5u);
    std::string expected;
    for (const std::string& line : lines) {
      const Place place = PlaceOf(line);
      const bool note = line.find(": note: ") == line.find(": ");
      expected += note ? "-\n" : place.name + ":" + place.line + ":" + place.column + "\n";
    }
    EXPECT_NE(expected.find(file + ":"), std::string::npos);
    const Outcome matched = RunTool(python, scratch.path(), {"-c", kGithubGccMatcher, "gcc.txt"});
    ASSERT_EQ(matched.status, 0) << matched.errors;
    EXPECT_EQ(matched.output, expected);
  }
}

// vim with its default 'errorformat' reads every line of the gcc form as the place that opens it:
// the file, the line and the column.
TEST(FormsTest, VimQuickfixJumpsToEveryLineAndColumn) {
  const std::string vim = FindProgram("vim");
  if (vim.empty()) GTEST_SKIP() << "vim is not installed (Debian's vim-nox or vim has quickfix)";
  ScratchDirectory scratch;
  const Outcome has = RunTool(vim, scratch.path(),
                              {"-es", "-N", "-u", "NONE", "-i", "NONE", "-c",
                               "call writefile([has('quickfix')], 'has.txt')", "-c", "qa!"});
  if (ReadFile(scratch / "has.txt") != "1\n") {
    GTEST_SKIP() << "this vim has no quickfix: " << has.errors;
  }
  scratch.Write("QUARVEL.TXT", ReadFile(ZAVTOK_SAMPLE));
  scratch.Write("tricky.txt", kTrickyDatabase);
  for (const std::string file : {"QUARVEL.TXT", "tricky.txt"}) {
    SCOPED_TRACE(file);
    ASSERT_EQ(RunZavtok(scratch.path(), {"--format=gcc", file}, "errors.txt").status, 0);
    const Outcome read = RunTool(
        vim, scratch.path(),
        {"-es", "-N", "-u", "NONE", "-i", "NONE", "-c", "cgetfile errors.txt", "-c",
         "call writefile(map(getqflist(), {i, e -> bufname(e.bufnr) . ':' . e.lnum . ':' . e.col "
         ". ':' . e.valid}), 'quickfix.txt')",
         "-c", "qa!"});
    ASSERT_EQ(read.status, 0) << read.errors;
    std::string expected;
    for (const std::string& line : Lines(ReadFile(scratch / "errors.txt"))) {
      const Place place = PlaceOf(line);
      expected += place.name + ":" + place.line + ":" + place.column + ":1\n";
    }
    EXPECT_GT(expected.size(), 100u);
    EXPECT_EQ(ReadFile(scratch / "quickfix.txt"), expected);
  }
}

// Every line of the github form is a workflow command at the gcc line's place, with the same
// message; nothing else is written.
TEST(FormsTest, GithubFormIsOneWorkflowCommandPerGccLine) {
  ScratchDirectory scratch;
  scratch.Write("QUARVEL.TXT", ReadFile(ZAVTOK_SAMPLE));
  ASSERT_EQ(RunZavtok(scratch.path(), {"--format=gcc"}, "gcc.txt").status, 0);
  const Outcome github = RunZavtok(scratch.path(), {"--format=github"}, "github.txt");
  ASSERT_EQ(github.status, 0);
  EXPECT_EQ(github.errors, "");
  const std::vector<std::string> gcc = Lines(ReadFile(scratch / "gcc.txt"));
  const std::vector<std::string> commands = Lines(ReadFile(scratch / "github.txt"));
  ASSERT_EQ(commands.size(), gcc.size());
  for (size_t i = 0; i < gcc.size(); ++i) {
    const std::string& line = gcc[i];
    const Place place = PlaceOf(line);
    const size_t severity = line.find(": ") + 2;
    const size_t message = line.find(": ", severity) + 2;
    const std::string word = line.substr(severity, message - 2 - severity);
    EXPECT_EQ(commands[i], "::" + (word == "note" ? std::string("notice") : word) +
                               " file=QUARVEL.TXT,line=" + place.line + ",col=" + place.column +
                               ",title=zavtok::" + line.substr(message));
  }
}

// The staged file named as itself: a hook's lines open with the database's own name.
TEST(FormsTest, LabelNamesTheFileReadFromStandardInput) {
  ScratchDirectory scratch;
  scratch.Write("staged", ReadFile(ZAVTOK_SAMPLE));
  const Outcome run =
      RunZavtok(scratch.path(), {"--strict", "--format=gcc", "--label=QUARVEL.TXT", "-"}, "gcc.txt",
                Path(scratch / "staged"));
  EXPECT_EQ(run.status, 3);
  EXPECT_EQ(run.errors, "");
  scratch.Write("QUARVEL.TXT", ReadFile(ZAVTOK_SAMPLE));
  ASSERT_EQ(RunZavtok(scratch.path(), {"--format=gcc"}, "direct.txt").status, 0);
  EXPECT_EQ(ReadFile(scratch / "gcc.txt"), ReadFile(scratch / "direct.txt"));
  const Outcome refused = RunZavtok(scratch.path(), {"--label=QUARVEL.TXT"}, "none.txt");
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.errors,
            "zavtok: option '--label' names standard input, but no FILE is -\n"
            "Try 'zavtok --help'.\n");
}

// From a pipe, whose size is not known, a Ctrl-Z before the end is noted without the count of the
// bytes after it: "null" in the json form.
TEST(FormsTest, CtrlZReadFromAPipeIsNotedWithoutItsCount) {
  ScratchDirectory scratch;
  const std::string command = "printf 'V\\t0001\\tv\\r\\n\\032zz' | \"$0\" --format=$1 -";
  struct Case {
    std::string form;
    std::string note;
  };
  const Case cases[] = {
      {"gcc",
       "(standard input):2:1: warning: a Ctrl-Z at line 2 ends the text; the bytes after it were "
       "not checked\n"},
      {"json",
       "{\"file\":\"(standard input)\",\"line\":2,\"column\":1,\"note\":\"a Ctrl-Z at line 2 "
       "ends the text; the bytes after it were not checked\",\"count\":null}\n"},
  };
  for (const Case& c : cases) {
    const Outcome run = RunTool("/bin/sh", scratch.path(), {"-c", command, ZAVTOK_BINARY, c.form});
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.output.substr(0, c.note.size()), c.note) << c.form;
  }
}

// A database of random lines made of the bytes that matter to the format and to the escapes.
std::string RandomDatabase(std::mt19937& random) {
  static const std::string kPieces[] = {
      "V\t",      "D\t",  "O\t",  "S\t",   "R\t", "X\t",      "0001", "00FF", "0a1F", "12",
      "A1",       "\t",   " ",    "name",  "\"",  "\\",       "%",    ":",    ",",    "\xE1",
      "\xC3\xA9", "\x01", "\x7F", "\x1B[", ";",   "0000AB12", "G",    "\n",   "\r",   "\r\n"};
  std::string bytes;
  if (random() % 8 == 0) bytes += "\xEF\xBB\xBF";
  const int lines = static_cast<int>(random() % 40);
  for (int line = 0; line < lines; ++line) {
    if (random() % 30 == 0) bytes += std::string(200 + random() % 200, 'x');
    const int pieces = static_cast<int>(random() % 6);
    for (int piece = 0; piece < pieces; ++piece) bytes += kPieces[random() % std::size(kPieces)];
    bytes += "\r\n";
  }
  if (random() % 6 == 0) bytes += "\x1A" + std::string(random() % 3, 'z');
  return bytes;
}

// Validates each log named on the command line against the schema named first, with the
// validator the schema names (Draft 2020-12), and checks that every byte is printable ASCII or a
// line end; then what code scanning reads of each result: a region of one line with its end past
// its start, a fingerprint of the log's own, a link in its message to each related location by
// its id, and no URI that names a host. Prints the number of logs.
constexpr char kValidateSarif[] =
    "import json, re, sys, urllib.parse, jsonschema\n"
    "schema = json.load(open(sys.argv[1]))\n"
    "validator_class = jsonschema.validators.validator_for(schema)\n"
    "validator = validator_class(schema, format_checker=validator_class.FORMAT_CHECKER)\n"
    "def regions(value):\n"
    "    if isinstance(value, dict):\n"
    "        for key, item in value.items():\n"
    "            if key in ('region', 'deletedRegion'): yield item\n"
    "            else: yield from regions(item)\n"
    "    elif isinstance(value, list):\n"
    "        for item in value: yield from regions(item)\n"
    "def uris(value):\n"
    "    if isinstance(value, dict):\n"
    "        for key, item in value.items():\n"
    "            if key == 'uri': yield item\n"
    "            else: yield from uris(item)\n"
    "    elif isinstance(value, list):\n"
    "        for item in value: yield from uris(item)\n"
    "for path in sys.argv[2:]:\n"
    "    data = open(path, 'rb').read()\n"
    "    assert all(32 <= b < 127 or b == 10 for b in data), path + ': a byte not printable'\n"
    "    log = json.loads(data.decode('ascii'))\n"
    "    errors = [e.message for e in validator.iter_errors(log)]\n"
    "    assert not errors, path + ': ' + '; '.join(errors[:5])\n"
    "    run = log['runs'][0]\n"
    "    assert run['columnKind'] == 'unicodeCodePoints', path\n"
    "    for result in run['results']:\n"
    "        where = path + ': ' + json.dumps(result)[:300]\n"
    "        for region in regions(result):\n"
    "            assert region['endLine'] == region['startLine'], where\n"
    "            assert region['endColumn'] > region['startColumn'] >= 1, where\n"
    "        assert re.fullmatch(r'(?s)[a-z0-9-]+(/.*)?:[1-9][0-9]*',\n"
    "                            result['partialFingerprints']['zavtok/v1']), where\n"
    "        links = sorted(int(n) for n in re.findall(r'\\[line [0-9]+\\]\\(([0-9]+)\\)',\n"
    "                                                  result['message']['text']))\n"
    "        assert links == sorted(r['id'] for r in result.get('relatedLocations', [])), where\n"
    "    for uri in uris(log):\n"
    "        parts = urllib.parse.urlsplit(uri)\n"
    "        assert parts.netloc == '' and not uri.startswith('//'), path + ': ' + uri\n"
    "        assert parts.scheme in ('', 'file'), path + ': ' + uri\n"
    "print(len(sys.argv) - 2)\n";

// A python3 that has jsonschema: the system's, with Debian's python3-jsonschema, or else PATH's.
std::string PythonWithJsonSchema() {
  for (const std::string& python : {std::string("/usr/bin/python3"), FindProgram("python3")}) {
    if (python.empty() || access(python.c_str(), X_OK) != 0) continue;
    if (RunTool(python, "/", {"-c", "import jsonschema"}).status == 0) return python;
  }
  return "";
}

// Where the SARIF schema and the Multitool are: ZAVTOK_SARIF_TOOLS, or the build's directory,
// where tests/e2e/get_sarif_tools.sh puts them now when they are not there yet. "" when they
// cannot be had, and *why says why.
std::string SarifTools(std::string* why) {
  const char* named = std::getenv("ZAVTOK_SARIF_TOOLS");
  const std::string tools = named != nullptr && *named != '\0' ? named : ZAVTOK_SARIF_TOOLS;
  const std::string schema = tools + "/sarif-2.1.0.json";
  const std::string multitool = tools + "/Sarif.Multitool";
  if (access(schema.c_str(), R_OK) == 0 && access(multitool.c_str(), X_OK) == 0) return tools;
  const std::string script = std::string(ZAVTOK_SOURCE_DIR) + "/tests/e2e/get_sarif_tools.sh";
  if (FindProgram("npm").empty()) {
    *why = "no SARIF schema and Multitool at " + tools + ", and no npm to fetch them with " +
           script + " (Debian's npm)";
    return "";
  }
  const Outcome fetched = RunTool("/bin/sh", "/", {script, tools});
  if (fetched.status != 0) {
    *why = script + " could not fetch the SARIF tools into " + tools + " (status " +
           std::to_string(fetched.status) + "): " + fetched.errors;
    return "";
  }
  return tools;
}

// Every log of the sarif form is valid SARIF 2.1.0 and gives code scanning what it reads: on the
// sample, on a database of every fault and every note, under relative and absolute names and
// labels, on several FILEs with a missing one and standard input, and on random databases; then
// the SARIF Multitool finds no error in any of them by SARIF's rules and by GitHub's.
TEST(FormsTest, SarifLogsValidateAgainstTheSchema) {
  std::string why;
  const std::string tools = SarifTools(&why);
  if (tools.empty()) GTEST_SKIP() << why;
  const std::string schema = tools + "/sarif-2.1.0.json";
  const std::string python = PythonWithJsonSchema();
  if (python.empty()) GTEST_SKIP() << "no python3 with jsonschema (Debian's python3-jsonschema)";

  ScratchDirectory scratch;
  scratch.Write("QUARVEL.TXT", ReadFile(ZAVTOK_SAMPLE));
  scratch.Write("every fault.txt",
                "\xEF\xBB\xBF" +
                    DosLines({"V\t0002\tv", "V\t0001 x", "Q", "D\t0001\td", "D\t0001\td",
                              "D 000a\td", "D\t0009\td", "X\t0000abcd\tx", "R\t0", "C\rD",
                              "S\t1234\tSoci\xC3\xA9t\xC3\xA9"}) +
                    "A\nB\r\n" + std::string(300, 'x') + "\r\n\x1A tail");
  scratch.Write("empty.txt", "");
  const std::string absolute = scratch.path() + "/every fault.txt";
  std::vector<std::string> logs;
  const auto log = [&](std::vector<std::string> arguments, int status, Handle input) {
    const std::string name = "log" + std::to_string(logs.size()) + ".sarif";
    arguments.insert(arguments.begin(), "--format=sarif");
    const Outcome run = RunZavtok(scratch.path(), arguments, name, input);
    EXPECT_EQ(run.status, status) << name << ": " << run.errors;
    logs.push_back(name);
  };
  log({}, 0, Path("/dev/null"));
  log({"every fault.txt"}, 0, Path("/dev/null"));
  log({"QUARVEL.TXT", "missing.txt", "-", "empty.txt"}, 1, Path(scratch / "every fault.txt"));
  log({"--label=staged/QUARVEL.TXT", "-"}, 0, Path(scratch / "QUARVEL.TXT"));
  log({scratch / "QUARVEL.TXT"}, 0, Path("/dev/null"));
  log({absolute, "every fault.txt", "./QUARVEL.TXT", scratch / "missing.txt", absolute}, 1,
      Path("/dev/null"));
  log({"--label=//evil.example/x y", "-"}, 0, Path(scratch / "every fault.txt"));
  const size_t fixed_logs = logs.size();
  std::mt19937 random(22);
  for (int i = 0; i < 40; ++i) {
    scratch.Write("random.txt", RandomDatabase(random));
    log({"random.txt", "random.txt"}, 0, Path("/dev/null"));
  }
  std::vector<std::string> arguments = {"-c", kValidateSarif, schema};
  arguments.insert(arguments.end(), logs.begin(), logs.end());
  const Outcome validated = RunTool(python, scratch.path(), arguments);
  EXPECT_EQ(validated.status, 0) << validated.errors;
  EXPECT_EQ(validated.output, std::to_string(logs.size()) + "\n");
  // The run with a missing FILE says so in its invocation.
  const std::string several = ReadFile(scratch / logs[2]);
  EXPECT_NE(several.find("\"executionSuccessful\":false,\"toolExecutionNotifications\":[\n"
                         "{\"level\":\"error\",\"message\":{\"text\":\"missing.txt: No such file "
                         "or directory\"}"),
            std::string::npos);
  // An absolute FILE is a file URI, and a relative one stays relative.
  const std::string mixed = ReadFile(scratch / logs[5]);
  EXPECT_NE(mixed.find("{\"location\":{\"uri\":\"file://" + scratch.path() +
                       "/every%20fault.txt\"},\"length\":"),
            std::string::npos)
      << mixed.substr(mixed.find("\"artifacts\""));
  EXPECT_NE(mixed.find("\n,{\"location\":{\"uri\":\"every%20fault.txt\"},\"length\":"),
            std::string::npos);

  // The Multitool's own rules and GitHub's, on every log: no error, and no warning but the one
  // that asks for a web page of the tool.
  std::vector<std::string> validate = {"validate", "--rule-kind", "Sarif;Gh", "-j", schema};
  validate.insert(validate.end(), logs.begin(), logs.end());
  const Outcome checked = RunTool(tools + "/Sarif.Multitool", scratch.path(), validate);
  EXPECT_EQ(checked.status, 0) << checked.errors;
  EXPECT_NE(checked.output.find("Analysis completed successfully"), std::string::npos)
      << checked.output << checked.errors;
  EXPECT_EQ(checked.output.find(": error "), std::string::npos) << checked.output;
  size_t warnings = 0;
  for (const std::string& line : Lines(checked.output)) {
    if (line.find(": warning ") == std::string::npos) continue;
    ++warnings;
    EXPECT_NE(line.find(": warning SARIF2005: runs[0].tool.driver: "), std::string::npos) << line;
  }
  EXPECT_EQ(warnings, logs.size());
  EXPECT_GE(fixed_logs, 7u);
}

}  // namespace
}  // namespace zavtok
