#include "textio/console_channel.h"

#include <algorithm>
#include <cstring>

namespace zavtok {

ConsoleChannel::ConsoleChannel(Platform& platform, RunState& state, size_t buffer_size)
    : platform_(platform),
      state_(state),
      buffer_(new unsigned char[buffer_size]),
      buffer_size_(buffer_size) {}

void ConsoleChannel::Start() {
  fill_ = 0;
  mode_ = ChannelMode::StandardOutput;
  flush_each_line_ = platform_.OutputIsCharacterDevice();
}

void ConsoleChannel::Write(std::string_view text) {
  if (state_.Halted()) return;
  Append(text.data(), text.size());
}

void ConsoleChannel::EndLine() {
  if (state_.Halted()) return;
  Append("\r\n", 2);
  if (flush_each_line_ && !state_.Halted()) Emit();
}

void ConsoleChannel::Append(const char* data, size_t size) {
  while (size > 0) {
    const size_t taken = std::min(size, buffer_size_ - fill_);
    std::memcpy(buffer_.get() + fill_, data, taken);
    fill_ += taken;
    data += taken;
    size -= taken;
    if (fill_ == buffer_size_) {
      Emit();
      // After a failed emission nothing more may follow it, or the report would have a hole.
      if (state_.Halted()) return;
    }
  }
}

void ConsoleChannel::Emit() {
  if (fill_ > 0) {
    size_t written = 0;
    const int error = platform_.WriteOutput(buffer_.get(), fill_, &written);
    fill_ = 0;
    if (error != 0) state_.SetPendingIoError(kStandardOutputName, error);
  }
  // A request to terminate takes effect after the emission, so what the buffer held still went.
  if (platform_.TerminateRequested()) state_.SetInterrupted();
  if (mode_ == ChannelMode::Console) BreakCheck();
}

void ConsoleChannel::BreakCheck() {}

int ConsoleChannel::EndRun(int status) {
  Emit();
  platform_.RestoreSignalHooks();
  if (state_.HasPendingIoError()) {
    // One line, made without allocating: "zavtok: <subject>: <reason>".
    char message[256];
    size_t length = 0;
    for (const char* piece : {"zavtok: ", state_.pending_subject(), ": ",
                              static_cast<const char*>(std::strerror(state_.pending_error()))}) {
      const size_t size = std::min(std::strlen(piece), sizeof message - length);
      std::memcpy(message + length, piece, size);
      length += size;
    }
    platform_.WriteErrorLine(std::string_view(message, length));
  }
  return state_.ExitStatus() != kStatusDone ? state_.ExitStatus() : status;
}

}  // namespace zavtok
