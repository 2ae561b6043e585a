#include "textio/message_line.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace zavtok {
namespace {

constexpr size_t kCapacity = MessageLine::kCapacity;
constexpr std::string_view kCut = MessageLine::kCut;

TEST(MessageLineTest, NamesShowOnlyPrintableAsciiAndWordingGoesAsItIs) {
  std::string every_byte;
  std::string shown;
  for (int byte = 0; byte < 256; ++byte) {
    every_byte.push_back(static_cast<char>(byte));
    shown.push_back(byte >= 32 && byte <= 126 ? static_cast<char>(byte) : '?');
  }
  for (const bool as_name : {false, true}) {
    MessageLine line;
    line.Add("a\tb: ");
    if (as_name) {
      line.AddName(every_byte);
    } else {
      line.AddShown(every_byte);
    }
    EXPECT_EQ(line.View(), "a\tb: " + shown) << (as_name ? "AddName" : "AddShown");
  }
}

TEST(MessageLineTest, TextBeyondTheBufferIsDropped) {
  MessageLine line;
  const std::string first(500, 'a');
  line.Add(first).AddShown(std::string(20, 'b')).Add("c");
  EXPECT_EQ(line.View(), first + std::string(12, 'b'));
}

// A name of distinct bytes, so that a head or a tail shows where it was taken from.
std::string NameOf(size_t size) {
  std::string name;
  for (size_t i = 0; i < size; ++i) name.push_back(static_cast<char>('a' + i % 26));
  return name;
}

// What `shown` holds of `name`: the whole name, or its first bytes, kCut and its last bytes, the
// first at most one more than the last. Fails the test otherwise.
void ExpectShortenedFrom(std::string_view shown, std::string_view name) {
  if (shown == name) return;
  const size_t cut = shown.find(kCut);
  ASSERT_NE(cut, std::string_view::npos) << "neither the name nor a shortened one: " << shown;
  const std::string_view head = shown.substr(0, cut);
  const std::string_view tail = shown.substr(cut + kCut.size());
  EXPECT_TRUE(name.starts_with(head)) << head;
  EXPECT_TRUE(name.ends_with(tail)) << tail;
  EXPECT_LT(head.size() + tail.size(), name.size());
  EXPECT_TRUE(head.size() == tail.size() || head.size() == tail.size() + 1)
      << head.size() << " and " << tail.size();
  EXPECT_GE(shown.size(), MessageLine::kShortestName);
}

// A failure line with a name of every length: the wording and the reason stay whole, and the name
// is shortened in its middle exactly as far as the line needs.
TEST(MessageLineTest, LongNameGivesWayToTheReasonAfterIt) {
  const std::string reasons[] = {"", "Is a directory", "No such file or directory",
                                 std::string(100, 'r')};
  for (const std::string& reason : reasons) {
    for (size_t size = 0; size <= 1200; ++size) {
      SCOPED_TRACE(testing::Message()
                   << "name of " << size << " bytes, reason of " << reason.size());
      const std::string name = NameOf(size);
      MessageLine line;
      line.Add("zavtok: ").AddName(name).Add(": ").Add(reason);
      const std::string_view view = line.View();
      const std::string_view wording = "zavtok: ";
      ASSERT_TRUE(view.starts_with(wording));
      ASSERT_TRUE(view.ends_with(": " + reason)) << view;
      const std::string_view shown =
          view.substr(wording.size(), view.size() - wording.size() - 2 - reason.size());
      ExpectShortenedFrom(shown, name);
      const size_t whole = wording.size() + size + 2 + reason.size();
      EXPECT_EQ(view.size(), std::min(whole, kCapacity)) << "the line is as long as it may be";
    }
  }
}

// A name last on the line: whole when it fits to the line's last byte, shortened to the room when
// one byte more.
TEST(MessageLineTest, NameThatFillsTheLineToItsEndIsWhole) {
  const std::string wording(500, 'w');
  for (size_t size = kCapacity - 500 - 2; size <= kCapacity - 500 + 2; ++size) {
    SCOPED_TRACE(size);
    const std::string name = NameOf(size);
    MessageLine line;
    line.Add(wording).AddName(name);
    const std::string_view shown = line.View().substr(500);
    if (size <= kCapacity - 500) {
      EXPECT_EQ(shown, name);
    } else {
      EXPECT_EQ(shown.size(), kCapacity - 500);
      ExpectShortenedFrom(shown, name);
    }
  }
}

// The name is shortened as it is added when it does not fit by itself, and again by the text
// after it; either way the bytes kept are its ends, as a name shows them.
TEST(MessageLineTest, NameTooLongForTheLineKeepsItsEndsShown) {
  std::string name = "\x1b[2J" + NameOf(2000) + "\r\n";
  MessageLine alone;
  alone.AddName(name);
  EXPECT_EQ(alone.View().size(), kCapacity);
  EXPECT_TRUE(alone.View().starts_with("?[2Jabc")) << alone.View();
  EXPECT_TRUE(alone.View().ends_with("??")) << alone.View();

  MessageLine line;
  line.AddName(name).Add(": Permission denied");
  EXPECT_EQ(line.View().size(), kCapacity);
  EXPECT_TRUE(line.View().starts_with("?[2Jabc"));
  EXPECT_TRUE(line.View().ends_with("??: Permission denied")) << line.View();
  ExpectShortenedFrom(line.View().substr(0, kCapacity - 19), "?[2J" + NameOf(2000) + "??");
}

// Two names (the file and the directory it was looked for in) and the reason between them: the
// reason stays, and the names share what is left, each about as long as the other.
TEST(MessageLineTest, SeveralNamesShareTheRoomTheLongestGivingWayFirst) {
  struct Case {
    size_t first;
    size_t second;
  };
  const Case cases[] = {{1000, 4000}, {4000, 1000}, {300, 300}, {100, 1000}, {1000, 20}};
  const std::string reason = ": No such file or directory (looked in ";
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.first << " and " << c.second);
    const std::string first = NameOf(c.first);
    const std::string second = "/" + NameOf(c.second);
    MessageLine line;
    line.Add("zavtok: ").AddName(first).Add(reason).AddName(second).Add(")");
    const std::string_view view = line.View();
    ASSERT_TRUE(view.ends_with(")")) << view;
    const size_t reason_at = view.find(reason);
    ASSERT_NE(reason_at, std::string_view::npos) << view;
    const std::string_view first_shown = view.substr(8, reason_at - 8);
    const size_t second_at = reason_at + reason.size();
    const std::string_view second_shown = view.substr(second_at, view.size() - 1 - second_at);
    ExpectShortenedFrom(first_shown, first);
    ExpectShortenedFrom(second_shown, second);
    EXPECT_EQ(view.size(), kCapacity);
    // A short name stays whole; two long ones end within a byte or two of one another.
    const size_t shorter = std::min(first.size(), second.size());
    if (shorter < 200) {
      EXPECT_EQ(std::min(first_shown.size(), second_shown.size()), shorter);
    } else {
      EXPECT_LE(std::max(first_shown.size(), second_shown.size()) -
                    std::min(first_shown.size(), second_shown.size()),
                2u);
    }
  }
}

