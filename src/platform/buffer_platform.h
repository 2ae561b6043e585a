// A Platform with no operating system behind it, for a caller that checks a database held in
// memory: an editor's document, a test's bytes. Its one file is a byte span, opened under its name
// (found by the letter-case lookup too) or as standard input, and read block by block as a file
// is, so that the very reader and checker that check a file check it. What the run writes is
// dropped: the caller learns what the run found through a form that keeps it. No signal reaches
// the run, no call waits, and no thread is made. Owns the file's place; the name and the bytes are
// the caller's.
#ifndef ZAVTOK_PLATFORM_BUFFER_PLATFORM_H_
#define ZAVTOK_PLATFORM_BUFFER_PLATFORM_H_

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/memory_file.h"
#include "platform/platform.h"

namespace zavtok {

class BufferPlatform final : public Platform {
 public:
  // A directory that holds one file, `name` (no "/" in it for the lookup to find it), of `bytes`.
  // Both must outlive the platform.
  BufferPlatform(const char* name, std::string_view bytes) : name_(name), bytes_(bytes) {}

  int OpenForReading(const char* name, int* handle) override;
  int OpenStandardInput(int* handle) override;
  int Read(int handle, unsigned char* buffer, size_t capacity, size_t* count) override;
  int DescribeSource(int handle, SourceFacts* facts) override;
  int Close(int handle) override;
  int ListCurrentDirectory(NameVisitor& visitor) override;
  int CurrentDirectoryName(char* out, size_t capacity) override;
  const char* ErrorText(int error) override;
  int WriteOutput(const unsigned char* data, size_t size, size_t* written) override;
  bool OutputIsCharacterDevice() override { return false; }
  void WriteErrorLine(std::string_view) override {}
  bool StandardHandlesDiffer() override { return true; }
  void ClearTerminal() override {}
  void DiscardTypedInput() override {}
  void InstallSignalHooks() override {}
  bool TakeBreakPending() override { return false; }
  bool TerminalShowedBreak() override { return false; }
  bool TerminateRequested() override { return false; }
  // No thread: the reader reads a buffer on the run's own thread, as it does where none can be
  // made.
  int StartThread(ThreadWork&, ThreadId*) override { return EAGAIN; }
  void JoinThread(ThreadId) override {}
  int WaitWhile(const std::atomic<uint32_t>&, uint32_t) override { return 0; }
  void Wake(std::atomic<uint32_t>&) override {}

 private:
  const char* const name_;
  const std::string_view bytes_;
  MemoryFile file_;
};

}  // namespace zavtok

#endif  // ZAVTOK_PLATFORM_BUFFER_PLATFORM_H_
