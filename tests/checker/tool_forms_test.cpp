// The forms made for tools, in-process on both paths: the column of every layout fault, the line
// an order or duplicate diagnostic is measured against, GitHub's escapes, the name of standard
// input, the SARIF log of a run over several FILEs, and the json summary's total and failure.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "checker/checker.h"
#include "checker/forms/sarif_form.h"
#include "checker/forms/tool_text.h"
#include "checker/report_fixture.h"

namespace zavtok {
namespace {

const size_t kBlockSizes[] = {1, 2, 3, 5, kReadBlockSize};

size_t Occurrences(const std::string& text, const std::string& piece) {
  size_t count = 0;
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) {
    ++count;
  }
  return count;
}

// The LF-ended lines of `text`.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t start = 0; start < text.size();) {
    const size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end - start));
    start = end == std::string::npos ? text.size() : end + 1;
  }
  return lines;
}

RunOptions InForm(std::string_view form) {
  return {.form = FormNamed(form)};
}

// A line of one kind, its layout faulty, and the column of its first departure.
struct ColumnCase {
  std::string line;
  int column;
};

// The rows the issue and the sample name, then, for each kind, every truncation of a good line
// and a departing byte at every position the layout tests.
std::vector<ColumnCase> ColumnCases() {
  std::vector<ColumnCase> cases = {
      {"V", 2},
      {"Vx", 2},
      {"Vx0g1 v", 2},
      {"V 0001\tv", 2},
      {"V\t00g1\tv", 5},
      {"V\t0a01\tv", 4},
      {"V\t00\t1\tv", 5},
      {"V\t12\tname", 5},
      {"V\t0001 v", 7},
      {"V\t0001\t", 8},
      {"D\t000f\tSCSI controller, lower-case ID", 6},
      {"D 0010\tSCSI controller, blank for the TAB", 2},
      {"D\t0020\t", 8},
      {"O\t0G00\tOEM ID with a G", 4},
      {"S\t\t\t\t\t\t\t", 3},
      {"R\t0a\tx", 4},
      {"R\t01x", 5},
      {"X\t0000cd34\tcode in lower case", 7},
      {"X\t0000ABC\tx", 10},
      {"X\t0000ABCD", 11},
      {"X\t0000ABCD\t", 12},
  };
  const std::string good[] = {"V\t1A2B\tn", "D\t00FF\tn", "O\t0E11\tn",
                              "S\t4091\tn", "R\tC3\tn",   "X\t0000AB12\tn"};
  for (const std::string& line : good) {
    const size_t second_tab = line.find('\t', 2);
    for (size_t length = 1; length < line.size(); ++length) {
      cases.push_back({line.substr(0, length), static_cast<int>(length) + 1});
    }
    for (size_t at = 1; at <= second_tab; ++at) {
      for (const char departing : {'x', 'a', ' ', '\t', '\0', '\xC3'}) {
        // A TAB where a TAB belongs departs from nothing.
        if (departing == '\t' && (at == 1 || at == second_tab)) continue;
        std::string faulty = line;
        faulty[at] = departing;
        cases.push_back({faulty, static_cast<int>(at) + 1});
      }
    }
  }
  return cases;
}

// Each layout fault, alone in its database, gives its column in the gcc line's place and in the
// json object, on both paths and at every block size.
TEST_F(ReportTest, LayoutFaultsGiveTheColumnOfTheirFirstDeparture) {
  for (const ColumnCase& c : ColumnCases()) {
    SCOPED_TRACE(testing::PrintToString(c.line));
    const std::string column = std::to_string(c.column);
    OnBothPaths([&] {
      for (const size_t block : kBlockSizes) {
        platform_ = MemoryPlatform();
        platform_.files["db.txt"] = c.line + "\r\n";
        ASSERT_EQ(RunFiles({"db.txt"}, InForm("gcc"), {block, kOutputBufferSize}), kStatusDone);
        const std::string place = "db.txt:1:" + column + ": error: ";
        EXPECT_EQ(platform_.output.substr(0, place.size()), place) << "block " << block;
        EXPECT_EQ(std::count(platform_.output.begin(), platform_.output.end(), '\n'), 1);
        platform_ = MemoryPlatform();
        platform_.files["db.txt"] = c.line + "\r\n";
        ASSERT_EQ(RunFiles({"db.txt"}, InForm("json"), {block, kOutputBufferSize}), kStatusDone);
        const std::string json = "{\"file\":\"db.txt\",\"line\":1,\"column\":" + column + ",";
        EXPECT_EQ(platform_.output.substr(0, json.size()), json) << "block " << block;
      }
    });
  }
}

// Levels, resets and X lines between: each order or duplicate diagnostic is compared with the
// line that holds its level's last ID, a revision's ID in its own two digits, a field in lower
// case by its value.
const std::string kRelatedDatabase =
    DosLines({"V\t0001\tv", "D\t0002\td", ";c", "X\t00000001\tx", "D\t0002\td", "D\t0001\td",
              "O\t0001\to", "S\t0005\ts", "R\tA1\tr", "R\t15\tr", "S\t0005\ts", "V\t0001\tv",
              "V\t0000 bad\t", "D\t000a\td", "D\t000A\td"});

TEST_F(ReportTest, OrderAndDuplicateDiagnosticsPointAtTheLineTheyAreMeasuredAgainst) {
  const std::string gcc =
      "db.txt:5:3: error: DEVICE 0002, (Vendor 0001) duplicated\n"
      "db.txt:2:3: note: the same ID as line 5\n"
      "db.txt:6:3: error: DEVICE 0001, (Vendor 0001) out of order\n"
      "db.txt:5:3: note: the DEVICE before it, 0002\n"
      "db.txt:10:3: error: REV 15 (SUBSYS 0005 OEM 0001 Device 0001, Vendor 0001) out of order\n"
      "db.txt:9:3: note: the REV before it, A1\n"
      "db.txt:11:3: error: SUBSYS 0005 (OEM 0001 Device 0001, Vendor 0001) duplicated\n"
      "db.txt:8:3: note: the same ID as line 11\n"
      "db.txt:12:3: error: VENDOR 0001 duplicated\n"
      "db.txt:1:3: note: the same ID as line 12\n"
      "db.txt:13:7: error: Vendor Entry Error : V\\t0000 bad\\t\n"
      "db.txt:13:3: error: VENDOR 0000 out of order\n"
      "db.txt:12:3: note: the VENDOR before it, 0001\n"
      "db.txt:14:6: error: Device Entry Error : D\\t000a\\td\n"
      "db.txt:15:3: error: DEVICE 000A, (Vendor 0000) duplicated\n"
      "db.txt:14:3: note: the same ID as line 15\n";
  // The github form says the same, a notice at each related line.
  std::string github;
  for (size_t start = 0; start < gcc.size();) {
    const size_t end = gcc.find('\n', start);
    const std::string line = gcc.substr(start, end - start);
    const size_t number_end = line.find(':', 7);
    const size_t column_end = line.find(':', number_end + 1);
    const bool note = line.compare(column_end, 7, ": note:") == 0;
    github += std::string(note ? "::notice" : "::error") +
              " file=db.txt,line=" + line.substr(7, number_end - 7) +
              ",col=" + line.substr(number_end + 1, column_end - number_end - 1) +
              ",title=zavtok::" + line.substr(column_end + (note ? 8 : 9)) + "\n";
    start = end + 1;
  }
  OnBothPaths([&] {
    for (const size_t block : kBlockSizes) {
      for (const auto& [form, expected] :
           {std::pair{"gcc", &gcc}, std::pair{"github", &std::as_const(github)}}) {
        platform_ = MemoryPlatform();
        platform_.files["db.txt"] = kRelatedDatabase;
        EXPECT_EQ(RunFiles({"db.txt"}, InForm(form), {block, kOutputBufferSize}), kStatusDone);
        EXPECT_EQ(platform_.output, *expected) << form << ", block " << block;
      }
      platform_ = MemoryPlatform();
      platform_.files["db.txt"] = kRelatedDatabase;
      EXPECT_EQ(RunFiles({"db.txt"}, InForm("json"), {block, kOutputBufferSize}), kStatusDone);
      const std::string& json = platform_.output;
      EXPECT_NE(
          json.find("{\"file\":\"db.txt\",\"line\":10,\"column\":3,\"what\":\"order\",\"kind\":"
                    "\"revision\",\"field\":\"15\",\"levels\":{\"vendor\":\"0001\","
                    "\"device\":\"0001\",\"oem\":\"0001\",\"subsystem\":\"0005\"},"
                    "\"related\":{\"line\":9,\"field\":\"A1\"},\"text\":null,\"message\":"
                    "\"REV 15 (SUBSYS 0005 OEM 0001 Device 0001, Vendor 0001) out of "
                    "order\"}\n"),
          std::string::npos)
          << json;
      EXPECT_NE(json.find("{\"file\":\"db.txt\",\"line\":14,\"column\":6,\"what\":\"layout\","
                          "\"kind\":\"device\",\"field\":\"000a\",\"levels\":null,\"related\":null,"
                          "\"text\":\"D\\t000a\\td\",\"message\":\"Device Entry Error : "
                          "D\\t000a\\td\"}\n"
                          "{\"file\":\"db.txt\",\"line\":15,\"column\":3,\"what\":\"duplicate\","
                          "\"kind\":\"device\",\"field\":\"000A\",\"levels\":{\"vendor\":\"0000\"},"
                          "\"related\":{\"line\":14,\"field\":\"000A\"},\"text\":null,\"message\":"
                          "\"DEVICE 000A, (Vendor 0000) duplicated\"}\n"),
                std::string::npos)
          << json;
    }
  });
  // The report form and -n stay as they were: no related line in them.
  Database(kRelatedDatabase);
  EXPECT_EQ(Run({}, {.line_numbers = true}), kStatusDone);
  EXPECT_EQ(platform_.output.find("the same ID"), std::string::npos);
  EXPECT_NE(platform_.output.find("QUARVEL.TXT:5: DEVICE 0002, (Vendor 0001) duplicated\r\n"
                                  "QUARVEL.TXT:6: DEVICE 0001"),
            std::string::npos);
}

