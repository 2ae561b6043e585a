// The seam between the check and what its output looks like: the calls every form of the report
// answers, and what they are handed. The check produces each diagnostic and note once, as what it
// is; a form turns them into bytes (the report itself, or a form made for tools) or keeps them. A
// form lives for
// the whole run, over all its databases, so that one that writes a single document for the run
// stands as easily as one that writes each database's lines. The forms themselves are the files
// beside this one; form_table.h lists them.
#ifndef ZAVTOK_CHECKER_FORMS_FORM_H_
#define ZAVTOK_CHECKER_FORMS_FORM_H_

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "checker/entry_kind.h"
#include "checker/hex_field.h"
#include "checker/notes.h"
#include "platform/platform.h"
#include "textio/console_channel.h"
#include "textio/run_state.h"
#include "textio/word_source.h"

namespace zavtok {

// Which form the output takes: an index into form_table.h's table.
using FormId = size_t;

// What the command line asks of the run and its output.
struct RunOptions {
  // Each diagnostic line opens with "<database>:<line>: ", the place of the line that drew it.
  bool line_numbers = false;
  FormId form = 0;
  // A database that reached its end with any diagnostic or note ends the run with kStatusFindings.
  bool strict = false;
  // The name standard input goes by wherever a name shows; none for its own, "(standard input)".
  const char* label = nullptr;
};

// How many lines of each kind a database has shown so far, Unknown lines included (no line of the
// report shows their count).
struct RunCounters {
  int64_t of[kEntryKindCount] = {};

  int64_t& operator[](EntryKind kind) { return of[static_cast<size_t>(kind)]; }
  int64_t operator[](EntryKind kind) const { return of[static_cast<size_t>(kind)]; }
  // The entries of every kind: what the report's "Found and checked" line counts.
  int64_t Entries() const {
    return of[size_t(EntryKind::Vendor)] + of[size_t(EntryKind::Device)] +
           of[size_t(EntryKind::Oem)] + of[size_t(EntryKind::Subsys)] + of[size_t(EntryKind::Rev)] +
           of[size_t(EntryKind::XCode)];
  }
};

// What one diagnostic says of its line.
enum class Finding : uint8_t { Layout, OutOfOrder, Duplicate, Unknown };

// One diagnostic, as what it is rather than as text.
struct Diagnostic {
  // The number of the database line that drew it, counting from 1.
  int64_t line;
  Finding what;
  // The kind of that line; Unknown for a line of no known kind.
  EntryKind kind;
  // Layout and Unknown: the line as delivered, of which the echo is the first kEchoLength bytes.
  // OutOfOrder and Duplicate: the ID field exactly as the line holds it.
  std::string_view text;
  // The last ID of every level by Level, as its key (-1 for none), as they stood before the line
  // changed any, each level's key of its own width (2 digits for a revision). An order or
  // duplicate message shows those above the kind's own; the forms that name what a finding is
  // read them for every finding.
  const IdKey* levels;
  // The byte of the line it is about, counting from 1: for Layout the first that departs from the
  // layout, or the one just past the line's end when the line ends first; the ID field's first,
  // 3, for OutOfOrder and Duplicate; 1 for Unknown.
  int64_t column;
  // OutOfOrder and Duplicate: the line of the entry that holds the last ID of the kind's level, the
  // one this line is measured against. The fast walk keeps it only for a form that shows it
  // (Form::kKeepsRelatedLines) and gives 0 to the others, which must not read it.
  int64_t related_line;
};

// The column of every OutOfOrder and Duplicate diagnostic, and of every Unknown one.
inline constexpr int64_t kIdColumn = 3;
inline constexpr int64_t kLineColumn = 1;

// The run as it begins.
struct RunStart {
  // The FILE operands as the command line named them; none for the database of the current
  // directory.
  std::span<char* const> files;
};

// A database once it is open, or once its open failed.
struct DatabaseStart {
  // Its name as the output shows it: the FILE as named, the entry the lookup found, or the name of
  // standard input (its label). Valid until the run ends: a FILE's own string, a constant or the
  // label, or the entry of the lookup, which is made for the run's only database.
  const char* name;
  // The name was given on the command line: the size line shows it in place of QUARVEL.TXT.
  bool named;
  // Its size in bytes, 0 when unknown.
  int64_t size;
  // The file system gave its size, 0 included (a regular file's); a pipe's is not known.
  bool size_known;
};

// A database as it ends.
struct DatabaseEnd {
  const RunCounters& counters;
  // The notes it drew, in the order they are written; none when the run was interrupted.
  std::span<const Note> notes;
  // The diagnostics it drew.
  int64_t diagnostics;
  // It was read to its end: no failure and no interrupt cut it short.
  bool reached_end;
  // Why it could not be opened or read to its end: a failure of the input, as the output's ends
  // the run with nothing more written; none that happened when it was.
  const Failure& failure;
};

// What a form is made with; each must outlive the form.
struct FormContext {
  // Where the output goes.
  ConsoleChannel& channel;
  // What goes to standard error, and the text of an error number.
  Platform& platform;
  // The run's state, in which a form that cannot have the memory it needs records the failure.
  RunState& state;
  const RunOptions& options;
  // Where a form that needs memory for the whole run takes it from.
  WordSource words;
};

class Form {
 public:
  // Writes the output through the context's channel, and what goes to standard error through its
  // platform, as its options ask.
  explicit Form(const FormContext& context)
      : channel_(context.channel),
        platform_(context.platform),
        state_(context.state),
        options_(context.options),
        words_(context.words) {}
  Form(const Form&) = delete;
  Form& operator=(const Form&) = delete;
  virtual ~Form() = default;

