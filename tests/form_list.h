// The forms of the table as the program's texts list them, made from the table itself, so that
// the tests' lists of forms are always the table's.
#ifndef ZAVTOK_TESTS_FORM_LIST_H_
#define ZAVTOK_TESTS_FORM_LIST_H_

#include <string>

#include "checker/forms/form_table.h"

namespace zavtok {

// "a, b or c": the refusal of an unknown form lists them so.
inline std::string FormList() {
  std::string list;
  for (size_t form = 0; form < kFormCount; ++form) {
    if (form > 0) list += form + 1 == kFormCount ? " or " : ", ";
    list += kFormNames[form].name;
  }
  return list;
}

}  // namespace zavtok

#endif  // ZAVTOK_TESTS_FORM_LIST_H_
