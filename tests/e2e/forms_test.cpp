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
#include <initializer_list>
#include <map>
#include <random>
#include <string>
#include <string_view>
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

// The properties of a workflow command as GitHub's runner reads them: the command's name, then
// after a blank KEY=VALUE pairs apart by commas up to "::", each value with %25, %0D, %0A, %3A
// and %2C read back; false when `line` is no command.
bool ReadCommandProperties(std::string_view line, std::map<std::string, std::string>* properties) {
  if (!line.starts_with("::")) return false;
  line.remove_prefix(2);
  const size_t end = line.find("::");
  if (end == std::string_view::npos) return false;
  const std::string_view head = line.substr(0, end);
  const size_t blank = head.find(' ');
  if (blank == std::string_view::npos) return true;
  for (std::string_view rest = head.substr(blank + 1); !rest.empty();) {
    const std::string_view pair = rest.substr(0, rest.find(','));
    rest.remove_prefix(std::min(rest.size(), pair.size() + 1));
    const size_t equals = pair.find('=');
    if (equals == std::string_view::npos) return false;
    std::string value(pair.substr(equals + 1));
    for (const auto& [escape, byte] : std::initializer_list<std::pair<std::string, char>>{
             {"%0D", '\r'}, {"%0A", '\n'}, {"%3A", ':'}, {"%2C", ','}, {"%25", '%'}}) {
      for (size_t at = value.find(escape); at != std::string::npos;
           at = value.find(escape, at + 1)) {
        value.replace(at, 3, 1, byte);
      }
    }
    (*properties)[std::string(pair.substr(0, equals))] = value;
  }
  return true;
}

// An annotation never names a path other than the database's: a name whose escaped property fits
// the 1024 bytes a command gives it is its file whole, read back as itself; a longer one, such as
// a name of 1006 bytes with 200 colons, whose escapes take 1406, names no file at all. The line
// and column stand either way.
TEST(FormsTest, GithubAnnotationNamesTheWholeFileOrNone) {
  ScratchDirectory scratch;
  scratch.Write("faulty.txt", "V\t0001\tv\r\nV\t0001\tw\r\n");
  struct Case {
    std::string name;
    bool named;
  };
  const Case cases[] = {
      {"a:b,c%d.txt", true},
      {std::string(200, ':') + std::string(806, 'n'), false},
      {std::string(1024, 'n'), true},
      {std::string(1025, 'n'), false},
      {std::string(1018, 'n') + "%:", true},
      {std::string(1019, 'n') + "%:", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.name.size()) + " bytes, " + c.name.substr(0, 12));
    const Outcome run =
        RunZavtok(scratch.path(), {"--format=github", "--label=" + c.name, "--", "-"}, "github.txt",
                  Path(scratch / "faulty.txt"));
    EXPECT_EQ(run.status, 0) << run.errors;
    const std::vector<std::string> commands = Lines(ReadFile(scratch / "github.txt"));
    ASSERT_EQ(commands.size(), 2u);
    for (const std::string& command : commands) {
      std::map<std::string, std::string> properties;
      ASSERT_TRUE(ReadCommandProperties(command, &properties)) << command;
      EXPECT_EQ(properties.count("file"), c.named ? 1u : 0u) << command.substr(0, 80);
      if (c.named) {
        EXPECT_EQ(properties["file"], c.name);
      }
      EXPECT_EQ(properties.count("line"), 1u);
      EXPECT_EQ(properties["col"], "3");
    }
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
// labels (one that begins with slashes), on several FILEs with a missing one and standard input,
// and on random databases; then the SARIF Multitool finds no error in any of them by SARIF's
// rules and by GitHub's.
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
  // The Multitool, whose rules are held to the first five logs, takes any name that begins with a
  // slash for a reference that cannot be based on another.
  log({"--label=//srv/QUARVEL.TXT", "-"}, 0, Path(scratch / "QUARVEL.TXT"));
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

// Reads each sarif log named on the command line, each followed by the name it was given in
// hexadecimal, as RFC 3986 is read by python3's urllib: every URI of the log is, for a relative
// name, a relative reference with no scheme, and for an absolute one a file URI, each with no
// host and a path that begins with no "//" and reads back as the name. Prints each that is not,
// and the number of URIs read.
constexpr char kReadUris[] =
    "import json, sys, urllib.parse\n"
    "count = 0\n"
    "for path, name in zip(sys.argv[1::2], sys.argv[2::2]):\n"
    "    run = json.load(open(path))['runs'][0]\n"
    "    uris = [a['location']['uri'] for a in run['artifacts']]\n"
    "    uris += [l['physicalLocation']['artifactLocation']['uri']\n"
    "             for r in run['results'] for l in r['locations']]\n"
    "    for uri in uris:\n"
    "        count += 1\n"
    "        parts = urllib.parse.urlsplit(uri)\n"
    "        named = urllib.parse.unquote_to_bytes(parts.path)\n"
    "        scheme = 'file' if named.startswith(b'/') else ''\n"
    "        if parts.scheme != scheme or parts.netloc or parts.query or parts.fragment or \\\n"
    "                parts.path.startswith('//') or named != bytes.fromhex(name):\n"
    "            print(path, uri, parts, named)\n"
    "print(count)\n";

std::string Hex(const std::string& bytes) {
  std::string hex;
  for (const char c : bytes) {
    constexpr char kDigits[] = "0123456789abcdef";
    hex += kDigits[static_cast<unsigned char>(c) >> 4];
    hex += kDigits[static_cast<unsigned char>(c) & 15];
  }
  return hex;
}

// A name that begins with slashes, as a FILE (a valid path) or a label gives it, makes no URI that
// names a host: an absolute name is a file URI, and the slashes of its leading run after the first
// are %2F. Every other name reads back as itself too, the bytes a URI gives a meaning of their own
// escaped.
TEST(FormsTest, SarifUriNamesNoHostAndReadsBackAsTheName) {
  const std::string python = FindProgram("python3");
  if (python.empty()) GTEST_SKIP() << "python3 is not installed";
  ScratchDirectory scratch;
  scratch.Write("x.txt", "");
  struct Case {
    std::string name;
    std::string uri;
  };
  const Case cases[] = {
      {"//evil.example/x", "file:///%2Fevil.example/x"},
      {"///x", "file:///%2F%2Fx"},
      {"//", "file:///%2F"},
      {"/", "file:///"},
      {"/srv//x", "file:///srv//x"},
      {"x//y", "x//y"},
      {"./x", "./x"},
      {"a:b/c", "a%3Ab/c"},
      {"?q#f", "%3Fq%23f"},
      {"%2F", "%252F"},
      {"\\\\srv\\x", "%5C%5Csrv%5Cx"},
      {"(standard input)", "%28standard%20input%29"},
      // The unreserved characters as themselves, and the bytes next to their ranges escaped.
      {"AZaz09-._~", "AZaz09-._~"},
      {"@[`{/:", "%40%5B%60%7B/%3A"},
      {"caf\xC3\xA9 \xE9", "caf%C3%A9%20%E9"},
  };
  std::vector<std::string> arguments = {"-c", kReadUris};
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    const std::string log = "uri" + std::to_string(i) + ".sarif";
    const Outcome run =
        RunZavtok(scratch.path(), {"--format=sarif", "--label=" + c.name, "--", "-"}, log);
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_NE(ReadFile(scratch / log).find("\"uri\":\"" + c.uri + "\""), std::string::npos)
        << ReadFile(scratch / log);
    arguments.insert(arguments.end(), {log, Hex(c.name)});
  }
  // A FILE that begins with two slashes: the same file on Linux, and the same name in the log.
  const std::string file = "/" + scratch / "x.txt";
  const Outcome run = RunZavtok(scratch.path(), {"--format=sarif", "--", file}, "file.sarif");
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_NE(ReadFile(scratch / "file.sarif").find("\"uri\":\"file:///%2F"), std::string::npos);
  arguments.insert(arguments.end(), {"file.sarif", Hex(file)});
  const Outcome read = RunTool(python, scratch.path(), arguments);
  EXPECT_EQ(read.status, 0) << read.errors;
  // Each log holds the database's artifact and its note's location.
  EXPECT_EQ(read.output, std::to_string(2 * (std::size(cases) + 1)) + "\n");
}