  // Whether the form draws on the terminal the run owns, which is then cleared once as it begins.
  virtual bool DrawsOnScreen() const { return false; }

  // Whether the form shows the line an order or duplicate diagnostic is measured against
  // (Diagnostic::related_line): only then does the fast walk keep a line number beside each
  // level's last ID. Each form's type says it as a constant of its own.
  static constexpr bool kKeepsRelatedLines = false;

  // The run begins, before its first database.
  virtual void BeginRun(const RunStart&) {}
  // A database begins, before it is opened.
  virtual void BeginDatabase() {}
  // The database has been opened, or failed to open. Before its first diagnostic.
  virtual void Opened(const DatabaseStart& database) = 0;

  // The plain path's diagnostic: counted here, then handed to the form's plain writer, the
  // clearest statement of its bytes.
  void Write(const Diagnostic& diagnostic) {
    ++diagnostics_;
    WriteDiagnostic(diagnostic);
  }

  // The fast path's diagnostic: counted here, as the plain path's is, then handed to the fast
  // writer of the form's own type, which writes the same bytes and is no virtual call: the fast
  // walk is built for each form's type (FastForm).
  template <typename FormType>
  [[gnu::always_inline]] static void WriteFast(FormType& form, const Diagnostic& diagnostic) {
    ++form.diagnostics_;
    form.FastWriter(diagnostic);
  }

  // The database ends: the form's closing lines on standard output. The channel then emits them
  // and names the database's failure, and AfterOutput follows.
  virtual void EndDatabase(const DatabaseEnd& database) = 0;
  // What the form writes on standard error once the database's output has gone.
  virtual void AfterOutput(const DatabaseEnd&) {}
  // The run ends, after its last database; the channel has yet to emit what this writes.
  virtual void EndRun() {}

  // The diagnostics written so far in the run.
  int64_t diagnostics() const { return diagnostics_; }

 protected:
  virtual void WriteDiagnostic(const Diagnostic& diagnostic) = 0;

  ConsoleChannel& channel_;
  Platform& platform_;
  RunState& state_;
  const RunOptions options_;
  const WordSource words_;

 private:
  // Counted by Write and WriteFast alone, so that no form can forget a diagnostic.
  int64_t diagnostics_ = 0;
};

// A form the fast walk can be built for: a Form with a fast writer of its own type,
// FastWriter(const Diagnostic&), public and called only through Form::WriteFast, that writes the
// bytes its plain writer writes. The table of forms and the checker take only such a type, so that
// a form without a fast writer is refused in one line where it is named.
template <typename FormType>
concept FastForm = std::derived_from<FormType, Form> &&
    requires(FormType& form, const Diagnostic& diagnostic) {
  { form.FastWriter(diagnostic) } -> std::same_as<void>;
  { FormType::kKeepsRelatedLines } -> std::convertible_to<bool>;
};

}  // namespace zavtok

#endif  // ZAVTOK_CHECKER_FORMS_FORM_H_
