// Prints the name of every form of the table but the first, the report, one a line: the forms
// bench/run.sh times beside the report.
#include <cstdio>

#include "checker/forms/form_table.h"

int main() {
  for (size_t form = 1; form < zavtok::kFormCount; ++form) {
    const std::string_view name = zavtok::kFormNames[form].name;
    std::printf("%.*s\n", static_cast<int>(name.size()), name.data());
  }
  return 0;
}
