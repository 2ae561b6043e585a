// Runs a tool nobody here wrote (git, pre-commit, bash, python3) as a user's shell would, with the
// built program as the `zavtok` on PATH, the user's git settings left out, and a deadline.
#ifndef ZAVTOK_TESTS_E2E_TOOL_RUN_H_
#define ZAVTOK_TESTS_E2E_TOOL_RUN_H_

#include <string>
#include <vector>

#include "e2e/process.h"

namespace zavtok {

// How long a tool may take before the test gives up on it and fails.
constexpr int kToolDeadlineSeconds = 60;

class ToolShell {
 public:
  ToolShell();  // a directory whose `zavtok` is the built program, first on PATH from now on
  // Runs `command` (its program found on PATH) in `directory`, standard input /dev/null, with
  // `environment`'s NAME=VALUE set as well; status 124 when the deadline passed.
  Outcome Run(const std::string& directory, const std::vector<std::string>& command,
              const std::vector<std::string>& environment = {}) const;

 private:
  ScratchDirectory bin_;
  std::string env_;
  std::string timeout_;
  std::string path_;
};

}  // namespace zavtok

#endif  // ZAVTOK_TESTS_E2E_TOOL_RUN_H_
