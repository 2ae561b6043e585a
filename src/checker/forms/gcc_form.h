// The gcc form: one line per diagnostic and per note, "FILE:LINE:COLUMN: error: MESSAGE" and
// "FILE:LINE:COLUMN: warning: TEXT" as compilers write them, an order or duplicate diagnostic
// followed by a "note:" line at the line it is measured against, the database's bytes escaped so
// that each line is printable ASCII. Nothing else: no banner, no summary.
#ifndef ZAVTOK_CHECKER_FORMS_GCC_FORM_H_
#define ZAVTOK_CHECKER_FORMS_GCC_FORM_H_

#include <string_view>

#include "checker/forms/place_lines_form.h"
#include "checker/forms/tool_text.h"

namespace zavtok {

struct GccStyle {
  static constexpr NameByteForm kPlaceName = GccNameByte;
  static constexpr NameByteForm kTextName = GccNameByte;
  static constexpr std::string_view kBeforeName[kPlaceLineCount] = {"", "", ""};
  static constexpr std::string_view kBeforeNumber = ":";
  static constexpr std::string_view kBeforeColumn = ":";
  static constexpr std::string_view kAfterColumn[kPlaceLineCount] = {
      ": error: ", ": note: ", ": warning: "};
  static void MakeEscapes(EscapeTable& escapes) { MakeGccEscapes(escapes); }
};

class GccForm final : public PlaceLinesForm<GccStyle> {
 public:
  using PlaceLinesForm::PlaceLinesForm;
};

}  // namespace zavtok

#endif  // ZAVTOK_CHECKER_FORMS_GCC_FORM_H_