// A note's line and column in every form: the long line's is the first byte past the limit.
TEST_F(ReportTest, NotesCarryTheirColumnInEveryToolForm) {
  const std::string database = "V\t0001\tv\r\n" + std::string(300, 'x') + "\r\nQ\nQ\r\n";
  const std::string long_line = "1 line longer than 255 bytes was cut: line 2";
  const std::string line_feed =
      "1 line feed without a carriage return: this format ends lines with CR LF, so those lines "
      "ran together (unix2dos converts the file); it is in line 3";
  struct Case {
    std::string_view form;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"gcc", {"db.txt:3:2: warning: " + line_feed, "db.txt:2:256: warning: " + long_line}},
      {"github",
       {"::warning file=db.txt,line=3,col=2,title=zavtok::" + line_feed,
        "::warning file=db.txt,line=2,col=256,title=zavtok::" + long_line}},
      {"json",
       {"{\"file\":\"db.txt\",\"line\":3,\"column\":2,\"note\":\"" + line_feed + "\",\"count\":1}",
        "{\"file\":\"db.txt\",\"line\":2,\"column\":256,\"note\":\"" + long_line +
            "\",\"count\":1}"}},
      {"sarif",
       {",{\"ruleId\":\"stray-line-feed\",\"ruleIndex\":5,\"level\":\"warning\",\"message\":{"
        "\"text\":\"" +
            line_feed +
            ".\"},\"locations\":[{\"physicalLocation\":{\"artifactLocation\":{\"uri\":\"db.txt\","
            "\"index\":0},\"region\":{\"startLine\":3,\"startColumn\":2,\"endLine\":3,"
            "\"endColumn\":3}}}],\"partialFingerprints\":{\"zavtok/v1\":\"stray-line-feed:1\"}}",
        ",{\"ruleId\":\"long-line\",\"ruleIndex\":8,\"level\":\"warning\",\"message\":{\"text\":"
        "\"" +
            long_line +
            ".\"},\"locations\":[{\"physicalLocation\":{\"artifactLocation\":{\"uri\":\"db.txt\","
            "\"index\":0},\"region\":{\"startLine\":2,\"startColumn\":256,\"endLine\":2,"
            "\"endColumn\":257}}}],\"partialFingerprints\":{\"zavtok/v1\":\"long-line:1\"}}"}},
  };
  for (const Case& c : cases) {
    OnBothPaths([&] {
      platform_.files["db.txt"] = database;
      EXPECT_EQ(RunFiles({"db.txt"}, InForm(c.form)), kStatusDone);
      std::string expected;
      for (const std::string& line : c.lines) expected += line + "\n";
      EXPECT_NE(platform_.output.find(expected), std::string::npos) << c.form << ":\n"
                                                                    << platform_.output;
    });
  }
}

// GitHub's escapes: "%", CR and LF in a message, and also ":" and "," in a property; a name's
// control bytes as \xHH and its other bytes as they are; the database's bytes as in the gcc form
// but a quote as itself.
TEST_F(ReportTest, GithubFormEscapesAsGithubReadsIt) {
  const std::string name = "a%b:c,d\x01\\\xC3\xA9.txt";
  OnBothPaths([&] {
    platform_.files[name] = "Q 100% \"x\" \\ \t\xE1\x7F\nend\r\nV\t0001\tv\r\nV\t0001\tv\r\n";
    EXPECT_EQ(RunFiles({name}, InForm("github")), kStatusDone);
    const std::string property = "a%25b%3Ac%2Cd\\x01\\\xC3\xA9.txt";
    EXPECT_EQ(platform_.output,
              "::error file=" + property +
                  ",line=1,col=1,title=zavtok::Unknown line   : Q 100%25 \"x\" \\\\ "
                  "\\t\\xE1\\x7F\\x0Aend\n"
                  "::error file=" +
                  property +
                  ",line=3,col=3,title=zavtok::VENDOR 0001 duplicated\n"
                  "::notice file=" +
                  property +
                  ",line=2,col=3,title=zavtok::the same ID as line 3\n"
                  "::warning file=" +
                  property +
                  ",line=1,col=17,title=zavtok::1 line feed without a carriage return: this "
                  "format ends lines with CR LF, so those lines ran together (unix2dos converts "
                  "the file); it is in line 1\n");
    EXPECT_EQ(platform_.errors, "");
  });
  // A note that names the database names it as a message shows it: "%" escaped, ":" not.
  OnBothPaths([&] {
    platform_.files[name] = "";
    EXPECT_EQ(RunFiles({name}, InForm("github")), kStatusDone);
    EXPECT_EQ(platform_.output,
              "::warning file=a%25b%3Ac%2Cd\\x01\\\xC3\xA9.txt,line=1,col=1,"
              "title=zavtok::a%25b:c,d\\x01\\\xC3\xA9.txt holds no entry line\n");
  });
}

