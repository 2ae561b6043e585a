/*
 * Answers the checker's system calls from memory, with files, output and error lines held in the
 * object and failures chosen by fields that a test sets. One source is open at a time, and reads
 * and writes are counted so that a failure, break or request to terminate falls at an exact call.
 * While a made thread runs, its reads normally wait for permits that the run hands out by waiting,
 * which keeps the interleaving repeatable.
 */
#include "platform/memory_platform.h"

#include <algorithm>
#include <cstdio>

namespace zavtok {

namespace {
// Clear of 0, 1 and 2, the standard handles.
constexpr int kHandle = 3;
}

int MemoryPlatform::OpenForReading(const char* name, int* handle) {
  ++opens;
  if (open_error != 0) return open_error;
  // Looked up before the files, so a name in both gives its error.
  if (const auto other = other_entries.find(name); other != other_entries.end()) {
    return other->second;
  }
  const auto file = files.find(name);
  if (file == files.end()) return ENOENT;
  open_file_.Open(file->second);
  ++open_handles;
  *handle = kHandle;
  return 0;
}

int MemoryPlatform::CurrentDirectoryName(char* out, size_t capacity) {
  // Equality fails too, since the NUL needs a byte: a 4-byte name needs a capacity of 5.
  if (current_directory.size() >= capacity) return ERANGE;
  std::copy(current_directory.begin(), current_directory.end(), out);
  out[current_directory.size()] = '\0';
  return 0;
}

int MemoryPlatform::OpenStandardInput(int* handle) {
  ++opens;
  if (open_error != 0) return open_error;
  open_file_.Open(standard_input, standard_input_offset);
  ++open_handles;
  *handle = kHandle;
  return 0;
}

template <typename Ready>
void MemoryPlatform::WaitUntil(Ready ready) {
  for (int spin = 0; spin < 2000; ++spin) {
    if (ready()) return;
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
  }
  // Counted before the condition is tested again under the lock: a waker that misses the count
  // made its change early enough for that test to see it.
  threads_.sleepers.fetch_add(1);
  {
    std::unique_lock lock(threads_.mutex);
    threads_.changed.wait(lock, ready);
  }
  threads_.sleepers.fetch_sub(1);
}

void MemoryPlatform::WakeSleepers() {
  // The caller changes the awaited state before this check, or a thread about to sleep could miss
  // the change.
  if (threads_.sleepers.load() == 0) return;
  // Under the lock, so that a wait that has just found nothing changed is already waiting.
  std::lock_guard lock(threads_.mutex);
  threads_.changed.notify_all();
}

int MemoryPlatform::Read(int handle, unsigned char* buffer, size_t capacity, size_t* count) {
  *count = 0;
  if (handle != kHandle || !open_file_.is_open()) return EBADF;
  if (!threads_.running) return ReadFile(buffer, capacity, count);
  if (OnMadeThread() && !reads_run_ahead) {
    WaitUntil([this] { return threads_.reads_let.load() > 0 || threads_.joining.load(); });
    // Joining ends the wait without a permit, so JoinThread cannot hang on a read nobody will let
    // through.
    if (threads_.joining) return EINTR;
    threads_.reads_let.fetch_sub(1);
  }
  std::lock_guard lock(threads_.mutex);
  return ReadFile(buffer, capacity, count);
}

int MemoryPlatform::ReadFile(unsigned char* buffer, size_t capacity, size_t* count) {
  // Counts from 0, failed and empty reads included: a fail_read of 0 fails the first read. Neither
  // kind moves the file's position.
  const int read = reads++;
  if (read == fail_read) return read_error;
  if (read == empty_read) return 0;
  *count = open_file_.Read(buffer, std::min(capacity, read_limit));
  return 0;
}

int MemoryPlatform::DescribeSource(int handle, SourceFacts* facts) {
  if (handle != kHandle || !open_file_.is_open()) return EBADF;
  if (size_error != 0) return size_error;
  *facts = SourceFacts();
  facts->terminal = sources_are_terminals;
  if (!sources_are_pipes && !sources_are_terminals) facts->size = open_file_.Size();
  return 0;
}

int MemoryPlatform::Close(int handle) {
  if (handle != kHandle || !open_file_.is_open()) return EBADF;
  open_file_.Close();
  // The handle is given up even when close_error reports a failure.
  --open_handles;
  return close_error;
}

int MemoryPlatform::ListCurrentDirectory(NameVisitor& visitor) {
  if (list_error != 0) return list_error;
  for (const auto& [name, bytes] : files) visitor.Visit(name.c_str());
  for (const auto& [name, error] : other_entries) visitor.Visit(name.c_str());
  return 0;
}

const char* MemoryPlatform::ErrorText(int error) {
  struct Name {
    int error;
    const char* text;
  };
  static constexpr Name kNames[] = {
      {EACCES, "EACCES"}, {EBADF, "EBADF"},   {EINTR, "EINTR"},     {EIO, "EIO"},
      {EISDIR, "EISDIR"}, {ELOOP, "ELOOP"},   {EMFILE, "EMFILE"},   {ENFILE, "ENFILE"},
      {ENOENT, "ENOENT"}, {ENOSPC, "ENOSPC"}, {ENOTDIR, "ENOTDIR"}, {ENXIO, "ENXIO"},
      {EPERM, "EPERM"},   {EPIPE, "EPIPE"},   {ENOMEM, "ENOMEM"},
  };
  for (const Name& name : kNames) {
    if (name.error == error) return name.text;
  }
  // The buffer is shared: the next unlisted error overwrites the text returned here.
  std::snprintf(error_text_, sizeof error_text_, "error %d", error);
  return error_text_;
}

int MemoryPlatform::WriteOutput(const unsigned char* data, size_t size, size_t* written) {
  // The failing write may still take bytes: with write_taken 3, a write of 10 appends 3 and
  // returns the error.
  const bool fails = writes++ == fail_write;
  *written = fails ? std::min(size, write_taken) : size;
  output.append(reinterpret_cast<const char*>(data), *written);
  return fails ? write_error : 0;
}

void MemoryPlatform::WriteErrorLine(std::string_view text) {
  errors.append(text);
  errors.push_back('\n');
}

bool MemoryPlatform::TakeBreakPending() {
  // Negative means no break. With break_after_write 2, calls return false until two writes are
  // made, then true once.
  if (break_after_write < 0 || writes < break_after_write) return false;
  if (!break_taken_) {
    break_taken_ = true;
    return true;
  }
  if (break_again_after_write < 0 || second_break_taken_ || writes < break_again_after_write) {
    return false;
  }
  second_break_taken_ = true;
  return true;
}

bool MemoryPlatform::TerminateRequested() {
  // In a run not drawn on the screen the interrupt key ends the run as a request to terminate.
  const bool key_redirected =
      handles_differ && break_after_write >= 0 && writes >= break_after_write;
  // The reads a thread may be making meanwhile.
  std::unique_lock lock(threads_.mutex, std::defer_lock);
  // Reads change under this lock while a thread runs.
  if (threads_.running) lock.lock();
  return key_redirected || (terminate_after_read >= 0 && reads >= terminate_after_read) ||
         (terminate_after_write >= 0 && writes >= terminate_after_write);
}

int MemoryPlatform::ReadsSoFar() {
  std::lock_guard lock(threads_.mutex);
  return reads;
}

int MemoryPlatform::StartThread(ThreadWork& work, ThreadId* thread) {
  if (thread_error != 0) return thread_error;
  ++threads_started;
  // The state is set before the thread starts, since its first read already depends on it.
  threads_.run = std::this_thread::get_id();
  threads_.running = true;
  threads_.joining = false;
  threads_.reads_let = 0;
  threads_.sleepers = 0;
  threads_.thread = std::thread([&work] { work.Run(); });
  *thread = 1;
  return 0;
}

void MemoryPlatform::JoinThread(ThreadId) {
  // Set before the wake, so a held read finds it; running stays true until the thread has ended.
  threads_.joining = true;
  WakeSleepers();
  threads_.thread.join();
  threads_.running = false;
}

int MemoryPlatform::WaitWhile(const std::atomic<uint32_t>& word, uint32_t value) {
  // The run waits: its thread may make one read.
  if (threads_.running && !OnMadeThread()) {
    // Each call adds a permit, even if the word has already changed, so two waits let two reads
    // through.
    threads_.reads_let.fetch_add(1);
    WakeSleepers();
  }
  WaitUntil([&] { return word.load() != value; });
  return 0;
}

void MemoryPlatform::Wake(std::atomic<uint32_t>&) {
  // Wakes every sleeper, whatever its word; each tests its own condition again.
  WakeSleepers();
}

}  // namespace zavtok
