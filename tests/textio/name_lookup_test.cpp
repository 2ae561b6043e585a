// The database found as DOS finds it, through the line reader on the in-memory directory.
#include "textio/name_lookup.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/memory_platform.h"
#include "textio/console_channel.h"
#include "textio/line_reader.h"

namespace zavtok {
namespace {

TEST(NameLookupTest, OnlyTheLettersAToZFoldTheirCase) {
  struct Case {
    const char* a;
    const char* b;
    bool equal;
  };
  const Case cases[] = {
      {"QUARVEL.TXT", "quarvel.txt", true},
      {"QUARVEL.TXT", "qUaRvEl.TxT", true},
      {"", "", true},
      {"A", "a", true},
      {"Z", "z", true},
      {"QUARVEL.TXT", "quarvel.tx", false},
      {"QUARVEL.TX", "quarvel.txt", false},
      {"QUARVEL.TXT", "quarvel_txt", false},
      {"@", "`", false},
      {"[", "{", false},
      {"\xC9", "\xE9", false},
      {"\xC9", "\xC9", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EqualIgnoringAsciiCase(c.a, c.b), c.equal) << c.a << " " << c.b;
    EXPECT_EQ(EqualIgnoringAsciiCase(c.b, c.a), c.equal) << c.b << " " << c.a;
  }
}

// What opening QUARVEL.TXT gives in a directory with the entries of one case.
struct Case {
  std::vector<std::string> files;
  std::map<std::string, int> other_entries;  // entries that fail to open, with their error
  int list_error;
  // Expected:
  std::string opened;  // the reader's name
  int error;
  std::string detail;
  std::string subject = opened;  // what the failure names
};

TEST(NameLookupTest, NameMissingAsWrittenIsFoundInAnotherLetterCase) {
  const std::string kSeveral = " differ from it only in letter case)";
  const Case cases[] = {
      {{"QUARVEL.TXT"}, {}, 0, "QUARVEL.TXT", 0, ""},
      {{"quarvel.txt"}, {}, 0, "quarvel.txt", 0, ""},
      {{"QUARVEL.TXT", "quarvel.txt"}, {}, 0, "QUARVEL.TXT", 0, ""},
      {{"quarvel.txt", "other.txt", "quarvel.tx", "quarvel.txt~"}, {}, 0, "quarvel.txt", 0, ""},
      // None: the note says where the name was looked for.
      {{}, {}, 0, "QUARVEL.TXT", ENOENT, "(looked in /data)"},
      {{"quarvel.tx", "QUARVEL_TXT", "QUARVEL.TXT.bak"},
       {},
       0,
       "QUARVEL.TXT",
       ENOENT,
       "(looked in /data)"},
      // Several: none is taken, and the first three in byte order are named whatever the order
      // of the listing (the in-memory directory lists the other entries last).
      {{"quarvel.txt", "Quarvel.txt"},
       {},
       0,
       "QUARVEL.TXT",
       ENOENT,
       "(Quarvel.txt and quarvel.txt" + kSeveral},
      {{"quarvel.txt"},
       {{"QUARVEL.txt", EISDIR}},
       0,
       "QUARVEL.TXT",
       ENOENT,
       "(QUARVEL.txt and quarvel.txt" + kSeveral},
      {{"quarvel.txt", "Quarvel.txt", "QUARVEL.txt"},
       {},
       0,
       "QUARVEL.TXT",
       ENOENT,
       "(QUARVEL.txt, Quarvel.txt and quarvel.txt" + kSeveral},
      {{"quarvel.txt", "quarvel.txT", "Quarvel.txt"},
       {{"QUARVEL.TXt", ENOENT}, {"QUARVEL.txt", EISDIR}},
       0,
       "QUARVEL.TXT",
       ENOENT,
       "(QUARVEL.TXt, QUARVEL.txt, Quarvel.txt and 2 more" + kSeveral},
      // The one entry is taken whatever it is, and its own failure is named by its name.
      {{}, {{"quarvel.txt", EISDIR}}, 0, "quarvel.txt", EISDIR, ""},
      {{}, {{"quarvel.txt", ENOENT}}, 0, "quarvel.txt", ENOENT, ""},
      // The name as written is there, as a link to nothing: its own failure stands.
      {{"quarvel.txt"}, {{"QUARVEL.TXT", ENOENT}}, 0, "QUARVEL.TXT", ENOENT, ""},
      // A directory that cannot be listed gives no other name, and its own failure is the one
      // named: the file may well be there.
      {{"quarvel.txt"}, {}, EACCES, "QUARVEL.TXT", EACCES, "", "."},
      {{}, {}, EIO, "QUARVEL.TXT", EIO, "", "."},
      {{"quarvel.txt", "Quarvel.txt"}, {}, EMFILE, "QUARVEL.TXT", EMFILE, "", "."},
      {{"QUARVEL.TXT"}, {}, EACCES, "QUARVEL.TXT", 0, ""},
  };
  for (const Case& c : cases) {
    std::string listed;
    for (const std::string& file : c.files) listed += file + " ";
    for (const auto& [name, error] : c.other_entries)
      listed += name + "(" + std::to_string(error) + ") ";
    SCOPED_TRACE(listed);
    MemoryPlatform platform;
    for (const std::string& file : c.files) platform.files[file] = file;
    platform.other_entries = c.other_entries;
    platform.list_error = c.list_error;
    RunState state;
    LineReader reader(platform, state);
    reader.Open("QUARVEL.TXT");
    EXPECT_EQ(reader.name(), c.opened);
    EXPECT_EQ(state.input_failure().error, c.error);
    if (c.error != 0) {
      EXPECT_EQ(state.input_failure().subject, c.subject);
      EXPECT_EQ(state.input_failure().detail, c.detail);
      EXPECT_EQ(platform.open_handles, 0);
      continue;
    }
    // The file read is the one named: each holds its own name.
    LineText line;
    reader.ReadLine(line);
    EXPECT_EQ(line.View(), c.opened);
    reader.Close();
  }
}

// Names as long as a file system holds them: one other letter case is found, several are named
// whole in the note (as far as a message line holds it); a name longer than that is not looked up.
TEST(NameLookupTest, LongestNamesAreFoundAndNamed) {
  // 255 bytes, as NAME_MAX allows: stated here, not taken from the code under test.
  const std::string name(255, 'Q');
  const std::string first = std::string(254, 'Q') + "q";
  const std::string second = "q" + std::string(254, 'Q');
  {
    MemoryPlatform platform;
    platform.files[first] = "";
    NameLookup lookup;
    const char* found = lookup.Find(platform, name.c_str());
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found, first);
    EXPECT_EQ(lookup.note(), "");
  }
  {
    MemoryPlatform platform;
    platform.files[second] = "";
    platform.files[first] = "";
    NameLookup lookup;
    EXPECT_EQ(lookup.Find(platform, name.c_str()), nullptr);
    MessageLine expected;
    expected.Add("(").AddName(first).Add(" and ").AddName(second).Add(
        " differ from it only in letter case)");
    EXPECT_EQ(lookup.note(), expected.View());
  }
  {
    MemoryPlatform platform;
    platform.files[first + "q"] = "";
    NameLookup lookup;
    EXPECT_EQ(lookup.Find(platform, (name + "Q").c_str()), nullptr);
  }
}

// The failure's message at the end of the run: names and the note shown safely, in one line.
TEST(NameLookupTest, MessageNamesTheEntriesAndShowsOddBytesSafely) {
  struct Message {
    const char* name;
    std::vector<std::string> files;
    std::string errors;
    int list_error = 0;
  };
  const Message messages[] = {
      {"QUARVEL.TXT",
       {"quarvel.txt", "Quarvel.txt"},
       "zavtok: QUARVEL.TXT: ENOENT (Quarvel.txt and quarvel.txt differ from it only in letter "
       "case)\n"},
      {"\x1B[2J\xE1.TXT", {}, "zavtok: ?[2J?.TXT: ENOENT (looked in /data)\n"},
      {"\x1B[2JA",
       {"\x1B[2jA", "\x1B[2Ja"},
       "zavtok: ?[2JA: ENOENT (?[2Ja and ?[2jA differ from it only in letter case)\n"},
      {"QUARVEL.TXT", {"quarvel.txt"}, "zavtok: .: EACCES\n", EACCES},
  };
  for (const Message& m : messages) {
    MemoryPlatform platform;
    for (const std::string& file : m.files) platform.files[file] = "";
    platform.list_error = m.list_error;
    platform.current_directory = "/data";
    RunState state;
    ConsoleChannel channel(platform, state);
    LineReader reader(platform, state);
    channel.Start();
    reader.Open(m.name);
    EXPECT_EQ(channel.EndRun(0), kStatusIoFailure);
    EXPECT_EQ(platform.errors, m.errors);
  }
}

}  // namespace
}  // namespace zavtok