// The gcc form writes a quote of the database as \x22, so that no editor takes "NAME" and a
// number in an echo for a place; a name's control bytes as \xHH and its backslash as it is, in
// the place and in a note alike.
TEST_F(ReportTest, GccFormEscapesTheQuoteAndShowsTheNameAsItIs) {
  const std::string name = "dir\\a b\x1B[2J\x7F\xC3\xA9.txt";
  const std::string shown = "dir\\a b\\x1B[2J\\x7F\xC3\xA9.txt";
  OnBothPaths([&] {
    platform_.files[name] = "Q \"Controller\" 2: x\r\n";
    EXPECT_EQ(RunFiles({name}, InForm("gcc")), kStatusDone);
    EXPECT_EQ(platform_.output, shown +
                                    ":1:1: error: Unknown line   : Q \\x22Controller\\x22 2: x\n" +
                                    shown + ":1:1: warning: " + shown + " holds no entry line\n");
  });
}

// --label names standard input wherever its name shows, in every form.
TEST_F(ReportTest, LabelNamesStandardInputEverywhere) {
  const std::string label = "staged/QUARVEL.TXT";
  const std::string database = "\xEF\xBB\xBFV\t0001\tv\r\nV\t0001\tv\r\n";
  for (FormId id = 0; id < kFormCount; ++id) {
    const std::string_view form = kFormNames[id].name;
    for (const bool line_numbers : {false, true}) {
      OnBothPaths([&] {
        platform_.standard_input = database;
        RunOptions options = {.form = id};
        options.line_numbers = line_numbers;
        options.label = label.c_str();
        EXPECT_EQ(RunFiles({"-"}, options), kStatusDone);
        const std::string all = platform_.output + platform_.errors;
        EXPECT_EQ(all.find("(standard input)"), std::string::npos) << form;
        EXPECT_EQ(all.find("%28standard"), std::string::npos) << form;
        EXPECT_NE(all.find(label), std::string::npos) << form;
        if (form == "report") {
          EXPECT_NE(platform_.output.find("\r\nstaged/QUARVEL.TXT :   0.0Kb\r\n"),
                    std::string::npos);
          EXPECT_NE(
              platform_.errors.find(line_numbers ? "staged/QUARVEL.TXT:1: note: staged/QUARVEL.TXT "
                                                 : "zavtok: note: staged/QUARVEL.TXT "),
              std::string::npos)
              << platform_.errors;
        }
      });
    }
  }
}

// The json summary counts the entries it checked; a database that could not be read gets its
// failure, with the side that failed, before its summary.
TEST_F(ReportTest, JsonSummaryGivesTheTotalAndAFailedDatabaseItsFailure) {
  OnBothPaths([&] {
    platform_.files["a.txt"] = DosLines({"V\t0001\tv", "D\t0001\td", ";", "Q"});
    EXPECT_EQ(RunFiles({"missing.txt", "a.txt"}, InForm("json")), kStatusIoFailure);
    EXPECT_EQ(platform_.output,
              "{\"file\":\"missing.txt\",\"side\":\"input\",\"failure\":\"ENOENT\"}\n"
              "{\"file\":\"missing.txt\",\"size\":0,\"entries\":{\"vendor\":0,\"device\":0,"
              "\"oem\":0,\"subsystem\":0,\"revision\":0,\"xcode\":0},\"checked\":0,\"comments\":0,"
              "\"blanks\":0,\"unknown\":0,\"diagnostics\":0,\"complete\":false}\n"
              "{\"file\":\"a.txt\",\"line\":4,\"column\":1,\"what\":\"unknown\",\"kind\":"
              "\"unknown\",\"field\":null,\"levels\":null,\"related\":null,\"text\":\"Q\","
              "\"message\":\"Unknown line   : Q\"}\n"
              "{\"file\":\"a.txt\",\"size\":26,\"entries\":{\"vendor\":1,\"device\":1,\"oem\":0,"
              "\"subsystem\":0,\"revision\":0,\"xcode\":0},\"checked\":2,\"comments\":1,"
              "\"blanks\":0,\"unknown\":1,\"diagnostics\":1,\"complete\":true}\n");
    EXPECT_EQ(platform_.errors, "zavtok: missing.txt: ENOENT\n");
  });
  // Each summary counts its own database's diagnostics, not those of the run so far.
  OnBothPaths([&] {
    platform_.files["a.txt"] = DosLines({"Q", "V\t0001\tv", "V\t0001\tv"});
    EXPECT_EQ(RunFiles({"a.txt", "a.txt"}, InForm("json")), kStatusDone);
    EXPECT_EQ(
        Occurrences(platform_.output, ",\"unknown\":1,\"diagnostics\":2,\"complete\":true}\n"), 2u)
        << platform_.output;
  });
  // The lookup's detail follows the reason, as on standard error.
  OnBothPaths([&] {
    EXPECT_EQ(Run({}, InForm("json")), kStatusIoFailure);
    const std::string head =
        "{\"file\":\"QUARVEL.TXT\",\"side\":\"input\",\"failure\":\"ENOENT (looked in /data)\"}"
        "\n{\"file\":\"QUARVEL.TXT\",\"size\":0,";
    EXPECT_EQ(platform_.output.substr(0, head.size()), head);
  });
}

// The log's opening, up to its rules, and what follows the rules, up to the first result.
const std::string kSarifHead =
    "{\"version\":\"2.1.0\",\"$schema\":\"https://docs.oasis-open.org/sarif/sarif/v2.1.0/"
    "errata01/os/schemas/sarif-schema-2.1.0.json\",\"runs\":[{\"tool\":{\"driver\":{"
    "\"name\":\"zavtok\",\"version\":\"0.02\",\"rules\":[\n";
const std::string kSarifResults = "]}},\"columnKind\":\"unicodeCodePoints\",\"results\":[\n";

// The log without the lines of its rules, which SarifRulesSayWhatEachChecksAndHowToMendIt holds
// to their words.
std::string WithoutRules(const std::string& log) {
  const size_t results = log.find(kSarifResults);
  if (log.compare(0, kSarifHead.size(), kSarifHead) != 0 || results == std::string::npos) {
    return "no log: " + log;
  }
  return kSarifHead + log.substr(results);
}

