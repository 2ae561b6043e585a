// A database in memory is checked as the same bytes in a file are: the same name and size line,
// the same counts, diagnostics and notes, at every block size, found under its name, by the
// letter-case lookup or as standard input; and nothing it does writes or waits.
#include "platform/buffer_platform.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "checker/checker.h"
#include "checker/forms/collecting_form.h"
#include "platform/memory_platform.h"
#include "report_text.h"

namespace zavtok {
namespace {

// What a run showed of its database, as a form that writes nothing learns it.
struct Seen {
  std::string name;
  int64_t size = 0;
  bool size_known = false;
  int64_t entries = 0;
  int64_t blanks = 0;
  int64_t diagnostics = 0;
  std::vector<std::string> notes;
  bool reached_end = false;

  bool operator==(const Seen&) const = default;
};

// A form the table does not hold, made by the test: it keeps what the checker hands it.
class SeeingForm final : public Form {
 public:
  SeeingForm(const FormContext& context, Seen& seen) : Form(context), seen_(seen) {}

  void Opened(const DatabaseStart& database) override {
    seen_.name = database.name;
    seen_.size = database.size;
    seen_.size_known = database.size_known;
  }
  void FastWriter(const Diagnostic&) {}
  void EndDatabase(const DatabaseEnd& database) override {
    seen_.entries = database.counters.Entries();
    seen_.blanks = database.counters[EntryKind::Blank];
    seen_.diagnostics = database.diagnostics;
    seen_.reached_end = database.reached_end;
    for (const Note& note : database.notes) {
      seen_.notes.push_back(std::to_string(static_cast<int>(note.kind)) + "@" +
                            std::to_string(note.line) + ":" + std::to_string(note.column) + "#" +
                            std::to_string(note.count));
    }
  }

 private:
  void WriteDiagnostic(const Diagnostic&) override {}
  Seen& seen_;
};

static_assert(FastForm<SeeingForm>);

Seen SeenThrough(Platform& platform, std::vector<std::string> names, size_t block, CodePath path) {
  std::vector<char*> files;
  for (std::string& name : names) files.push_back(name.data());
  Seen seen;
  EXPECT_EQ(CheckDatabasesAs<SeeingForm>(platform, {}, files, {{block, 16}, path}, seen),
            kStatusDone);
  return seen;
}

TEST(BufferPlatformTest, ADatabaseInMemoryIsCheckedAsTheSameBytesInAFile) {
  const std::string databases[] = {
      "",
      DosLines({"V\t0001\tv", "", "D\t000a\td", "Q"}),
      "\xEF\xBB\xBFV\t0001\tv\nD\t0002\r\r\nX\t0000ABCD\tx\xC3\xA9\r\n" + std::string(300, 'x') +
          "\r\nV\t0002\tv\x1A tail",
  };
  for (const std::string& database : databases) {
    for (const size_t block : {size_t{1}, size_t{3}, size_t{64}, kReadBlockSize}) {
      for (const CodePath path : {CodePath::Fast, CodePath::Plain}) {
        SCOPED_TRACE("block " + std::to_string(block) + ": " + database.substr(0, 20));
        MemoryPlatform file;
        file.files["db.txt"] = database;
        file.files[kDatabaseName] = database;
        file.standard_input = database;
        BufferPlatform named("db.txt", database);
        BufferPlatform looked_up("quarvel.txt", database);
        for (const char* operand : {"db.txt", "-"}) {
          EXPECT_EQ(SeenThrough(named, {operand}, block, path),
                    SeenThrough(file, {operand}, block, path))
              << operand;
        }
        Seen found = SeenThrough(looked_up, {}, block, path);
        EXPECT_EQ(found.name, "quarvel.txt");
        found.name = kDatabaseName;
        EXPECT_EQ(found, SeenThrough(file, {}, block, path));
      }
    }
  }
}

TEST(BufferPlatformTest, OnlyItsOwnNameOpensAndTheRunWritesNothing) {
  const std::string database = DosLines({"Q"});
  BufferPlatform platform("db.txt", database);
  int handle = -1;
  EXPECT_EQ(platform.OpenForReading("other.txt", &handle), ENOENT);
  ASSERT_EQ(platform.OpenForReading("db.txt", &handle), 0);
  EXPECT_NE(handle, 0);
  EXPECT_NE(handle, 1);
  EXPECT_NE(handle, 2);
  // One file, opened once at a time, as the reader holds it.
  int second = -1;
  EXPECT_EQ(platform.OpenForReading("db.txt", &second), EMFILE);
  EXPECT_EQ(platform.Close(handle), 0);
  EXPECT_EQ(platform.Close(handle), EBADF);
  // The report form's bytes go nowhere, and the run ends as a run does.
  std::vector<std::string> names = {"db.txt", "db.txt"};
  std::vector<char*> files = {names[0].data(), names[1].data()};
  EXPECT_EQ(CheckDatabases(platform, {.strict = true}, files), kStatusFindings);
  EXPECT_EQ(platform.OpenForReading("db.txt", &handle), 0);
}

}  // namespace
}  // namespace zavtok
