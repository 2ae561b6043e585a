#include "platform/handle_identity.h"

#include <gtest/gtest.h>

namespace zavtok {
namespace {

constexpr HandleFacts kClosed{};

// An open descriptor on inode `inode` of device `device`.
HandleFacts File(dev_t device, ino_t inode) {
  HandleFacts handle;
  handle.open = true;
  handle.status_known = true;
  handle.status.st_dev = device;
  handle.status.st_ino = inode;
  return handle;
}

// The same, a terminal whose device is `terminal`.
HandleFacts Terminal(dev_t device, ino_t inode, dev_t terminal) {
  HandleFacts handle = File(device, inode);
  handle.terminal = true;
  handle.terminal_device = terminal;
  return handle;
}

// An open descriptor whose fstat failed.
HandleFacts Unknown() {
  HandleFacts handle;
  handle.open = true;
  return handle;
}

// Devices and inodes as a system gives them: files on one disk, terminals whose nodes live in
// /dev/pts and /dev, and two pseudo-terminals.
constexpr dev_t kDisk = 0x803, kOtherDisk = 0x811, kPts = 0x19, kDev = 0x5;
constexpr dev_t kFirstPty = 0x8800, kSecondPty = 0x8801;

TEST(DifferentOpenFilesTest, DecidesFromWhatTheSystemSaid) {
  using enum OpenFileAnswer;
  struct Case {
    const char* what;
    HandleFacts input, output;
    OpenFileAnswer kernel;
    bool differ;
  };
  const Case cases[] = {
      {"both closed", kClosed, kClosed, Refused, false},
      {"input closed", kClosed, File(kDisk, 12), Refused, true},
      {"output closed", File(kDisk, 12), kClosed, Refused, true},
      {"one open file", File(kDisk, 12), File(kDisk, 12), Same, false},
      {"one open file whose status is unknown", Unknown(), Unknown(), Same, false},
      {"one file opened twice", File(kDisk, 12), File(kDisk, 12), Different, true},
      {"input status unknown", Unknown(), File(kDisk, 12), Different, true},
      {"output status unknown, kernel refused", File(kDisk, 12), Unknown(), Refused, true},
      // An unknown status is no device and inode of 0: nothing can say the two are one file.
      {"both statuses unknown, kernel refused", Unknown(), Unknown(), Refused, true},
      {"input status unknown, a file at device 0, inode 0, kernel refused", Unknown(), File(0, 0),
       Refused, true},
      {"a terminal opened twice", Terminal(kPts, 3, kFirstPty), Terminal(kPts, 3, kFirstPty),
       Different, false},
      {"a terminal by its name and as /dev/tty", Terminal(kPts, 3, kFirstPty),
       Terminal(kDev, 9, kFirstPty), Different, false},
      {"a terminal by its name and as /dev/tty, kernel refused", Terminal(kPts, 3, kFirstPty),
       Terminal(kDev, 9, kFirstPty), Refused, false},
      {"two terminals", Terminal(kPts, 3, kFirstPty), Terminal(kPts, 4, kSecondPty), Different,
       true},
      {"two terminals, kernel refused", Terminal(kPts, 3, kFirstPty), Terminal(kPts, 4, kSecondPty),
       Refused, true},
      {"a terminal and a file, kernel refused", Terminal(kPts, 3, kFirstPty), File(kDisk, 12),
       Refused, true},
      {"a file and a terminal", File(kDisk, 12), Terminal(kPts, 3, kFirstPty), Different, true},
      {"kernel refused, one file", File(kDisk, 12), File(kDisk, 12), Refused, false},
      {"kernel refused, that inode on another disk", File(kDisk, 12), File(kOtherDisk, 12), Refused,
       true},
      {"kernel refused, another inode on the disk", File(kDisk, 12), File(kDisk, 13), Refused,
       true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DifferentOpenFiles(c.input, c.output, c.kernel), c.differ) << c.what;
  }
}

}  // namespace
}  // namespace zavtok