// One log for the run: the results of every database in turn, each FILE an artifact by its URI,
// and the invocation unsuccessful with a notification naming the FILE that could not be read.
TEST_F(ReportTest, SarifLogCoversEveryFileOfTheRun) {
  const std::string location = "{\"physicalLocation\":{\"artifactLocation\":{\"uri\":";
  OnBothPaths([&] {
    platform_.files["a b%.txt"] = DosLines({"V\t0002\tv", "V\t0001\tv"}) + "\x1A\x1A";
    platform_.standard_input = DosLines({"Q\t\"x\"\xE1"});
    EXPECT_EQ(RunFiles({"a b%.txt", "missing:1.txt", "-"}, InForm("sarif")), kStatusIoFailure);
    EXPECT_EQ(
        WithoutRules(platform_.output),
        kSarifHead + kSarifResults +
            "{\"ruleId\":\"order\",\"ruleIndex\":1,\"level\":\"error\",\"message\":{\"text\":"
            "\"VENDOR 0001 out of order. The VENDOR before it, 0002, is at [line 1](1).\"},"
            "\"locations\":[" +
            location +
            "\"a%20b%25.txt\",\"index\":0},\"region\":{\"startLine\":2,\"startColumn\":3,"
            "\"endLine\":2,\"endColumn\":7}}}],\"relatedLocations\":[{\"id\":1,"
            "\"physicalLocation\":{\"artifactLocation\":{\"uri\":\"a%20b%25.txt\",\"index\":0},"
            "\"region\":{\"startLine\":1,\"startColumn\":3,\"endLine\":1,\"endColumn\":7}},"
            "\"message\":{\"text\":\"the VENDOR before it, 0002\"}}],"
            "\"partialFingerprints\":{\"zavtok/v1\":\"order/vendor/0001:1\"}}\n"
            ",{\"ruleId\":\"ctrl-z\",\"ruleIndex\":9,\"level\":\"warning\",\"message\":{\"text\":"
            "\"a Ctrl-Z at line 3 ends the text; the byte after it was not checked.\"},"
            "\"locations\":[" +
            location +
            "\"a%20b%25.txt\",\"index\":0},\"region\":{\"startLine\":3,\"startColumn\":1,"
            "\"endLine\":3,\"endColumn\":2}}}],\"partialFingerprints\":{\"zavtok/v1\":"
            "\"ctrl-z:1\"}}\n"
            ",{\"ruleId\":\"unknown\",\"ruleIndex\":3,\"level\":\"error\",\"message\":{\"text\":"
            "\"Unknown line   : Q\\t\\\"x\\\"\\u00df.\"},\"locations\":[" +
            location +
            "\"%28standard%20input%29\",\"index\":2},\"region\":{\"startLine\":1,"
            "\"startColumn\":1,\"endLine\":1,\"endColumn\":7}}}],\"partialFingerprints\":{"
            "\"zavtok/v1\":\"unknown/----/----/----/----/--:1\"}}\n"
            ",{\"ruleId\":\"no-entries\",\"ruleIndex\":10,\"level\":\"warning\",\"message\":{"
            "\"text\":\"(standard input) holds no entry line.\"},\"locations\":[" +
            location +
            "\"%28standard%20input%29\",\"index\":2},\"region\":{\"startLine\":1,"
            "\"startColumn\":1,\"endLine\":1,\"endColumn\":2}}}],\"partialFingerprints\":{"
            "\"zavtok/v1\":\"no-entries:1\"}}\n"
            "],\"artifacts\":[\n"
            "{\"location\":{\"uri\":\"a%20b%25.txt\"},\"length\":22}\n"
            ",{\"location\":{\"uri\":\"missing%3A1.txt\"}}\n"
            ",{\"location\":{\"uri\":\"%28standard%20input%29\"},\"length\":8}\n"
            "],\"invocations\":[{\"executionSuccessful\":false,\"toolExecutionNotifications\":[\n"
            "{\"level\":\"error\",\"message\":{\"text\":\"missing:1.txt: "
            "ENOENT\"},\"locations\":[" +
            location + "\"missing%3A1.txt\",\"index\":1}}}]}\n" + "]}]}]}");
    EXPECT_EQ(platform_.errors, "zavtok: missing:1.txt: ENOENT\n");
  });
  // A run that went well says so, an empty file's length is 0, and the last database's failure
  // still closes the log.
  OnBothPaths([&] {
    Database("");
    EXPECT_EQ(Run({}, InForm("sarif")), kStatusDone);
    const std::string tail =
        "],\"artifacts\":[\n{\"location\":{\"uri\":\"QUARVEL.TXT\"},\"length\":0}\n],"
        "\"invocations\":[{"
        "\"executionSuccessful\":true,\"toolExecutionNotifications\":[\n]}]}]}";
    EXPECT_EQ(platform_.output.substr(platform_.output.size() - tail.size()), tail);
  });
  OnBothPaths([&] {
    Database(DosLines({"V\t0001\tv", "Q"}));
    platform_.fail_read = 1;
    EXPECT_EQ(Run({4, kOutputBufferSize}, InForm("sarif")), kStatusIoFailure);
    const std::string tail =
        "\"executionSuccessful\":false,\"toolExecutionNotifications\":[\n"
        "{\"level\":\"error\",\"message\":{\"text\":\"QUARVEL.TXT: EIO\"},"
        "\"locations\":[{\"physicalLocation\":{\"artifactLocation\":{\"uri\":"
        "\"QUARVEL.TXT\",\"index\":0}}}]}\n]}]}]}";
    EXPECT_EQ(platform_.output.substr(platform_.output.size() - tail.size()), tail);
  });
}

// A FILE named twice is one artifact, which the results of both runs name.
TEST_F(ReportTest, SarifLogHasOneArtifactForAFileNamedTwice) {
  OnBothPaths([&] {
    platform_.files["a.txt"] = DosLines({"Q"});
    platform_.files["b.txt"] = DosLines({"Q"});
    EXPECT_EQ(RunFiles({"a.txt", "b.txt", "a.txt", "missing", "missing"}, InForm("sarif")),
              kStatusIoFailure);
    const std::string& log = platform_.output;
    const std::string artifacts =
        "],\"artifacts\":[\n{\"location\":{\"uri\":\"a.txt\"},\"length\":3}\n"
        ",{\"location\":{\"uri\":\"b.txt\"},\"length\":3}\n,{\"location\":{\"uri\":\"missing\"}}"
        "\n],";
    EXPECT_NE(log.find(artifacts), std::string::npos) << log;
    const std::string at_a = "\"uri\":\"a.txt\",\"index\":0}";
    // Each run of a.txt has an unknown line and a note.
    EXPECT_EQ(Occurrences(log, "\"uri\":\"a.txt\",\"index\":0}"), 4u);
    EXPECT_EQ(Occurrences(log, "\"uri\":\"b.txt\",\"index\":1}"), 2u);
    EXPECT_NE(log.find("{\"text\":\"missing: ENOENT\"},\"locations\":[{\"physicalLocation\":{"
                       "\"artifactLocation\":{\"uri\":\"missing\",\"index\":2}}}]}\n,{\"level\""),
              std::string::npos)
        << log;
  });
}

// Runs of 1 to 24 FILEs under sixteen sets of names: every name is an artifact of its own, in
// the order met, whatever names share a slot of the log's table of names.
TEST_F(ReportTest, SarifLogGivesEachNameAnArtifactInRunsOfManyFiles) {
  for (size_t count = 1; count <= 24; ++count) {
    for (int set = 0; set < 16; ++set) {
      SCOPED_TRACE(testing::Message() << count << " FILEs, set " << set);
      platform_ = MemoryPlatform();
      std::vector<std::string> names;
      for (size_t i = 0; i < count; ++i) {
        names.push_back("set" + std::to_string(set) + "/db" + std::to_string(i) + ".txt");
        platform_.files[names.back()] = DosLines({"Q"});
      }
      ASSERT_EQ(RunFiles(names, InForm("sarif")), kStatusDone);
      for (size_t i = 0; i < count; ++i) {
        // Its unknown line and its note.
        ASSERT_EQ(Occurrences(platform_.output,
                              "\"uri\":\"" + names[i] + "\",\"index\":" + std::to_string(i) + "}"),
                  2u)
            << names[i];
      }
      ASSERT_EQ(Occurrences(platform_.output, "{\"location\":{\"uri\":"), count);
    }
  }
}

