// The report itself, the default form: the banner, the size line, one line per diagnostic and the
// summary of counts, each line ended by CR LF, drawn on the terminal the run owns or written to
// standard output; its notes go to standard error. Owns the database's name as the size line and
// the places show it.
#ifndef ZAVTOK_CHECKER_FORMS_REPORT_FORM_H_
#define ZAVTOK_CHECKER_FORMS_REPORT_FORM_H_

#include <cstring>
#include <string_view>

#include "checker/forms/fixed_stores.h"
#include "checker/forms/form.h"
#include "checker/forms/message.h"
#include "checker/number_text.h"
#include "textio/message_line.h"

namespace zavtok {

// The banner that opens every database's report.
inline constexpr std::string_view kBanner = "ZAVTOK Version 0.02\xE1";

class ReportForm final : public Form {
 public:
  using Form::Form;

  bool DrawsOnScreen() const override { return true; }

  void BeginDatabase() override {
    channel_.Write(kBanner);
    channel_.EndLine();
    channel_.EndLine();
  }

  void Opened(const DatabaseStart& database) override {
    name_ = database.name;
    place_.SetName(name_);
    if (!database.named) {
      channel_.Write("QUARVEL.TXT   : ");
    } else {
      // The name in the label's columns, or whole with a blank before its ": ".
      const std::string_view name = name_;
      static constexpr char kBlanks[kSizeLabelWidth + 1] = "              ";
      channel_.Write(name);
      channel_.Write(name.size() < kSizeLabelWidth
                         ? std::string_view(kBlanks, kSizeLabelWidth - name.size())
                         : std::string_view(" "));
      channel_.Write(": ");
    }
    channel_.Write(KilobyteText(database.size).View());
    channel_.Write("Kb");
    channel_.EndLine();
    channel_.EndLine();
  }

  // The fast writer: the same bytes as WriteDiagnostic, as one whole line of fixed-size stores.
  // Inlined into the fast walk: a call per report line costs a tenth of its instructions.
  [[gnu::always_inline]] void FastWriter(const Diagnostic& diagnostic) {
    unsigned char* out = channel_.BeginLine();
    if (options_.line_numbers) out = place_.Store(out, diagnostic.line);
    out = StoreMessage(out, diagnostic, nullptr);
    std::memcpy(out, "\r\n", 2);
    channel_.EndLineAt(out + 2);
  }
  static_assert(PlaceStore::kRoom + LongestStoredMessage(false) + 2 <= kLineRoom,
                "the longest line the fast writer stores fits the room the channel gives");

  void EndDatabase(const DatabaseEnd& database) override {
    const RunCounters& c = database.counters;
    channel_.EndLine();
    channel_.Write("Found and checked ");
    channel_.Write(DecimalText(c.Entries()).View());
    channel_.Write(" entries");
    channel_.EndLine();
    channel_.EndLine();
    WriteCountLine("Vendors       : ", c[EntryKind::Vendor]);
    WriteCountLine("Devices       : ", c[EntryKind::Device]);
    WriteCountLine("OEM IDs       : ", c[EntryKind::Oem]);
    WriteCountLine("Subsystem IDs : ", c[EntryKind::Subsys]);
    WriteCountLine("Revision IDs  : ", c[EntryKind::Rev]);
    WriteCountLine("X Codes       : ", c[EntryKind::XCode]);
    channel_.EndLine();
    WriteCountLine("Comment Lines : ", c[EntryKind::Comment]);
    WriteCountLine("Blank Lines   : ", c[EntryKind::Blank]);
  }

  // The notes go to standard error, after the report.
  void AfterOutput(const DatabaseEnd& database) override {
    for (const Note& note : database.notes) {
      MessageLine message;
      if (options_.line_numbers) {
        message.AddName(name_).Add(":").Add(DecimalText(note.line).View()).Add(": note: ");
      } else {
        message.Add("zavtok: note: ");
      }
      AddNoteText(note, name_, message);
      platform_.WriteErrorLine(message.View());
    }
  }

 private:
  // The columns of the size line's label before its ": ".
  static constexpr size_t kSizeLabelWidth = 14;

  void WriteDiagnostic(const Diagnostic& diagnostic) override {
    if (options_.line_numbers) {
      channel_.Write(std::string_view(name_).substr(0, kLongestShownName));
      channel_.Write(":");
      channel_.Write(DecimalText(diagnostic.line).View());
      channel_.Write(": ");
    }
    struct ToChannel {
      ConsoleChannel& channel;
      void Add(std::string_view text) { channel.Write(text); }
      void AddData(std::string_view text) { channel.Write(text); }
    } sink{channel_};
    ComposeMessage(diagnostic, sink);
    channel_.EndLine();
  }

  void WriteCountLine(std::string_view label, int64_t count) {
    channel_.Write(label);
    channel_.Write(DecimalText(count).View());
    channel_.EndLine();
  }

  const char* name_ = "";
  PlaceStore place_;
};

}  // namespace zavtok

#endif  // ZAVTOK_CHECKER_FORMS_REPORT_FORM_H_