// Reads the log named first as bytes and json-parses it whole and cut at every byte: prints the
// number of cuts that parse, 0 when only the whole log is a document.
constexpr char kParseEveryCut[] =
    "import json, sys\n"
    "data = open(sys.argv[1], 'rb').read().decode('ascii')\n"
    "json.loads(data)\n"
    "parsed = 0\n"
    "for size in range(len(data)):\n"
    "    try:\n"
    "        json.loads(data[:size])\n"
    "        parsed += 1\n"
    "        print('a document at', size, 'of', len(data), 'bytes', file=sys.stderr)\n"
    "    except ValueError:\n"
    "        pass\n"
    "print(parsed)\n";

// A SARIF log that was not wholly written never reads as a whole one: cut at any byte, its last
// included, it does not parse in python3. The run that wrote it cut short, at the limit on the
// size of files one or two bytes short of the log, names the failure and ends with status 1.
TEST(FormsTest, SarifLogCutAtAnyByteIsNoDocument) {
  const std::string python = FindProgram("python3");
  if (python.empty()) GTEST_SKIP() << "python3 is not installed";
  ScratchDirectory scratch;
  scratch.Write("QUARVEL.TXT", ReadFile(ZAVTOK_SAMPLE));
  const std::vector<std::string> arguments = {"--format=sarif", "--", "QUARVEL.TXT", "missing.txt"};
  const Outcome whole = RunZavtok(scratch.path(), arguments, "whole.sarif");
  ASSERT_EQ(whole.status, 1) << whole.errors;
  const std::string log = ReadFile(scratch / "whole.sarif");
  const Outcome parsed = RunTool(python, scratch.path(), {"-c", kParseEveryCut, "whole.sarif"});
  EXPECT_EQ(parsed.status, 0) << parsed.errors;
  EXPECT_EQ(parsed.output, "0\n") << parsed.errors;

  const std::string prlimit = FindProgram("prlimit");
  if (prlimit.empty()) GTEST_SKIP() << "prlimit is not installed: no run was cut short";
  for (const size_t short_by : {1, 2}) {
    SCOPED_TRACE(std::to_string(short_by) + " bytes short");
    std::vector<std::string> limited = {"--fsize=" + std::to_string(log.size() - short_by),
                                        ZAVTOK_BINARY};
    limited.insert(limited.end(), arguments.begin(), arguments.end());
    Launch run;
    run.directory = scratch.path();
    run.arguments = limited;
    run.output = Path(scratch / "cut.sarif");
    const Outcome cut = RunProgram(prlimit, run);
    EXPECT_EQ(cut.status, 1);
    EXPECT_EQ(cut.errors,
              "zavtok: missing.txt: No such file or directory\n"
              "zavtok: standard output: File too large\n");
    EXPECT_EQ(ReadFile(scratch / "cut.sarif"), log.substr(0, log.size() - short_by));
    const Outcome read =
        RunTool(python, scratch.path(), {"-c", "import json; json.load(open('cut.sarif'))"});
    EXPECT_NE(read.status, 0) << "the cut log parses";
  }
}

}  // namespace
}  // namespace zavtok
