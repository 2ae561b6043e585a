// The GitHub Actions workflow of doc/, run here as the runner runs it on the sample database,
// which has faults of every kind: each `run:` step but the one that installs ZAVTOK, its script
// given to `bash -e` as GitHub's default shell does (no pipefail, so a filter after zavtok would
// hide its status), the built program first on PATH. The SARIF step writes a log that python3's
// json reads and passes, so that the upload after it runs; the check step writes one annotation
// per finding and fails the job.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/process.h"
#include "e2e/tool_run.h"

namespace zavtok {
namespace {

const std::string kWorkflow = ZAVTOK_SOURCE_DIR "/doc/github-workflow.yml";

// Reads the workflow twice where PyYAML is installed, with it and with a careful reader of the
// few YAML shapes the file is written in (block mappings and sequences, literal blocks, plain and
// quoted scalars, comments), and fails when the two differ; without PyYAML the careful reader
// alone. Checks what the runner and code scanning need, writes each `run:` step's script to
// DIRECTORY/ID.sh and prints `step ID CONDITION` for each, in order, and `sarif_file PATH`.
constexpr char kReadWorkflow[] = R"(import os, re, sys

def careful(text):
    lines = text.split('\n')
    def skip(i):
        while i < len(lines) and (not lines[i].strip() or lines[i].lstrip().startswith('#')):
            i += 1
        return i
    def indent(i):
        return len(lines[i]) - len(lines[i].lstrip(' '))
    def item(i, at):
        return i < len(lines) and indent(i) == at and lines[i][at:at + 2] == '- '
    def scalar(s):
        s = s.strip()
        if s[:1] in ('"', "'"):
            end = s.index(s[0], 1)
            assert s[end + 1:].strip()[:1] in ('', '#'), s
            return s[1:end]
        s = re.split(r'\s#', s)[0].rstrip()
        if re.fullmatch(r'-?[0-9]+', s):
            return int(s)
        return {'': None, 'true': True, 'false': False}.get(s, s)
    def node(i, at):
        i = skip(i)
        if item(i, at):
            items = []
            while item(i, at):
                lines[i] = lines[i][:at] + '  ' + lines[i][at + 2:]
                value, i = node(i, at + 2)
                items.append(value)
                i = skip(i)
            return items, i
        mapping = {}
        while i < len(lines) and indent(i) == at and not item(i, at):
            key, colon, rest = lines[i][at:].partition(':')
            assert colon and key not in mapping, lines[i]
            if rest.strip() == '|':
                i += 1
                block = []
                while i < len(lines) and (not lines[i].strip() or indent(i) > at):
                    block.append(lines[i])
                    i += 1
                while block and not block[-1].strip():
                    block.pop()
                cut = len(block[0]) - len(block[0].lstrip(' '))
                mapping[key] = '\n'.join(line[cut:] for line in block) + '\n'
            elif scalar(rest) is not None:
                mapping[key] = scalar(rest)
                i += 1
            else:
                j = skip(i + 1)
                if j < len(lines) and (indent(j) > at or item(j, at)):
                    mapping[key], i = node(j, indent(j))
                else:
                    mapping[key], i = None, i + 1
            i = skip(i)
        return mapping, i
    workflow, end = node(0, 0)
    assert end == len(lines), 'the careful reader stopped at line %d' % (end + 1)
    return workflow

text = open(sys.argv[1], encoding='utf-8').read()
workflow = careful(text)
try:
    import yaml
except ImportError:
    yaml = None
if yaml:
    # YAML 1.1 reads the key `on` as true; the runner reads it as the name it is.
    loaded = {('on' if key is True else key): value for key, value in yaml.safe_load(text).items()}
    assert loaded == workflow, 'PyYAML and the careful reader differ: %r %r' % (loaded, workflow)
assert {'push', 'pull_request'} <= set(workflow['on']), workflow['on']
assert workflow['permissions']['security-events'] == 'write', 'upload-sarif may not upload'
jobs = workflow['jobs']
assert len(jobs) == 1, 'one job'
job = next(iter(jobs.values()))
assert 'defaults' not in workflow and 'defaults' not in job, 'a default shell set'
uploads = [step for step in job['steps']
           if step.get('uses', '').startswith('github/codeql-action/upload-sarif@')]
assert len(uploads) == 1, 'one upload-sarif step'
for step in job['steps']:
    if 'run' not in step:
        continue
    assert 'shell' not in step, 'step %s sets its shell' % step['id']
    assert '${{' not in step['run'], 'step %s holds an expression' % step['id']
    with open(os.path.join(sys.argv[2], step['id'] + '.sh'), 'w', encoding='utf-8') as script:
        script.write(step['run'])
    print('step', step['id'], step.get('if', ''))
print('sarif_file', uploads[0]['with']['sarif_file'])
)";

// The facts of a SARIF log that code scanning reads, one line each.
constexpr char kReadSarif[] = R"(import json, sys
log = json.load(open(sys.argv[1], 'rb'))
run, = log['runs']
results = run['results']
where = results[0]['locations'][0]['physicalLocation']
print(log['version'], run['tool']['driver']['name'])
print(len(results), 'results', ' '.join(sorted({result['level'] for result in results})))
print(where['artifactLocation']['uri'], where['region']['startLine'],
      where['region']['startColumn'])
print('successful', run['invocations'][0]['executionSuccessful'])
)";

