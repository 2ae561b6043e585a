// The github form: one GitHub Actions workflow command per finding, which a job's log shows as an
// annotation at its line: "::error file=NAME,line=LINE,col=COLUMN,title=zavtok::MESSAGE" for a
// diagnostic, "::notice" at the line an order or duplicate diagnostic is measured against, and
// "::warning" for a note. GitHub's escapes, and the database's bytes outside printable ASCII as in
// the gcc form. Nothing else. A name whose property takes more than kLongestShownName bytes has no
// file property at all: cut, it would point the annotation at another path.
#ifndef ZAVTOK_CHECKER_FORMS_GITHUB_FORM_H_
#define ZAVTOK_CHECKER_FORMS_GITHUB_FORM_H_

#include <string_view>

#include "checker/forms/place_lines_form.h"
#include "checker/forms/tool_text.h"

namespace zavtok {

struct GithubStyle {
  static constexpr NameByteForm kPlaceName = GithubPropertyByte;
  static constexpr NameByteForm kTextName = GithubMessageByte;
  static constexpr std::string_view kBeforeName[kPlaceLineCount] = {
      "::error file=", "::notice file=", "::warning file="};
  // Where the name's whole property does not fit: the command names no file.
  static constexpr std::string_view kWithoutName[kPlaceLineCount] = {
      "::error line=", "::notice line=", "::warning line="};
  static constexpr std::string_view kBeforeNumber = ",line=";
  static constexpr std::string_view kBeforeColumn = ",col=";
  static constexpr std::string_view kAfterColumn[kPlaceLineCount] = {
      ",title=zavtok::", ",title=zavtok::", ",title=zavtok::"};
  static void MakeEscapes(EscapeTable& escapes) { MakeGithubEscapes(escapes); }
};

class GithubForm final : public PlaceLinesForm<GithubStyle> {
 public:
  using PlaceLinesForm::PlaceLinesForm;
};

}  // namespace zavtok

#endif  // ZAVTOK_CHECKER_FORMS_GITHUB_FORM_H_
