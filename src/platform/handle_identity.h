// Whether standard input and standard output are one open file, decided from what the system
// answered about the two descriptors. Makes no system call itself: the caller gathers the answers.
#ifndef ZAVTOK_PLATFORM_HANDLE_IDENTITY_H_
#define ZAVTOK_PLATFORM_HANDLE_IDENTITY_H_

#include <sys/stat.h>

namespace zavtok {

// What the system said about one descriptor.
struct HandleFacts {
  bool open = false;          // the descriptor is in use
  bool status_known = false;  // fstat(2) succeeded and `status` holds its answer
  struct stat status {};
  bool terminal = false;      // isatty(3)
  dev_t terminal_device = 0;  // for a terminal: the device behind it, also for /dev/tty
};

// The kernel's answer to whether two descriptors share one open file description (kcmp(2)):
// refused where the kernel lacks the call or the process may not make it.
enum class OpenFileAnswer { Same, Different, Refused };

// True when `input` and `output` are not the same open file. Two closed descriptors are the
// same; one terminal on both counts as the same open file however it was opened; where the
// kernel refuses to tell, the same file (device and inode) is the nearest answer.
bool DifferentOpenFiles(const HandleFacts& input, const HandleFacts& output, OpenFileAnswer kernel);

}  // namespace zavtok

#endif  // ZAVTOK_PLATFORM_HANDLE_IDENTITY_H_