// The rules of the log, one line each in the order of the manual's list: what each finds, what it
// checks, its help in plain text and in Markdown with an example and how to mend it, its level and
// its tags.
TEST_F(ReportTest, SarifRulesSayWhatEachChecksAndHowToMendIt) {
  struct Rule {
    std::string_view id;
    std::string_view level;
    std::string_view tags;
  };
  const Rule rules[] = {
      {"layout", "error", "\"entries\",\"layout\""},
      {"order", "error", "\"entries\",\"order\""},
      {"duplicate", "error", "\"entries\",\"order\""},
      {"unknown", "error", "\"lines\",\"layout\""},
      {"byte-order-mark", "warning", "\"text\",\"encoding\""},
      {"stray-line-feed", "warning", "\"text\",\"line-ends\""},
      {"lone-carriage-return", "warning", "\"text\",\"line-ends\""},
      {"utf-8-text", "warning", "\"text\",\"encoding\""},
      {"long-line", "warning", "\"text\",\"length\""},
      {"ctrl-z", "warning", "\"text\",\"end-of-file\""},
      {"no-entries", "warning", "\"text\",\"content\""},
  };
  Database("");
  ASSERT_EQ(Run({}, InForm("sarif")), kStatusDone);
  const std::string& log = platform_.output;
  ASSERT_EQ(log.compare(0, kSarifHead.size(), kSarifHead), 0);
  const std::vector<std::string> lines =
      Lines(log.substr(kSarifHead.size(), log.find(kSarifResults) - kSarifHead.size()));
  ASSERT_EQ(lines.size(), std::size(rules));
  for (size_t i = 0; i < lines.size(); ++i) {
    const Rule& rule = rules[i];
    const std::string& line = lines[i];
    SCOPED_TRACE(line);
    const std::string opening = std::string(i > 0 ? "," : "") + "{\"id\":\"" +
                                std::string(rule.id) + "\",\"shortDescription\":{\"text\":\"";
    EXPECT_EQ(line.substr(0, opening.size()), opening);
    const std::string closing = "\"defaultConfiguration\":{\"level\":\"" + std::string(rule.level) +
                                "\"},\"properties\":{\"tags\":[" + std::string(rule.tags) +
                                "],\"precision\":\"very-high\",\"problem.severity\":\"" +
                                std::string(rule.level) + "\"}}";
    ASSERT_GE(line.size(), closing.size());
    EXPECT_EQ(line.substr(line.size() - closing.size()), closing);
    // The full description opens both helps, which give an example's lines and the mend.
    const size_t full = line.find("\"},\"fullDescription\":{\"text\":\"");
    const size_t help = line.find("\"},\"help\":{\"text\":\"");
    const size_t markdown = line.find("\",\"markdown\":\"");
    ASSERT_NE(full, std::string::npos);
    ASSERT_NE(help, std::string::npos);
    ASSERT_NE(markdown, std::string::npos);
    const std::string words = line.substr(full + 30, help - full - 30);
    EXPECT_LE(words.size(), 1024u);
    const std::string text = words + "\\n\\nExample:\\n\\n    ";
    const std::string marked = words + "\\n\\n**Example**\\n\\n    ";
    EXPECT_EQ(line.substr(help + 19, text.size()), text);
    EXPECT_EQ(line.substr(markdown + 14, marked.size()), marked);
    EXPECT_NE(line.find("\\n\\nTo mend it: ", help), std::string::npos);
    EXPECT_NE(line.find("\\n\\n**To mend it**: ", markdown), std::string::npos);
  }
  // One rule whole: an example of two lines, and a mend with no command.
  EXPECT_EQ(
      lines[2],
      ",{\"id\":\"duplicate\",\"shortDescription\":{\"text\":\"An ID repeats the last ID of its "
      "level\"},\"fullDescription\":{\"text\":\"Within a level the IDs ascend, so none repeats. "
      "This rule finds an ID equal to the last ID of its level, an entry listed twice or two "
      "entries given one ID, and links to the line that holds the first.\"},\"help\":{\"text\":"
      "\"Within a level the IDs ascend, so none repeats. This rule finds an ID equal to the last "
      "ID of its level, an entry listed twice or two entries given one ID, and links to the line "
      "that holds the first.\\n\\nExample:\\n\\n    S<TAB>4091<TAB>Array controller\\n    "
      "S<TAB>4091<TAB>Array controller (listed twice)\\n\\nTo mend it: Remove the repeated "
      "entry, or give it its own ID.\",\"markdown\":\"Within a level the IDs ascend, so none "
      "repeats. This rule finds an ID equal to the last ID of its level, an entry listed twice or "
      "two entries given one ID, and links to the line that holds the first.\\n\\n**Example**"
      "\\n\\n    S<TAB>4091<TAB>Array controller\\n    S<TAB>4091<TAB>Array controller (listed "
      "twice)\\n\\n**To mend it**: Remove the repeated entry, or give it its own ID.\"},"
      "\"defaultConfiguration\":{\"level\":\"error\"},\"properties\":{\"tags\":[\"entries\","
      "\"order\"],\"precision\":\"very-high\",\"problem.severity\":\"error\"}}");
  // A command that mends it, escaped, as a block of its own.
  EXPECT_NE(lines[6].find("\\n\\nTo mend it: End every line with one CR and one LF.\\n\\n    "
                          "sed -i 's/\\\\r*$/\\\\r/' QUARVEL.TXT\",\"markdown\""),
            std::string::npos)
      << lines[6];
}

