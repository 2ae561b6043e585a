// The one seam between ZAVTOK and the operating system: the database file, standard output,
// standard error, the terminal and the run's signals. Nothing else in ZAVTOK calls the system;
// tests and the fuzzer hand the run an in-memory Platform with fault switches instead.
#ifndef ZAVTOK_PLATFORM_PLATFORM_H_
#define ZAVTOK_PLATFORM_PLATFORM_H_

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zavtok {

// Receives the names of a directory's entries, one call each.
class NameVisitor {
 public:
  // `name` is valid only during the call.
  virtual void Visit(const char* name) = 0;

 protected:
  ~NameVisitor() = default;
};

// Work a thread of its own does, from its start to its end.
class ThreadWork {
 public:
  // Runs on the thread StartThread made; returning ends the thread.
  virtual void Run() = 0;

 protected:
  ~ThreadWork() = default;
};

// Names a thread StartThread made, for JoinThread.
using ThreadId = uint64_t;

// What the system tells of a handle opened for reading, before anything is read from it.
struct SourceFacts {
  // The bytes from where the handle stands to the end of its file, for a regular file; -1 where
  // the system cannot tell them before they come: a pipe, a FIFO, a socket, a terminal or another
  // device.
  int64_t size = -1;
  // The handle is a terminal: what is read from it is what the user types, as it is typed.
  bool terminal = false;
};

// Every operation that can fail answers 0 for success or the system's error number (errno).
//
// A call that waits (an open, read or write of a FIFO, a pipe or a terminal) gives way to a signal
// that ends the run: a request to terminate, or the interrupt key pressed while the call waited.
// It then answers EINTR; from then on an open, a read or a wait for another thread answers EINTR
// at once, and a write takes only what the output accepts without waiting. Any other signal is
// waited through, and a call that such a signal cuts short is made again.
//
// Read, WaitWhile and Wake may also be called from a thread that StartThread made, at the same
// time as any call of the run's own thread; every other call only from the run's own thread.
class Platform {
 public:
  virtual ~Platform() = default;

  // Opens the named existing file for reading only and stores its handle in *handle, never one of
  // the standard handles 0, 1 and 2, even when one of them is closed. A directory does not open
  // (EISDIR). EINTR when a signal ended the run.
  virtual int OpenForReading(const char* name, int* handle) = 0;

  // Stores in *handle a handle of its own on standard input, for reading the database from it;
  // like every handle opened for reading, it is none of the standard handles.
  virtual int OpenStandardInput(int* handle) = 0;

  // Reads up to `capacity` bytes into `buffer` and stores the count in *count: 0 at the end of the
  // file. EINTR when a signal ended the run.
  virtual int Read(int handle, unsigned char* buffer, size_t capacity, size_t* count) = 0;

  // Stores in *facts what the system tells of the open handle, without reading from it.
  virtual int DescribeSource(int handle, SourceFacts* facts) = 0;

  // Releases the handle.
  virtual int Close(int handle) = 0;

  // Hands `visitor` the name of every entry of the current directory but "." and "..", whatever
  // its kind, in the directory's own order. Answers the error that cut the listing short, if any;
  // the names already handed over stay valid.
  virtual int ListCurrentDirectory(NameVisitor& visitor) = 0;

  // Stores the absolute name of the current directory, NUL-terminated, in out[0, capacity).
  virtual int CurrentDirectoryName(char* out, size_t capacity) = 0;

  // The text of an error number for a message (0 or an unknown number included); valid until the
  // next call.
  virtual const char* ErrorText(int error) = 0;

  // Writes all `size` bytes to standard output, in order, and stores in *written how many were
  // taken; *written is less than `size` only when the answer is non-zero. Partial writes are
  // continued; EINTR when a signal ended the run and the output would make it wait. When standard
  // output is a terminal, every byte is shown as its code page 437 glyph, control bytes included;
  // only the line end CR LF that closes the write reaches the terminal as itself (the channel
  // shows a terminal each line in a write of its own), so that a CR LF inside a name draws no line.
  virtual int WriteOutput(const unsigned char* data, size_t size, size_t* written) = 0;

  // True when standard output is a character device (a terminal, /dev/null, /dev/full), false for
  // a regular file, a pipe, a socket or a closed standard output.
  virtual bool OutputIsCharacterDevice() = 0;

  // Writes one line of text to standard error; any failure there is ignored, as there is no
  // place left to report it.
  virtual void WriteErrorLine(std::string_view text) = 0;

  // True when standard input and standard output are not the same open file.
  virtual bool StandardHandlesDiffer() = 0;

  // Clears the terminal on standard output and puts its cursor in the top-left corner.
  virtual void ClearTerminal() = 0;

  // Discards whatever has been typed ahead on the terminal of standard input.
  virtual void DiscardTypedInput() = 0;

  // Installs the run's signal hooks: the interrupt key sets the break-pending flag, a request to
  // terminate sets the terminate flag, and either makes sure that a call which begins to wait just
  // after it still gives way; a write that would take a file past the limit on the size of files
  // fails with EFBIG instead of ending the process. A signal that is ignored when the hooks are
  // installed stays ignored. The console channel installs them as the run starts, for the rest of
  // the process's life, so that no signal at any moment of a run, nor after its last write, ends
  // the process by the signal: nothing puts them back, and a second install changes nothing.
  virtual void InstallSignalHooks() = 0;

  // Answers whether the interrupt key was pressed since the last call, and clears the flag. The
  // key also ends a call that it found waiting (EINTR) and is then still pending here.
  virtual bool TakeBreakPending() = 0;

  // True when the terminal itself already showed the last interrupt as ^C: the key was pressed on
  // the terminal, which echoes control keys.
  virtual bool TerminalShowedBreak() = 0;

  // True once the run has been asked to terminate: SIGTERM, SIGHUP, or the interrupt key where
  // standard input and standard output differ (no run on the screen that could show ^C).
  virtual bool TerminateRequested() = 0;

  // Starts `work.Run()` on a thread of its own and stores its name in *thread. No signal of the
  // run is taken on that thread: they all come to the run's own thread, whose waits they end.
  // Answers the error that kept the thread from being made (EAGAIN under a limit on processes
  // or threads, ENOMEM where its stack cannot be had); nothing has then begun, and the caller
  // does the work itself. `work` must outlive the thread.
  virtual int StartThread(ThreadWork& work, ThreadId* thread) = 0;

  // Waits until the thread StartThread made has returned from its work. The work must be one that
  // ends on its own, as a wait of WaitWhile that Wake ends does.
  virtual void JoinThread(ThreadId thread) = 0;

  // Waits while `word` holds `value`, until another thread changes it and calls Wake; it may
  // also come back with `word` unchanged, so the caller looks again. 0, or EINTR once the run has
  // been asked to terminate or a waiting call was cut short (at once when that came before). The
  // interrupt key of a run drawn on the screen is waited through, as a read of a regular file
  // waits through it: the other thread does not keep it waiting for long.
  virtual int WaitWhile(const std::atomic<uint32_t>& word, uint32_t value) = 0;

  // Wakes every thread that WaitWhile holds on `word`; called after `word` was changed.
  virtual void Wake(std::atomic<uint32_t>& word) = 0;
};

}  // namespace zavtok

#endif  // ZAVTOK_PLATFORM_PLATFORM_H_