struct Step {
  std::string id;
  std::string condition;
};

// Whether `line` is a workflow command on the sample as GitHub reads one:
// ::(error|warning|notice) file=QUARVEL.TXT,line=N,col=N[,title=T]::MESSAGE, N from 1 on, T
// without ',' or ':', MESSAGE not empty.
bool IsWorkflowCommand(std::string_view line) {
  const auto take = [&line](std::string_view word) {
    if (!line.starts_with(word)) return false;
    line.remove_prefix(word.size());
    return true;
  };
  const auto number = [&line] {
    if (line.empty() || line[0] < '1' || line[0] > '9') return false;
    while (!line.empty() && line[0] >= '0' && line[0] <= '9') line.remove_prefix(1);
    return true;
  };
  if (!take("::error ") && !take("::warning ") && !take("::notice ")) return false;
  if (!take("file=QUARVEL.TXT,line=") || !number() || !take(",col=") || !number()) return false;
  if (take(",title=")) {
    const size_t end = line.find_first_of(",:");
    if (end == std::string_view::npos) return false;
    line.remove_prefix(end);
  }
  return take("::") && !line.empty();
}

TEST(CiWorkflowTest, TheWorkflowsStepsUploadTheLogAndFailOnTheSample) {
  ToolShell shell;
  if (FindProgram("bash").empty()) GTEST_SKIP() << "bash is not installed";
  if (FindProgram("python3").empty()) GTEST_SKIP() << "python3 is not installed";
  ScratchDirectory scripts;
  ScratchDirectory workspace;  // the checkout of the database's repository
  workspace.Write("QUARVEL.TXT", ReadFile(ZAVTOK_SAMPLE));

  const Outcome read =
      shell.Run(scripts.path(), {"python3", "-c", kReadWorkflow, kWorkflow, scripts.path()});
  ASSERT_EQ(read.status, 0) << read.errors;
  std::vector<Step> steps;
  std::string sarif_file;
  std::istringstream lines(read.output);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string what;
    words >> what;
    if (what == "sarif_file") {
      words >> sarif_file;
    } else {
      Step step;
      words >> step.id;
      std::getline(words >> std::ws, step.condition);
      steps.push_back(step);
    }
  }

  // Each step's status on the sample; the install step fetches and builds, so it is not run here.
  const std::map<std::string, int> expected = {{"sarif", 0}, {"check", 3}};
  std::map<std::string, Outcome> ran;
  std::string seen;  // each step run and its status, for a failure's message
  bool failed = false;
  for (const Step& step : steps) {
    if (step.id == "install") continue;
    // As the runner does: after a failed step only a step whose condition asks for it runs.
    if (failed && step.condition.find("always()") == std::string::npos &&
        step.condition.find("failure()") == std::string::npos) {
      continue;
    }
    const Outcome outcome =
        shell.Run(workspace.path(), {"bash", "-e", scripts / (step.id + ".sh")});
    failed = failed || outcome.status != 0;
    ran.emplace(step.id, outcome);
    seen += step.id + ": status " + std::to_string(outcome.status) + "\n" + outcome.errors;
  }
  ASSERT_EQ(ran.size(), expected.size()) << seen;
  for (const auto& [id, status] : expected) {
    ASSERT_EQ(ran.count(id), 1u) << "step " << id << " did not run";
    EXPECT_EQ(ran.at(id).status, status) << "step " << id << ": " << ran.at(id).errors;
    EXPECT_EQ(ran.at(id).errors, "") << "step " << id;
  }
  // The upload comes after the SARIF step, and the failing check after both, so that a faulty
  // database still gets its log uploaded.
  ASSERT_FALSE(steps.empty());
  EXPECT_EQ(steps.back().id, "check");

  // The annotations: workflow commands alone, one ::error per diagnostic of the sample.
  const std::string& annotations = ran.at("check").output;
  std::istringstream commands(annotations);
  int errors = 0;
  for (std::string line; std::getline(commands, line);) {
    EXPECT_TRUE(IsWorkflowCommand(line)) << line;
    errors += line.rfind("::error ", 0) == 0;
  }
  EXPECT_EQ(errors, 14) << annotations;
  EXPECT_EQ(annotations.substr(0, annotations.find('\n')),
            "::error file=QUARVEL.TXT,line=16,col=3,title=zavtok::SUBSYS 4091 (OEM 0E11 Device "
            "0046, Vendor 0E11) duplicated");

  // The log the upload step takes, as the SARIF step wrote it.
  ASSERT_FALSE(sarif_file.empty());
  const Outcome sarif = shell.Run(workspace.path(), {"python3", "-c", kReadSarif, sarif_file});
  ASSERT_EQ(sarif.status, 0) << sarif.errors;
  EXPECT_EQ(sarif.output,
            "2.1.0 zavtok\n"
            "14 results error\n"
            "QUARVEL.TXT 16 3\n"
            "successful True\n");
}

}  // namespace
}  // namespace zavtok