// Each result's region ends where what it is about ends; an order or duplicate result links to
// its related location, which has the id its message names; a layout fault gives its reason as
// the message's second sentence and, where one safe mend exists, the fix: on both paths, at every
// block size.
TEST_F(ReportTest, SarifResultsGiveTheirExtentTheirLinkTheirReasonAndTheirFix) {
  const std::string database = DosLines(
      {"V\t0002\tv", "V 000a\tv", "D\t0001\t\"d\"", "D\t0001\td", "X\t0000ABC\tx", "Q \"[x](1)\""});
  const std::string location =
      "\"locations\":[{\"physicalLocation\":{\"artifactLocation\":{"
      "\"uri\":\"db.txt\",\"index\":0},\"region\":";
  const std::string expected =
      "{\"ruleId\":\"layout\",\"ruleIndex\":0,\"level\":\"error\",\"message\":{\"text\":\"Vendor "
      "Entry Error : V 000a\\tv. Byte 2 is a blank, not a TAB.\"}," +
      location +
      "{\"startLine\":2,\"startColumn\":2,\"endLine\":2,\"endColumn\":3}}}],"
      "\"partialFingerprints\":{\"zavtok/v1\":\"layout/vendor/000a:1\"},\"fixes\":[{"
      "\"description\":{\"text\":\"Write a TAB for the blank and the ID in upper case.\"},"
      "\"artifactChanges\":[{\"artifactLocation\":{\"uri\":\"db.txt\",\"index\":0},"
      "\"replacements\":[{\"deletedRegion\":{\"startLine\":2,\"startColumn\":2,\"endLine\":2,"
      "\"endColumn\":7},\"insertedContent\":{\"text\":\"\\t000A\"}}]}]}]}\n"
      ",{\"ruleId\":\"duplicate\",\"ruleIndex\":2,\"level\":\"error\",\"message\":{\"text\":"
      "\"DEVICE 0001, (Vendor 000A) duplicated. The same ID is at [line 3](1).\"}," +
      location +
      "{\"startLine\":4,\"startColumn\":3,\"endLine\":4,\"endColumn\":7}}}],"
      "\"relatedLocations\":[{\"id\":1,\"physicalLocation\":{\"artifactLocation\":{\"uri\":"
      "\"db.txt\",\"index\":0},\"region\":{\"startLine\":3,\"startColumn\":3,\"endLine\":3,"
      "\"endColumn\":7}},\"message\":{\"text\":\"the same ID as line 4\"}}],"
      "\"partialFingerprints\":{\"zavtok/v1\":\"duplicate/device/000A/0001:1\"}}\n"
      ",{\"ruleId\":\"layout\",\"ruleIndex\":0,\"level\":\"error\",\"message\":{\"text\":\"X "
      "Entry Error      : X\\t0000ABC\\tx. The code holds a TAB at byte 10: an X code is 8 "
      "hexadecimal digits.\"}," +
      location +
      "{\"startLine\":5,\"startColumn\":10,\"endLine\":5,\"endColumn\":11}}}],"
      "\"partialFingerprints\":{\"zavtok/v1\":\"layout/xcode/0000ABC:1\"}}\n"
      ",{\"ruleId\":\"unknown\",\"ruleIndex\":3,\"level\":\"error\",\"message\":{\"text\":"
      "\"Unknown line   : Q \\\"[x](1)\\\".\"}," +
      location +
      "{\"startLine\":6,\"startColumn\":1,\"endLine\":6,\"endColumn\":11}}}],"
      "\"partialFingerprints\":{\"zavtok/v1\":\"unknown/000A/0001/----/----/--:1\"}}\n";
  OnBothPaths([&] {
    for (const size_t block : kBlockSizes) {
      platform_ = MemoryPlatform();
      platform_.files["db.txt"] = database;
      EXPECT_EQ(RunFiles({"db.txt"}, InForm("sarif"), {block, kOutputBufferSize}), kStatusDone);
      const std::string& log = platform_.output;
      const size_t results = log.find(kSarifResults) + kSarifResults.size();
      EXPECT_EQ(log.substr(results, expected.size()), expected) << "block " << block;
    }
  });
  // An order fault names the last ID of its level in its link's sentence; a lower-case ID alone
  // has its digits as its fix.
  OnBothPaths([&] {
    platform_.files["db.txt"] = DosLines({"V\t0001\tv", "R\tA1\tr", "R\t1f\tr"});
    EXPECT_EQ(RunFiles({"db.txt"}, InForm("sarif")), kStatusDone);
    const std::string& log = platform_.output;
    EXPECT_NE(log.find("\"text\":\"Rev Entry Error    : R\\t1f\\tr. The ID holds 'f' at byte 4: "
                       "IDs are upper-case hexadecimal digits.\"}"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("\"fixes\":[{\"description\":{\"text\":\"Write the ID in upper case.\"},"),
              std::string::npos);
    EXPECT_NE(log.find("\"deletedRegion\":{\"startLine\":3,\"startColumn\":4,\"endLine\":3,"
                       "\"endColumn\":5},\"insertedContent\":{\"text\":\"F\"}"),
              std::string::npos);
    EXPECT_NE(log.find("\"text\":\"REV 1f (SUBSYS ---- OEM ---- Device ----, Vendor 0001) out "
                       "of order. The REV before it, A1, is at [line 2](1).\"}"),
              std::string::npos)
        << log;
    // The related line's ID field, of a revision's two digits.
    EXPECT_NE(log.find("\"region\":{\"startLine\":2,\"startColumn\":3,\"endLine\":2,"
                       "\"endColumn\":5}},\"message\":{\"text\":\"the REV before it, A1\"}"),
              std::string::npos);
    EXPECT_NE(log.find("\"zavtok/v1\":\"order/revision/0001/----/----/----/1f:1\""),
              std::string::npos);
    EXPECT_EQ(log.find("primaryLocationLineHash"), std::string::npos);
  });
}

// The fingerprints of a log's results, in their order.
std::vector<std::string> Fingerprints(const std::string& log) {
  const std::string key = "\"zavtok/v1\":\"";
  std::vector<std::string> found;
  for (size_t at = log.find(key); at != std::string::npos; at = log.find(key, at + 1)) {
    const size_t start = at + key.size();
    found.push_back(log.substr(start, log.find('"', start) - start));
  }
  return found;
}

// A fingerprint names what a result found, not where it stands or what its line's words say: lines
// put before a fault and words edited in its line keep it; a change of the fault's ID, or of an ID
// above it, makes another. Repeats of one finding are told apart by their count.
TEST_F(ReportTest, SarifFingerprintsSurviveMovedLinesAndEditedWordsButNotAnotherId) {
  const std::vector<std::string> faults = {"V\t0E11\tNorthwind",
                                           "D\t0046\tArray controller",
                                           "D\t0040\tEthernet adapter",
                                           "D\t004f\tSCSI controller",
                                           "O\t0E11\tNorthwind",
                                           "S\t4091\tArray",
                                           "S\t4091\tArray, again",
                                           "S\t4091\tArray, thrice",
                                           "Q unknown words",
                                           "X\t0000cd34\tcode",
                                           "R\t01\tA0",
                                           "R\t01 A0"};
  const std::vector<std::string> expected = {
      "order/device/0E11/0040:1",
      "layout/device/0E11/004f:1",
      "duplicate/subsystem/0E11/004F/0E11/4091:1",
      "duplicate/subsystem/0E11/004F/0E11/4091:2",
      "unknown/0E11/004F/0E11/4091/--:1",
      "layout/xcode/0000cd34:1",
      "layout/revision/0E11/004F/0E11/4091/01:1",
      "duplicate/revision/0E11/004F/0E11/4091/01:1",
  };
  std::vector<std::string> moved = {"; a comment", "", "V\t0001\tAnother vendor",
                                    "D\t0001\tIts device"};
  moved.insert(moved.end(), faults.begin(), faults.end());
  // The words after the second TAB, and the whole of the unknown line.
  std::vector<std::string> edited = faults;
  for (std::string& line : edited) {
    const size_t text = line.find('\t', 2);
    if (text != std::string::npos) line.replace(text + 1, std::string::npos, "other words");
  }
  edited[8] = "Q other words";
  struct Case {
    std::string_view what;
    std::vector<std::string> lines;
    std::vector<std::string> fingerprints;
  };
  std::vector<Case> cases = {
      {"as it is", faults, expected},
      {"with lines before", moved, expected},
      {"with its words edited", edited, expected},
  };
  std::vector<std::string> another_id = faults;
  another_id[3] = "D\t004e\tSCSI controller";
  std::vector<std::string> changed = expected;
  changed[1] = "layout/device/0E11/004e:1";
  for (const size_t i : {2, 3, 4, 6, 7}) changed[i].replace(changed[i].find("004F"), 4, "004E");
  cases.push_back({"with the ID of its fault changed", another_id, changed});
  std::vector<std::string> another_vendor = faults;
  another_vendor[0] = "V\t0E12\tNorthwind";
  std::vector<std::string> moved_vendor = expected;
  for (const size_t i : {0, 1, 2, 3, 4, 6, 7}) {
    moved_vendor[i].replace(moved_vendor[i].find("0E11"), 4, "0E12");
  }
  cases.push_back({"with the vendor's ID changed", another_vendor, moved_vendor});
  for (const Case& c : cases) {
    OnBothPaths([&] {
      platform_ = MemoryPlatform();
      std::string database;
      for (const std::string& line : c.lines) database += line + "\r\n";
      platform_.files["db.txt"] = database;
      EXPECT_EQ(RunFiles({"db.txt"}, InForm("sarif")), kStatusDone);
      EXPECT_EQ(Fingerprints(platform_.output), c.fingerprints) << c.what;
    });
  }
}

// The counts of a database's fingerprints: a key met again counts on, a FILE named again counts
// anew, and a key first met after the table holds its most keys counts no further.
TEST_F(ReportTest, SarifFingerprintsCountRepeatsOfTheKeysTheirTableHolds) {
  // Each vendor's unknown line is a key of its own.
  std::string database;
  const auto vendor = [](size_t id) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string line = "V\t0000\tv\r\n";
    for (size_t digit = 0; digit < 4; ++digit) line[5 - digit] = kDigits[(id >> (4 * digit)) & 15];
    return line;
  };
  for (size_t id = 1; id <= SarifForm::kFingerprintKeys - 1; ++id) database += vendor(id) + "Q\r\n";
  // The table's last key, then two keys it has no room for, each twice.
  const size_t last = SarifForm::kFingerprintKeys;
  database += vendor(last) + "Q\r\n" + vendor(last + 1) + "Q\r\nQ\r\n";
  // A key it holds, met again after the vendor comes back out of order.
  database += vendor(1) + "Q\r\n";
  OnBothPaths([&] {
    platform_.files["db.txt"] = database;
    EXPECT_EQ(RunFiles({"db.txt", "db.txt"}, InForm("sarif")), kStatusDone);
    const std::vector<std::string> fingerprints = Fingerprints(platform_.output);
    ASSERT_EQ(fingerprints.size(), 2 * (last + 4));
    for (size_t run = 0; run < 2; ++run) {
      const auto* of = fingerprints.data() + run * (last + 4);
      EXPECT_EQ(of[0], "unknown/0001/----/----/----/--:1");
      EXPECT_EQ(of[last - 1], "unknown/" + vendor(last).substr(2, 4) + "/----/----/----/--:1");
      EXPECT_EQ(of[last], "unknown/" + vendor(last + 1).substr(2, 4) + "/----/----/----/--:1");
      EXPECT_EQ(of[last + 1], of[last]);
      EXPECT_EQ(of[last + 2], "order/vendor/0001:1");
      EXPECT_EQ(of[last + 3], "unknown/0001/----/----/----/--:2");
    }
  });
}

