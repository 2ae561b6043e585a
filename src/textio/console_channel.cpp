#include "textio/console_channel.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "textio/message_line.h"

namespace zavtok {

ConsoleChannel::ConsoleChannel(Platform& platform, RunState& state, size_t buffer_size)
    : platform_(platform),
      state_(state),
      // malloc rather than new (std::nothrow): the C++ library's nothrow new throws inside and
      // catches, and under a tight limit it cannot even make the exception, which aborts.
      buffer_(static_cast<unsigned char*>(std::malloc(buffer_size))),
      buffer_size_(buffer_size) {
  // Without its buffer the channel takes nothing: a run under a tight memory limit ends as after
  // any failure of standard output, and BeginLine hands out line_room_, which EndLineAt drops.
  if (buffer_ == nullptr) {
    buffer_size_ = 0;
    OutputFailed(ENOMEM);
  }
}

void ConsoleChannel::Start(bool clear_screen) {
  // The hooks stay from here to the process's exit: a signal after the run's last write, or once
  // its status is decided, still never ends the process by the signal.
  platform_.InstallSignalHooks();
  fill_ = 0;
  if (platform_.StandardHandlesDiffer()) {
    mode_ = ChannelMode::StandardOutput;
    flush_each_line_ = platform_.OutputIsCharacterDevice();
  } else {
    mode_ = ChannelMode::Console;
    flush_each_line_ = true;
    if (clear_screen) platform_.ClearTerminal();
  }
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
    // A terminal that went away (EIO after a hangup) is a failure like any other: the report
    // stops there, and the run must not claim it was shown.
    if (error != 0) OutputFailed(error);
  }
  // The key is taken once: a second press changes nothing. A key that cut a waiting call short has
  // interrupted the run already and is still pending here, so it is shown all the same.
  if (mode_ == ChannelMode::Console && !break_taken_) BreakCheck();
  // A request to terminate takes effect after the emission, so what the buffer held still went.
  if (platform_.TerminateRequested()) state_.SetInterrupted();
}

void ConsoleChannel::BreakCheck() {
  if (!platform_.TakeBreakPending()) return;
  break_taken_ = true;
  platform_.DiscardTypedInput();
  // Shown whatever the run's state, as the last thing on the terminal. A key pressed on a
  // terminal that echoes control keys is on the screen as ^C already; only the line end follows.
  static constexpr unsigned char kBreakShown[] = {'^', 'C', '\r', '\n'};
  const size_t skipped = platform_.TerminalShowedBreak() ? 2 : 0;
  size_t written = 0;
  if (const int error =
          platform_.WriteOutput(kBreakShown + skipped, sizeof kBreakShown - skipped, &written);
      error != 0) {
    OutputFailed(error);
  }
  state_.SetInterrupted();
}

void ConsoleChannel::WriteClosingLine(std::string_view line) {
  if (!state_.Halted()) {
    Write(line);
    EndToolLine();
    return;
  }
  const auto output_works = [this] {
    return !state_.interrupted() && !state_.output_failure().happened();
  };
  if (!output_works()) return;
  // The database failed and the output did not: what the buffer holds goes first, then the line.
  Emit();
  if (!output_works()) return;
  size_t written = 0;
  if (const int error = platform_.WriteOutput(reinterpret_cast<const unsigned char*>(line.data()),
                                              line.size(), &written);
      error != 0) {
    OutputFailed(error);
  }
}

void ConsoleChannel::NameFailure(const Failure& failure) {
  // One line, made without allocating.
  MessageLine message;
  // A long name gives way to the reason: it is shortened, never the wording after it.
  message.Add("zavtok: ").AddName(failure.subject).Add(": ");
  message.Add(platform_.ErrorText(failure.error));
  if (!failure.detail.empty()) message.Add(" ").AddName(failure.detail);
  platform_.WriteErrorLine(message.View());
}

void ConsoleChannel::NameFailures() {
  // Each failure is named once, in the order they came: the database's, then the output's. An
  // input never fails after the output, but the output may fail after the database did, as when
  // the lines that close a failed database's output do not go: the report is then cut, and the
  // user must learn that too.
  if (const Failure& input = state_.input_failure(); input.happened() && !input_failure_named_) {
    NameFailure(input);
    input_failure_named_ = true;
  }
  if (const Failure& output = state_.output_failure();
      output.happened() && !output_failure_named_) {
    NameFailure(output);
    output_failure_named_ = true;
  }
}

void ConsoleChannel::EndDatabase() {
  Emit();
  NameFailures();
}

int ConsoleChannel::EndRun(int status) {
  Emit();
  NameFailures();
  // The hooks stay to the process's exit: a signal that comes during the failure's line, or once
  // the status is decided, never ends the process by the signal. One in the failure's line still
  // ends the run as one.
  if (platform_.TerminateRequested()) state_.SetInterrupted();
  return state_.ExitStatus() != kStatusDone ? state_.ExitStatus() : status;
}

}  // namespace zavtok
