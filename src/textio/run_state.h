// How the run is ending, shared by the line reader and the console channel: the pending file or
// output failure and the interrupt. Once either is recorded, input reports its end and every
// report write is dropped, so the run unwinds by itself; nothing clears it again.
#ifndef ZAVTOK_TEXTIO_RUN_STATE_H_
#define ZAVTOK_TEXTIO_RUN_STATE_H_

#include <cerrno>
#include <string_view>

#include "platform/exit_status.h"

namespace zavtok {

class RunState {
 public:
  // Records a failed file or output operation on `subject` (a name that outlives the run, such as
  // "QUARVEL.TXT" or "standard output") with the system's error number, and `detail`, a text
  // that outlives the run and ends the message when it is not empty. The first failure is the one
  // reported at the end; later ones change nothing. EINTR, an operation cut short by a signal that
  // ends the run, is no failure: it interrupts the run, and what fails after it (a handle that
  // never opened, an output that was cut off) is not reported either.
  void SetPendingIoError(const char* subject, int error, std::string_view detail = {}) {
    if (error == EINTR) {
      interrupted_ = true;
      cut_short_ = true;
      return;
    }
    if (pending_error_ != 0 || cut_short_) return;
    pending_subject_ = subject;
    pending_detail_ = detail;
    pending_error_ = error != 0 ? error : -1;
  }

  // Records that the run was interrupted: it ends with status 255.
  void SetInterrupted() { interrupted_ = true; }

  // True once the run is ending early, for either reason.
  bool Halted() const { return pending_error_ != 0 || interrupted_; }

  bool HasPendingIoError() const { return pending_error_ != 0; }
  const char* pending_subject() const { return pending_subject_; }
  std::string_view pending_detail() const { return pending_detail_; }
  int pending_error() const { return pending_error_; }
  bool interrupted() const { return interrupted_; }

  // The status the run ends with: an interrupt outranks a failure.
  int ExitStatus() const {
    if (interrupted_) return kStatusInterrupted;
    return pending_error_ != 0 ? kStatusIoFailure : kStatusDone;
  }

 private:
  const char* pending_subject_ = "";
  std::string_view pending_detail_;
  int pending_error_ = 0;
  bool interrupted_ = false;
  bool cut_short_ = false;
};

}  // namespace zavtok

#endif  // ZAVTOK_TEXTIO_RUN_STATE_H_
