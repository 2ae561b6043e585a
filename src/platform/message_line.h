// One line of a message for standard error, composed in a buffer of its own without allocating.
// It owns only the wording's bytes; writing the line is the Platform's.
#ifndef ZAVTOK_PLATFORM_MESSAGE_LINE_H_
#define ZAVTOK_PLATFORM_MESSAGE_LINE_H_

#include <cstddef>
#include <string_view>

namespace zavtok {

class MessageLine {
 public:
  // Appends `text` as it is: ZAVTOK's own wording or the system's. What does not fit is dropped.
  MessageLine& Add(std::string_view text) {
    for (const char byte : text) Put(byte);
    return *this;
  }

  // Appends a name or an argument, which may hold any byte: every byte but printable ASCII
  // (32 to 126) is shown as '?', so that no name can drive the terminal that shows the message.
  MessageLine& AddShown(std::string_view text) {
    for (const char byte : text) Put(byte >= ' ' && byte <= '~' ? byte : '?');
    return *this;
  }

  std::string_view View() const { return {text_, length_}; }

  // The most bytes a line holds.
  static constexpr size_t kCapacity = 512;

 private:
  void Put(char byte) {
    if (length_ < sizeof text_) text_[length_++] = byte;
  }

  char text_[kCapacity];
  size_t length_ = 0;
};

}  // namespace zavtok

#endif  // ZAVTOK_PLATFORM_MESSAGE_LINE_H_
