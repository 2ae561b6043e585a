// Runs the built zavtok as a user would: in a directory of its own, with its standard handles set
// by the test, and gives back its exit status, standard output and standard error.
#ifndef ZAVTOK_TESTS_E2E_PROCESS_H_
#define ZAVTOK_TESTS_E2E_PROCESS_H_

#include <string>
#include <vector>

namespace zavtok {

// Where a standard handle of the child goes.
struct Handle {
  enum Kind { kClosed, kPath, kPipe } kind;
  std::string path;  // for kPath
};

inline Handle Closed() {
  return {Handle::kClosed, ""};
}
inline Handle Path(std::string path) {
  return {Handle::kPath, std::move(path)};
}
inline Handle Pipe() {
  return {Handle::kPipe, ""};
}

struct Launch {
  std::string directory;
  Handle input = Path("/dev/null");
  Handle output = Pipe();
  std::vector<std::string> arguments;
  // Standard output is a pipe whose reading end is closed before the child starts.
  bool reader_gone = false;
};

struct Outcome {
  int status;          // the exit status, or 128 plus the signal that ended the child
  std::string output;  // what came through the pipe, for Pipe()
  std::string errors;  // standard error
};

Outcome RunProgram(const std::string& program, const Launch& launch);

// The path of `name` in the directories of PATH, or "" where it is in none.
std::string FindProgram(const std::string& name);

// A fresh directory under the system's temporary directory, removed with everything in it.
class ScratchDirectory {
 public:
  ScratchDirectory();
  ~ScratchDirectory();
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  void Write(const std::string& name, const std::string& bytes) const;

 private:
  std::string path_;
};

std::string ReadFile(const std::string& path);

// The bytes a run of the built program reads ahead of the block it checks, for a FILE it reads
// ahead (ReadsAhead): two blocks of 256 KiB.
inline constexpr size_t kBytesReadAhead = 2 * 256 * 1024;

// Whether the built program reads a FILE of `size` bytes ahead, on a thread of its own: where the
// suite runs with ZAVTOK_READ_AHEAD_FROM set to at most `size` (.ci/run sets 0). Without it, no
// file of the tests is as large as the program's own threshold of 32 MiB.
bool ReadsAhead(size_t size);

// Everything `fd` gives until its writing end is closed everywhere, interrupted reads retried.
// Call it once the writer is known to be gone (the child has ended), or it waits for it.
std::string ReadAll(int fd);

}  // namespace zavtok

#endif  // ZAVTOK_TESTS_E2E_PROCESS_H_
