// A file whose bytes are held in memory, as it is read: the bytes and where reading stands. Owns
// only the place; the bytes are the caller's. The in-memory platforms read through it, so that a
// buffer is read block by block exactly as a file is.
#ifndef ZAVTOK_PLATFORM_MEMORY_FILE_H_
#define ZAVTOK_PLATFORM_MEMORY_FILE_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zavtok {

class MemoryFile {
 public:
  // Opens `bytes`, reading from `offset` on (a handle may stand partway into a file when it is
  // handed over); an offset past the end stands at the end. The bytes must outlive the reading.
  void Open(std::string_view bytes, size_t offset = 0) {
    bytes_ = bytes;
    start_ = std::min(offset, bytes.size());
    position_ = start_;
    open_ = true;
  }

  bool is_open() const { return open_; }

  // Copies up to `capacity` bytes from where reading stands into `buffer` and moves past them;
  // answers how many, 0 at the end.
  size_t Read(unsigned char* buffer, size_t capacity) {
    const size_t size = std::min(capacity, bytes_.size() - position_);
    std::copy_n(bytes_.data() + position_, size, buffer);
    position_ += size;
    return size;
  }

  // The bytes from where reading began to the end: what a regular file's size tells.
  int64_t Size() const { return static_cast<int64_t>(bytes_.size() - start_); }

  void Close() { open_ = false; }

 private:
  std::string_view bytes_;
  size_t start_ = 0;
  size_t position_ = 0;
  bool open_ = false;
};

}  // namespace zavtok

#endif  // ZAVTOK_PLATFORM_MEMORY_FILE_H_
