#include "e2e/tool_run.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>

namespace zavtok {

ToolShell::ToolShell() : env_(FindProgram("env")), timeout_(FindProgram("timeout")) {
  if (env_.empty() || timeout_.empty()) std::abort();  // coreutils are everywhere a test runs
  if (symlink(ZAVTOK_BINARY, (bin_ / "zavtok").c_str()) != 0) std::abort();
  const char* path = std::getenv("PATH");
  path_ = "PATH=" + bin_.path() + (path == nullptr ? "" : std::string(":") + path);
}

Outcome ToolShell::Run(const std::string& directory, const std::vector<std::string>& command,
                       const std::vector<std::string>& environment) const {
  Launch launch;
  launch.directory = directory;
  // A run inside a git hook or with the user's settings would see another repository or other
  // hooks: the variables that point git elsewhere go, and neither the system's nor the user's
  // configuration is read.
  launch.arguments = {"-u",
                      "GIT_DIR",
                      "-u",
                      "GIT_WORK_TREE",
                      "-u",
                      "GIT_INDEX_FILE",
                      "-u",
                      "GIT_OBJECT_DIRECTORY",
                      path_,
                      "GIT_CONFIG_NOSYSTEM=1",
                      "GIT_CONFIG_GLOBAL=/dev/null",
                      "GIT_AUTHOR_NAME=zavtok test",
                      "GIT_AUTHOR_EMAIL=test@zavtok.invalid",
                      "GIT_COMMITTER_NAME=zavtok test",
                      "GIT_COMMITTER_EMAIL=test@zavtok.invalid"};
  launch.arguments.insert(launch.arguments.end(), environment.begin(), environment.end());
  launch.arguments.insert(launch.arguments.end(),
                          {timeout_, "-k", "5", std::to_string(kToolDeadlineSeconds)});
  launch.arguments.insert(launch.arguments.end(), command.begin(), command.end());
  return RunProgram(env_, launch);
}

}  // namespace zavtok