// Names of the same length give way in the order they stand, the first first: an odd number of
// bytes to free leaves the first name a byte shorter than the second, on every line alike.
TEST(MessageLineTest, NamesOfOneLengthGiveWayFirstToLast) {
  const std::string first = NameOf(250);
  const std::string second = "/" + NameOf(249);
  MessageLine line;
  line.Add("zavtok: ").AddName(first).Add(" ").AddName(second);
  ASSERT_EQ(line.View().size(), kCapacity - 3);
  line.Add(": File exists");  // 13 bytes where 3 are free: 10 to find, 5 from each
  line.Add("!");              // one more, from the first
  const std::string_view view = line.View();
  ASSERT_TRUE(view.ends_with(": File exists!")) << view;
  const size_t space = view.find(' ', 8);
  ASSERT_NE(space, std::string_view::npos) << view;
  const std::string_view first_shown = view.substr(8, space - 8);
  const std::string_view second_shown =
      view.substr(space + 1, view.size() - space - 1 - std::string_view(": File exists!").size());
  ExpectShortenedFrom(first_shown, first);
  ExpectShortenedFrom(second_shown, second);
  EXPECT_EQ(first_shown.size(), 244u);
  EXPECT_EQ(second_shown.size(), 245u);
}

// A line added to another keeps its names shortenable there: a note that names the file, after
// the same name as its place, still ends with its wording.
TEST(MessageLineTest, LineAddedToALineKeepsItsNamesShortenable) {
  for (const size_t size : {10, 400, 1000, 5000}) {
    SCOPED_TRACE(testing::Message() << "name of " << size << " bytes");
    const std::string name = NameOf(size);
    MessageLine note;
    note.AddName(name).Add(" begins with a UTF-8 byte order mark");
    MessageLine line;
    line.AddName(name).Add(":1: note: ").Add(note);
    const std::string_view view = line.View();
    ASSERT_TRUE(view.ends_with(" begins with a UTF-8 byte order mark")) << view;
    const size_t place = view.find(":1: note: ");
    ASSERT_NE(place, std::string_view::npos) << view;
    ExpectShortenedFrom(view.substr(0, place), name);
    const size_t second = place + 10;
    ExpectShortenedFrom(view.substr(second, view.size() - second - 36), name);
    EXPECT_EQ(view.size(), std::min(kCapacity, 2 * size + 46));
  }
}

// A line keeps the places of its first eight names; a ninth and later ones are shown as they
// fit, as AddShown shows them, and the first eight still give way to the wording after them.
TEST(MessageLineTest, NamesPastTheEighthAreNotShortened) {
  MessageLine line;
  for (int i = 0; i < 8; ++i) line.AddName(NameOf(40)).Add(" ");
  // 428 bytes; the wording needs 16 more, which the eight names give, two bytes each.
  line.AddName(std::string(100, '9')).Add(std::string(100, 'w'));
  const std::string_view view = line.View();
  EXPECT_EQ(view.size(), kCapacity);
  EXPECT_TRUE(view.ends_with(" " + std::string(100, '9') + std::string(100, 'w'))) << view;
  const std::string shortened = NameOf(40).substr(0, 18) + "..." + NameOf(40).substr(23) + " ";
  for (int i = 0; i < 8; ++i) EXPECT_EQ(view.substr(i * 39, 39), shortened) << i;
}

// Wording that does not fit even with every name at its shortest is dropped at the end, as it
// always was; the names keep kShortestName bytes.
TEST(MessageLineTest, WordingBeyondTheShortestNamesIsDropped) {
  MessageLine line;
  line.AddName(NameOf(100)).Add(std::string(600, 'w'));
  EXPECT_EQ(line.View().size(), kCapacity);
  EXPECT_EQ(line.View().substr(0, MessageLine::kShortestName), "abcd...stuv");
  EXPECT_EQ(line.View().substr(MessageLine::kShortestName),
            std::string(kCapacity - MessageLine::kShortestName, 'w'));
}

}  // namespace
}  // namespace zavtok