// A name as the URI of its artifact: a relative name a relative reference, an absolute one a file
// URI with an empty authority whatever slashes it opens with, each byte but the unreserved ones
// and "/" as %HH, the first 1024 bytes of the name.
TEST(SarifUriTest, RelativeNamesStayRelativeAndAbsoluteOnesAreFileUris) {
  const std::pair<std::string, std::string> names[] = {
      {"QUARVEL.TXT", "QUARVEL.TXT"},
      {"data/QUARVEL.TXT", "data/QUARVEL.TXT"},
      {"./a b.txt", "./a%20b.txt"},
      {"a:b/c", "a%3Ab/c"},
      {"(standard input)", "%28standard%20input%29"},
      {"staged/QUARVEL.TXT", "staged/QUARVEL.TXT"},
      {"/srv/pci/QUARVEL.TXT", "file:///srv/pci/QUARVEL.TXT"},
      {"/", "file:///"},
      {"//srv/x", "file:///%2Fsrv/x"},
      {"///x", "file:///%2F%2Fx"},
      {"//evil.example/x", "file:///%2Fevil.example/x"},
      {"/a b/%/\xC3\xA9/\x01\x7F\xFF", "file:///a%20b/%25/%C3%A9/%01%7F%FF"},
      {"/?#[]@!$&'()*+,;=:", "file:///%3F%23%5B%5D%40%21%24%26%27%28%29%2A%2B%2C%3B%3D%3A"},
      {"-._~AZaz09", "-._~AZaz09"},
      {"/" + std::string(1100, 'n'), "file:///" + std::string(1023, 'n')},
      {std::string(1100, '%'),
       [] {
         std::string uri;
         for (int i = 0; i < 1024; ++i) uri += "%25";
         return uri;
       }()},
  };
  for (const auto& [name, uri] : names) {
    char out[kUriRoom];
    const size_t size = UriReference(name, out);
    EXPECT_EQ(std::string(out, size), uri) << name.substr(0, 20);
    // No reference that names a host: neither a network-path reference nor a file URI with an
    // authority.
    EXPECT_NE(std::string_view(out, size).substr(0, 2), "//") << name.substr(0, 20);
    if (uri.starts_with("file:")) {
      EXPECT_EQ(std::string_view(out, size).substr(0, 8), "file:///");
    }
  }
}

// The log names an absolute FILE and an absolute label by their file URIs, on both paths.
TEST_F(ReportTest, SarifLogNamesAbsoluteNamesByFileUris) {
  OnBothPaths([&] {
    platform_.files["/srv/pci/QUARVEL.TXT"] = DosLines({"Q"});
    platform_.standard_input = DosLines({"Q"});
    RunOptions options = InForm("sarif");
    options.label = "//evil.example/x";
    EXPECT_EQ(RunFiles({"/srv/pci/QUARVEL.TXT", "-"}, options), kStatusDone);
    const std::string& log = platform_.output;
    EXPECT_EQ(Occurrences(log, "\"uri\":\"file:///srv/pci/QUARVEL.TXT\",\"index\":0}"), 2u) << log;
    EXPECT_EQ(Occurrences(log, "\"uri\":\"file:///%2Fevil.example/x\",\"index\":1}"), 2u) << log;
    EXPECT_NE(log.find("],\"artifacts\":[\n{\"location\":{\"uri\":\"file:///srv/pci/QUARVEL.TXT\"},"
                       "\"length\":3}\n,{\"location\":{\"uri\":\"file:///%2Fevil.example/x\"},"
                       "\"length\":3}\n]"),
              std::string::npos);
    // A note names it as it was given.
    EXPECT_NE(log.find("\"text\":\"//evil.example/x holds no entry line.\""), std::string::npos);
  });
}

// A database of random lines made of the bytes that matter to the format, the columns and the
// escapes.
std::string RandomDatabase(std::mt19937& random) {
  static const std::string kPieces[] = {
      "V\t", "D\t",  "O\t",      "S\t",         "R\t",  "X\t",  "0001", "00FF", "0a1F",
      "12",  "A1",   "\t",       " ",           "name", "\"",   "\\",   "%",    ":",
      ",",   "\xE1", "\xC3\xA9", "\x01",        "\x7F", "\x1B", ";",    "G",    "0000AB12",
      "\n",  "\r",   "\r\n",     "\r\nV\t0002", "1",    "3",    "5",    "F",    "\t\t"};
  std::string bytes;
  if (random() % 8 == 0) bytes += "\xEF\xBB\xBF";
  const int lines = static_cast<int>(random() % 60);
  for (int line = 0; line < lines; ++line) {
    if (random() % 40 == 0) bytes += std::string(250 + random() % 20, 'x');
    const int pieces = static_cast<int>(random() % 7);
    for (int piece = 0; piece < pieces; ++piece) bytes += kPieces[random() % std::size(kPieces)];
    bytes += "\r\n";
  }
  if (random() % 8 == 0) bytes += "\x1A" + std::string(random() % 3, 'z');
  return bytes;
}

// Every form writes the same bytes on both paths, in the same writes, whatever the database, the
// block and the buffer, and with a read failing part-way.
TEST_F(ReportTest, EveryFormAgreesOnBothPathsOverRandomDatabases) {
  std::mt19937 random(2022);
  for (int i = 0; i < 150; ++i) {
    const std::string database = RandomDatabase(random);
    const BufferSizes sizes = {1 + random() % 70, 1 + random() % 300};
    const int fail_read = random() % 4 == 0 ? static_cast<int>(random() % 20) : -1;
    for (FormId form = 0; form < kFormCount; ++form) {
      for (const bool line_numbers : {false, true}) {
        RunOptions options = {.line_numbers = line_numbers, .form = form};
        std::string outputs[2];
        std::string errors[2];
        int statuses[2] = {};
        int writes[2] = {};
        OnBothPaths([&] {
          platform_.files["db.txt"] = database;
          platform_.fail_read = fail_read;
          // On a character device each line is written as it ends: the writes show where.
          platform_.output_is_character_device = i % 2 == 0;
          const int path = path_ == CodePath::Plain;
          statuses[path] = RunFiles({"db.txt", "db.txt"}, options, sizes);
          outputs[path] = platform_.output;
          errors[path] = platform_.errors;
          writes[path] = platform_.writes;
        });
        SCOPED_TRACE(testing::PrintToString(database));
        ASSERT_EQ(outputs[0], outputs[1]) << kFormNames[form].name << ", block " << sizes.read_block
                                          << ", buffer " << sizes.output_buffer;
        ASSERT_EQ(errors[0], errors[1]);
        ASSERT_EQ(statuses[0], statuses[1]);
        ASSERT_EQ(writes[0], writes[1]);
      }
    }
  }
}

