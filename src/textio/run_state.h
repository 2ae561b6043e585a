// How the run is going, shared by the line reader, the console channel and the checker: the
// database's failure, the output's failure and the interrupt, each a fact of its own. Once any is
// recorded, input reports its end and every report write is dropped, so the database's walk
// unwinds by itself. A failed output and an interrupt end the whole run; the database's failure
// ends only that database, and the next one begins afresh.
#ifndef ZAVTOK_TEXTIO_RUN_STATE_H_
#define ZAVTOK_TEXTIO_RUN_STATE_H_

#include <cerrno>
#include <string_view>

#include "platform/exit_status.h"

namespace zavtok {

// The two sides of the run that can fail: the database read, or the report written.
enum class Side { Input, Output };

// One failed file or output operation: the system's error number, what it was done on (a name that
// outlives the run, such as "QUARVEL.TXT" or "standard output"), and a text that ends the
// message when it is not empty. No failure has the error 0.
struct Failure {
  int error = 0;
  const char* subject = "";
  std::string_view detail;

  bool happened() const { return error != 0; }
};

class RunState {
 public:
  // Records a failed operation of `side` on `subject` with the system's error number (0 for an
  // unknown one). The first failure of each side is the one reported; later ones change nothing,
  // and once the output has failed, nothing the input does afterwards is reported. EINTR, an
  // operation cut short by a signal that ends the run, is no failure: it interrupts the run, and
  // what fails after it (a handle that never opened, an output that was cut off) is not reported
  // either.
  void RecordFailure(Side side, const char* subject, int error, std::string_view detail = {}) {
    if (error == EINTR) {
      interrupted_ = true;
      cut_short_ = true;
      return;
    }
    Failure& failure = side == Side::Input ? input_ : output_;
    if (failure.happened() || output_.happened() || cut_short_) return;
    failure = {error != 0 ? error : -1, subject, detail};
    failed_ = true;
  }

  // Records that the run was interrupted: it ends with status 255.
  void SetInterrupted() { interrupted_ = true; }

  // A new database begins: whatever failed in reading the last one is behind it.
  void BeginDatabase() { input_ = {}; }

  // True once the current database's walk is to end early, for any reason.
  bool Halted() const { return input_.happened() || output_.happened() || interrupted_; }
  // True once no further database is to be checked: the output failed or the run was interrupted.
  bool RunEnding() const { return output_.happened() || interrupted_; }

  const Failure& input_failure() const { return input_; }
  const Failure& output_failure() const { return output_; }
  bool interrupted() const { return interrupted_; }

  // The status the run ends with so far: an interrupt outranks a failure of any database or of
  // the output.
  int ExitStatus() const {
    if (interrupted_) return kStatusInterrupted;
    return failed_ ? kStatusIoFailure : kStatusDone;
  }

 private:
  Failure input_;
  Failure output_;
  bool interrupted_ = false;
  bool cut_short_ = false;
  // Some failure was recorded during the run, on either side, of any database.
  bool failed_ = false;
};

}  // namespace zavtok

#endif  // ZAVTOK_TEXTIO_RUN_STATE_H_
