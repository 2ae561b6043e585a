// The table of the forms --format offers: one row per form, its name, its line of --help and its
// type. --format's parsing, the help text, the refusal, the run's choice of form, and every list of
// forms in the tests, the fuzzer and the benchmark are made from it. A new form is one file beside
// this one and one row here. The checker runs any FastForm, in the table or not.
#ifndef ZAVTOK_CHECKER_FORMS_FORM_TABLE_H_
#define ZAVTOK_CHECKER_FORMS_FORM_TABLE_H_

#include <array>
#include <concepts>
#include <cstddef>
#include <string_view>
#include <tuple>
#include <utility>

#include "checker/forms/form.h"
#include "checker/forms/gcc_form.h"
#include "checker/forms/github_form.h"
#include "checker/forms/json_form.h"
#include "checker/forms/report_form.h"
#include "checker/forms/sarif_form.h"

namespace zavtok {

// One form: its name as --format takes it, its line of --help, and its type, which the run makes
// from the run's context alone.
template <FastForm FormType>
requires std::constructible_from<FormType, const FormContext&>
struct FormRow {
  using Type = FormType;
  std::string_view name;
  std::string_view help;
};

// The first row is the default form.
inline constexpr std::tuple kFormRows = {
    FormRow<ReportForm>{"report", "the report itself (the default)"},
    FormRow<GccForm>{"gcc", "gcc's lines: FILE:LINE:COLUMN: error: MESSAGE"},
    FormRow<JsonForm>{"json", "JSON Lines, an object per finding and per file"},
    FormRow<GithubForm>{"github", "GitHub Actions annotations: ::error file=..."},
    FormRow<SarifForm>{"sarif", "one SARIF 2.1.0 log for the whole run"},
};

inline constexpr size_t kFormCount = std::tuple_size_v<decltype(kFormRows)>;

// A form's name and help line, for a form known only as the run goes.
struct FormName {
  std::string_view name;
  std::string_view help;
};

inline constexpr std::array<FormName, kFormCount> kFormNames =
    []<size_t... kIndex>(std::index_sequence<kIndex...>) {
  return std::array<FormName, kFormCount>{
      FormName{std::get<kIndex>(kFormRows).name, std::get<kIndex>(kFormRows).help}...};
}
(std::make_index_sequence<kFormCount>());

// The form named `name`, or kFormCount when none is.
constexpr FormId FormNamed(std::string_view name) {
  for (FormId form = 0; form < kFormCount; ++form) {
    if (kFormNames[form].name == name) return form;
  }
  return kFormCount;
}

// Answers visit.template operator()<Type>() for the type of form `form`, which must be below
// kFormCount; every row's call is built, so that each form's code is made for its own type.
template <typename Visit>
decltype(auto) WithFormType(FormId form, Visit&& visit) {
  using Answer = decltype(visit.template operator()<ReportForm>());
  return [&]<size_t... kIndex>(std::index_sequence<kIndex...>)->Answer {
    using Call = Answer (*)(Visit&);
    static constexpr Call kCalls[] = {[](Visit& v) -> Answer {
      return v
          .template operator()<typename std::tuple_element_t<kIndex, decltype(kFormRows)>::Type>();
    }...};
    return kCalls[form](visit);
  }
  (std::make_index_sequence<kFormCount>());
}

}  // namespace zavtok

#endif  // ZAVTOK_CHECKER_FORMS_FORM_TABLE_H_
