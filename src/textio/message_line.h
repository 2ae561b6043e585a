// One line of a message for standard error, composed in a buffer of its own without allocating.
// It owns only the wording's bytes; writing the line is the Platform's. The names in a line give
// way to its wording: when the line runs out of room, a name is shortened in its middle, never the
// text around it.
#ifndef ZAVTOK_TEXTIO_MESSAGE_LINE_H_
#define ZAVTOK_TEXTIO_MESSAGE_LINE_H_

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string_view>

namespace zavtok {

class MessageLine {
 public:
  // The most bytes a line holds.
  static constexpr size_t kCapacity = 512;
  // What stands in a shortened name where its middle was left out.
  static constexpr std::string_view kCut = "...";
  // A name is never shortened below this many bytes, its cut included: 4 at each end.
  static constexpr size_t kShortestName = 4 + kCut.size() + 4;

  // Appends `text` as it is: ZAVTOK's own wording or the system's. The names before it are
  // shortened to make room for it; what still does not fit is dropped.
  MessageLine& Add(std::string_view text) {
    MakeRoom(text.size());
    for (const char byte : text) Put(byte);
    return *this;
  }

  // Appends an argument, which may hold any byte, as a name is shown (see AddName), but never
  // shortened: what does not fit is dropped.
  MessageLine& AddShown(std::string_view text) {
    for (const char byte : text) Put(Shown(byte));
    return *this;
  }

  // Appends the name of a file (or a text made of names, such as a directory's): every byte but
  // printable ASCII (32 to 126) is shown as '?', so that no name can drive the terminal that shows
  // the message. When the line has no room for the whole name, or later for what follows it, the
  // name keeps its first and last bytes with kCut between them; several names give way in turn,
  // the longest first (of equal ones the first), so that they end about as long as one another.
  MessageLine& AddName(std::string_view name) {
    PutName(name, {}, false, true);
    return *this;
  }

  // Appends the text of `line`, its names still shortened as they would be in it.
  MessageLine& Add(const MessageLine& line) {
    const std::string_view text = line.View();
    size_t at = 0;
    for (int i = 0; i < line.name_count_; ++i) {
      const Name& name = line.names_[i];
      Add(text.substr(at, name.start - at));
      const size_t tail_start = name.start + name.head + (name.cut ? kCut.size() : 0);
      PutName(text.substr(name.start, name.head), text.substr(tail_start, name.tail), name.cut,
              false);
      at = tail_start + name.tail;
    }
    return Add(text.substr(at));
  }

  std::string_view View() const { return {text_, length_}; }

 private:
  // A name in text_: its first `head` bytes from `start`, then kCut and its last `tail` bytes when
  // it was shortened (`cut`); the whole name in `head` otherwise.
  struct Name {
    size_t start;
    size_t head;
    size_t tail;
    bool cut;
  };
  // Further names are shown whole as far as they fit, as AddShown shows them.
  static constexpr int kMostNames = 8;

  static char Shown(char byte) { return byte >= ' ' && byte <= '~' ? byte : '?'; }

  size_t Room() const { return kCapacity - length_; }
  static size_t Length(const Name& name) {
    return name.head + (name.cut ? kCut.size() : 0) + name.tail;
  }

  void Put(char byte) {
    if (length_ < kCapacity) text_[length_++] = byte;
  }

  // Appends a name given as its first bytes `head` and, when `cut`, its last bytes `tail` with
  // something left out between them; `shown` when its bytes are still to be shown as a name's.
  void PutName(std::string_view head, std::string_view tail, bool cut, bool shown) {
    const size_t size = head.size() + (cut ? kCut.size() : 0) + tail.size();
    // The names before it give way until it is as long as the longest of them.
    while (Room() < size) {
      const int longest = Longest();
      if (longest < 0) break;
      const size_t length = Length(names_[longest]);
      if (length <= Room()) break;
      const size_t share = std::min({size - Room(), (length - Room() + 1) / 2, Slack(longest)});
      if (share == 0) break;
      Shorten(longest, share);
    }
    const auto put = [this, shown](std::string_view bytes) {
      for (const char byte : bytes) Put(shown ? Shown(byte) : byte);
    };
    if (name_count_ == kMostNames || (Room() < size && Room() < kShortestName)) {
      put(head);
      if (cut) put(kCut);
      put(tail);
      return;
    }
    Name name{length_, head.size(), tail.size(), cut};
    if (Room() >= size) {
      put(head);
      if (cut) put(kCut);
      put(tail);
    } else {
      // The first and the last bytes that fit, the head one longer when they cannot be even; a
      // name already shortened has no more of its ends than the bytes around its cut.
      const size_t kept = Room() - kCut.size();
      name.head = std::min((kept + 1) / 2, head.size());
      name.tail = cut ? std::min(kept - name.head, tail.size()) : kept - name.head;
      name.head = kept - name.tail;
      name.cut = true;
      const std::string_view last = cut ? tail : head;
      put(head.substr(0, name.head));
      put(kCut);
      put(last.substr(last.size() - name.tail));
    }
    names_[name_count_++] = name;
  }

  // Shortens the names, the longest first, until `size` more bytes fit or none can give more.
  void MakeRoom(size_t size) {
    while (Room() < size) {
      const int longest = Longest();
      if (longest < 0) return;
      size_t next = 0;
      for (int i = 0; i < name_count_; ++i) {
        if (i != longest && Slack(i) > 0) next = std::max(next, Length(names_[i]));
      }
      const size_t length = Length(names_[longest]);
      const size_t share = std::min(
          {size - Room(), Slack(longest), std::max<size_t>(1, length - std::min(length, next))});
      Shorten(longest, share);
    }
  }

  // The longest name that can still be shortened, or -1.
  int Longest() const {
    int longest = -1;
    for (int i = 0; i < name_count_; ++i) {
      if (Slack(i) > 0 && (longest < 0 || Length(names_[i]) > Length(names_[longest]))) {
        longest = i;
      }
    }
    return longest;
  }

  // How many bytes name `i` can give up.
  size_t Slack(int i) const {
    const size_t length = Length(names_[i]);
    return length > kShortestName ? length - kShortestName : 0;
  }

  // Makes name `i` `by` bytes shorter (at most its Slack) by leaving out more of its middle, and
  // moves what follows it back.
  void Shorten(int i, size_t by) {
    Name& name = names_[i];
    const size_t before = Length(name);
    const size_t end = name.start + before;
    const size_t kept = before - by - kCut.size();
    size_t head = (kept + 1) / 2;
    size_t tail = kept - head;
    if (name.cut) {
      // A name already shortened has no more of its ends than the bytes around its cut.
      head = std::min(head, name.head);
      tail = std::min(kept - head, name.tail);
      head = kept - tail;
    }
    // The head stays; the last `tail` bytes of the name move back behind it, then the cut goes
    // between them. Every move goes towards the front.
    std::memmove(text_ + name.start + head + kCut.size(), text_ + end - tail, tail);
    std::memcpy(text_ + name.start + head, kCut.data(), kCut.size());
    std::memmove(text_ + end - by, text_ + end, length_ - end);
    length_ -= by;
    name.head = head;
    name.tail = tail;
    name.cut = true;
    for (int later = i + 1; later < name_count_; ++later) names_[later].start -= by;
  }

  char text_[kCapacity];
  size_t length_ = 0;
  Name names_[kMostNames] = {};
  int name_count_ = 0;
};

}  // namespace zavtok

#endif  // ZAVTOK_TEXTIO_MESSAGE_LINE_H_
