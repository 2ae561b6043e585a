// The names a run gives its databases where the command line names none, or names standard
// input: what the checker opens and shows, and what the command line takes as an operand.
#ifndef ZAVTOK_CHECKER_DATABASE_NAMES_H_
#define ZAVTOK_CHECKER_DATABASE_NAMES_H_

namespace zavtok {

// The database, in the current directory.
inline constexpr char kDatabaseName[] = "QUARVEL.TXT";

// The FILE that names standard input, and the name the output gives it without --label.
inline constexpr char kStandardInputOperand[] = "-";
inline constexpr char kStandardInputName[] = "(standard input)";

}  // namespace zavtok

#endif  // ZAVTOK_CHECKER_DATABASE_NAMES_H_
