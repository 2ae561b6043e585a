// The exit statuses of zavtok, for the run and for the command line alike.
#ifndef ZAVTOK_PLATFORM_EXIT_STATUS_H_
#define ZAVTOK_PLATFORM_EXIT_STATUS_H_

namespace zavtok {

// The run reached its end (whatever the database holds), or --help or --version was answered.
inline constexpr int kStatusDone = 0;
// A file or output failure: the database could not be opened or read, or the output not written.
inline constexpr int kStatusIoFailure = 1;
// The command line was refused.
inline constexpr int kStatusUsage = 2;
// With --strict: the run reached its end and drew a diagnostic or a note.
inline constexpr int kStatusFindings = 3;
// The run was interrupted.
inline constexpr int kStatusInterrupted = 255;

}  // namespace zavtok

#endif  // ZAVTOK_PLATFORM_EXIT_STATUS_H_
