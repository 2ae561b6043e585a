/*
 * Runs a program in a child process and gathers what it printed and how it ended, with helpers
 * that find programs, make scratch directories and read files. RunProgram makes its pipes, forks,
 * lets Place set the child's standard input and output, and drains the pipes through ReadAll
 * before it waits for the child. Failures to set up a pipe or a scratch directory abort the test
 * process, while those in the child show up as exit statuses 125 to 127.
 */
#include "e2e/process.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace zavtok {

std::string ReadAll(int fd) {
  std::string text;
  char buffer[65536];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    // A signal may interrupt the read before any byte arrives; that is not the end of the data.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  return text;
}

namespace {

// In the child: puts `handle` on descriptor `fd`.
void Place(const Handle& handle, int fd, int pipe_end, int flags) {
  if (handle.kind == Handle::kClosed) {
    close(fd);
  } else if (handle.kind == Handle::kPath) {
    // The child has already changed directory, so a relative path is taken from launch.directory.
    const int opened = open(handle.path.c_str(), flags, 0644);
    if (opened < 0) _exit(126);
    dup2(opened, fd);
    close(opened);
  } else {
    dup2(pipe_end, fd);
  }
}

}  // namespace

std::string FindProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  const std::string directories = path == nullptr ? "" : path;
  // The bound includes size() so that an empty last entry is tried too: "/bin:" gives /bin, then
  // the current directory, as an unset PATH does.
  for (size_t start = 0; start <= directories.size();) {
    const size_t end = std::min(directories.find(':', start), directories.size());
    const std::string candidate =
        (end == start ? "." : directories.substr(start, end - start)) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return "";
}

Outcome RunProgram(const std::string& program, const Launch& launch) {
  int out_pipe[2];
  int err_pipe[2];
  if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) std::abort();
  if (launch.reader_gone) {
    close(out_pipe[0]);
    out_pipe[0] = -1;
  }
  const pid_t child = fork();
  if (child == 0) {
    // An ignored SIGPIPE would stay ignored across execv, so the default is put back.
    signal(SIGPIPE, SIG_DFL);
    if (chdir(launch.directory.c_str()) != 0) _exit(125);
    Place(launch.input, STDIN_FILENO, -1, O_RDONLY);
    Place(launch.output, STDOUT_FILENO, out_pipe[1], O_WRONLY | O_CREAT | O_TRUNC);
    dup2(err_pipe[1], STDERR_FILENO);
    // A leftover read end in the child would count as a reader of its own pipe. The test passes
    // over the -1 of reader_gone and the standard descriptors.
    for (int fd : {out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]}) {
      if (fd > STDERR_FILENO) close(fd);
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : launch.arguments)
      argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  // While the parent holds a write end, ReadAll never sees the end of the pipe.
  close(out_pipe[1]);
  close(err_pipe[1]);
  Outcome outcome{};
  if (out_pipe[0] >= 0) {
    outcome.output = ReadAll(out_pipe[0]);
    close(out_pipe[0]);
  }
  outcome.errors = ReadAll(err_pipe[0]);
  close(err_pipe[0]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // A child ended by SIGTERM (15) gives 143.
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return outcome;
}

ScratchDirectory::ScratchDirectory() {
  std::string pattern = std::filesystem::temp_directory_path().string() + "/zavtok-test-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  path_ = pattern;
}

ScratchDirectory::~ScratchDirectory() {
  std::error_code ignored;
  // A test may have taken the owner's permissions away, which would keep remove_all from emptying
  // the directory.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

void ScratchDirectory::Write(const std::string& name, const std::string& bytes) const {
  std::ofstream file(*this / name, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

bool ReadsAhead(size_t size) {
  // Decimal digits alone, as the program takes them; any other value leaves its own threshold.
  const char* from = std::getenv("ZAVTOK_READ_AHEAD_FROM");
  // Eighteen digits always fit in 64 bits, so strtoull below cannot overflow.
  if (from == nullptr || *from == '\0' || std::strlen(from) > 18) return false;
  for (const char* at = from; *at != '\0'; ++at) {
    if (*at < '0' || *at > '9') return false;
  }
  return size >= std::strtoull(from, nullptr, 10);
}

}  // namespace zavtok
