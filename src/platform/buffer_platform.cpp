/*
 * Serves file calls from one caller-owned buffer through a single MemoryFile: either way of
 * opening starts it at the first byte, reading and describing need it open, and closing frees it
 * for another opening.
 */
#include "platform/buffer_platform.h"

#include <cerrno>
#include <cstring>

namespace zavtok {

namespace {
// The handle of the one file, none of the standard handles.
constexpr int kHandle = 3;
}  // namespace

int BufferPlatform::OpenForReading(const char* name, int* handle) {
  if (std::strcmp(name, name_) != 0) return ENOENT;
  // Both ways of opening share one reading position, so a second open before Close would rewind
  // the first.
  if (file_.is_open()) return EMFILE;
  file_.Open(bytes_);
  *handle = kHandle;
  return 0;
}

int BufferPlatform::OpenStandardInput(int* handle) {
  if (file_.is_open()) return EMFILE;
  file_.Open(bytes_);
  *handle = kHandle;
  return 0;
}

int BufferPlatform::Read(int handle, unsigned char* buffer, size_t capacity, size_t* count) {
  *count = 0;
  if (handle != kHandle || !file_.is_open()) return EBADF;
  *count = file_.Read(buffer, capacity);
  return 0;
}

int BufferPlatform::DescribeSource(int handle, SourceFacts* facts) {
  if (handle != kHandle || !file_.is_open()) return EBADF;
  *facts = SourceFacts();
  // The whole buffer's size, however far reading has gone.
  facts->size = file_.Size();
  return 0;
}

int BufferPlatform::Close(int handle) {
  if (handle != kHandle || !file_.is_open()) return EBADF;
  file_.Close();
  return 0;
}

int BufferPlatform::ListCurrentDirectory(NameVisitor& visitor) {
  // A directory entry holds no slash; such a name still opens by exact match.
  if (std::strchr(name_, '/') == nullptr) visitor.Visit(name_);
  return 0;
}

int BufferPlatform::CurrentDirectoryName(char* out, size_t capacity) {
  // The slash and its terminating null need two bytes.
  if (capacity < 2) return ERANGE;
  std::memcpy(out, "/", 2);
  return 0;
}

const char* BufferPlatform::ErrorText(int error) {
  return std::strerror(error);
}

int BufferPlatform::WriteOutput(const unsigned char*, size_t size, size_t* written) {
  *written = size;
  return 0;
}

}  // namespace zavtok