// A name longer than the lines show is cut in every form alike on both paths: at 1024 bytes of
// its form in the gcc and github forms, never inside an escape, and at 1024 of its bytes in the
// json and sarif forms, whose objects then no longer fit the channel's room for one line.
TEST_F(ReportTest, LongNamesAreCutAlikeOnBothPaths) {
  const std::string name = std::string(1021, 'n') + "\x01" + std::string(200, 'm');
  const std::string database = DosLines({"V\t0002\tv", "V\t0001 x", "Q"});
  struct Case {
    std::string_view form;
    std::string opening;
  };
  const Case cases[] = {
      {"gcc", std::string(1021, 'n') + ":2:7: error: "},
      // Its whole name does not fit a command's file: it names none, rather than another path.
      {"github", "::error line=2,col=7,"},
      {"json", "{\"file\":\"" + std::string(1021, 'n') + "\\u0001mm\",\"line\":2,"},
  };
  for (const Case& c : cases) {
    std::string outputs[2];
    OnBothPaths([&] {
      platform_.files[name] = database;
      EXPECT_EQ(RunFiles({name}, InForm(c.form)), kStatusDone);
      outputs[path_ == CodePath::Plain] = platform_.output;
      EXPECT_EQ(platform_.output.substr(0, c.opening.size()), c.opening) << c.form;
    });
    EXPECT_EQ(outputs[0], outputs[1]) << c.form;
  }
  std::string outputs[2];
  OnBothPaths([&] {
    platform_.files[name] = database;
    EXPECT_EQ(RunFiles({name}, InForm("sarif")), kStatusDone);
    outputs[path_ == CodePath::Plain] = platform_.output;
    EXPECT_NE(platform_.output.find("\"uri\":\"" + std::string(1021, 'n') + "%01mm\",\"index\":0}"),
              std::string::npos);
  });
  EXPECT_EQ(outputs[0], outputs[1]);
}

// The json form's fast writer composes an object in the channel's room only when the name leaves
// room for the longest: names whose JSON string takes from a few hundred to a few thousand bytes,
// beside the longest escaped echo, give the plain writer's bytes whatever room the buffer has.
TEST_F(ReportTest, JsonObjectsOfLongNamesFitWhereverTheyAreComposed) {
  const std::string echo = "V\t" + std::string(60, '\x01');
  const std::string database = DosLines({echo, "V\t0001\tv", "V\t0000\tv"});
  for (const size_t controls : {50, 150, 200, 250, 300, 400, 1000}) {
    const std::string name = std::string(controls, '\x01') + ".txt";
    for (const size_t buffer : {size_t{1}, size_t{3000}, kOutputBufferSize}) {
      std::string outputs[2];
      OnBothPaths([&] {
        platform_.files[name] = database;
        EXPECT_EQ(RunFiles({name}, InForm("json"), {kReadBlockSize, buffer}), kStatusDone);
        outputs[path_ == CodePath::Plain] = platform_.output;
      });
      EXPECT_EQ(outputs[0], outputs[1]) << controls << " control bytes, buffer " << buffer;
      EXPECT_EQ(std::count(outputs[0].begin(), outputs[0].end(), '\n'), 3);
    }
  }
}

// A name in the json form: its valid UTF-8 characters as themselves, escaped, above U+FFFF as a
// surrogate pair, and any other byte (a stray continuation, a cut sequence, an overlong form, a
// surrogate, past U+10FFFF) as its code page 437 character.
TEST_F(ReportTest, JsonNamesAreUnicode) {
  const std::pair<std::string, std::string> names[] = {
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", R"(caf\u00e9 \u20ac \ud83d\ude00)"},
      {"\x80\xC3 \xC0\xAF \xED\xA0\x80 \xF4\x90\x80\x80",
       R"(\u00c7\u251c \u2514\u00bb \u03c6\u00e1\u00c7 \u2320\u00c9\u00c7\u00c7)"},
      {"\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xF0\x90\x80\x80\xF4\x8F\xBF\xBF",
       R"(\u0080\u07ff\u0800\uffff\ud800\udc00\udbff\udfff)"},
      {"\xE0\x80\x80\xC1\xBF", R"(\u03b1\u00c7\u00c7\u2534\u2510)"},
      {"a\xE2\x82", R"(a\u0393\u00e9)"},
      {"a\"b\\c\td\x01/ e", R"(a\"b\\c\td\u0001/ e)"},
      // Cut at 1024 bytes inside a character: the lead byte is no character of its own.
      {std::string(1023, 'n') + "\xC3\xA9", std::string(1023, 'n') + R"(\u251c)"},
  };
  for (const auto& [name, json] : names) {
    platform_ = MemoryPlatform();
    platform_.files[name] = "";
    EXPECT_EQ(RunFiles({name}, InForm("json")), kStatusDone);
    // The name as the "file" and inside the note's text.
    EXPECT_EQ(platform_.output.substr(0, platform_.output.find('\n')),
              "{\"file\":\"" + json + "\",\"line\":1,\"column\":1,\"note\":\"" + json +
                  " holds no entry line\",\"count\":0}")
        << name;
  }
}

// Each kind of finding, alone in a database and wherever it stands among the FILEs, ends a run
// with --strict with status 3 in every form, on both paths: the form's base counts what both
// paths hand it, so no form can let a finding pass --strict.
TEST_F(ReportTest, EveryFindingFailsStrictInEveryForm) {
  const std::string clean = DosLines({"V\t0001\tv"});
  const std::string faulty[] = {
      DosLines({"V\t000a\tv"}),                // a layout fault
      DosLines({"V\t0002\tv", "V\t0001\tv"}),  // an order fault
      DosLines({"V\t0001\tv", "V\t0001\tv"}),  // a duplicate
      DosLines({"Q"}),                         // a line of no known kind
      "V\t0001\tv\n",                          // a note alone
  };
  for (FormId form = 0; form < kFormCount; ++form) {
    for (const std::string& database : faulty) {
      for (const bool first : {true, false}) {
        OnBothPaths([&] {
          platform_.files["clean.txt"] = clean;
          platform_.files["faulty.txt"] = database;
          const std::vector<std::string> names =
              first ? std::vector<std::string>{"faulty.txt", "clean.txt"}
                    : std::vector<std::string>{"clean.txt", "faulty.txt"};
          EXPECT_EQ(RunFiles(names, {.form = form, .strict = true}), kStatusFindings)
              << kFormNames[form].name << ", " << database;
          EXPECT_EQ(RunFiles({"clean.txt"}, {.form = form, .strict = true}), kStatusDone)
              << kFormNames[form].name;
        });
      }
    }
  }
}

// Gives no block of fewer than 64 words: the reader's buffers, never the log's few records.
uint64_t* NoSmallBlocks(size_t count) {
  return count < 64 ? nullptr : NewZeroedWords(count);
}

// Gives every block but the log's table of fingerprints.
uint64_t* NoTableOfFingerprints(size_t count) {
  return count == SarifForm::kFingerprintTableWords ? nullptr : NewZeroedWords(count);
}

// The memory the log keeps for the run, its records or its table of fingerprints, cannot be had:
// the run fails as its output does.
TEST_F(ReportTest, SarifLogWithoutItsMemoryFailsAsTheOutput) {
  for (const WordSource words : {NoSmallBlocks, NoTableOfFingerprints}) {
    for (const CodePath path : {CodePath::Fast, CodePath::Plain}) {
      platform_ = MemoryPlatform();
      Database(DosLines({"Q"}));
      EXPECT_EQ(CheckDatabases(platform_, InForm("sarif"), {}, {{}, path, words}),
                kStatusIoFailure);
      EXPECT_EQ(platform_.output, "");
      EXPECT_EQ(platform_.errors, "zavtok: standard output: ENOMEM\n");
      EXPECT_EQ(platform_.open_handles, 0);
    }
  }
}

}  // namespace
}  // namespace zavtok
