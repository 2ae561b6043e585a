#include "checker/hex_field.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace zavtok {
namespace {

TEST(NotUpperHexTest, AcceptsExactlyTheSixteenUpperCaseDigits) {
  struct Case {
    std::string text;
    bool expected;
  };
  const Case cases[] = {
      {"", false},
      {"1A2B", false},
      {"00FF", false},
      {"0A", false},
      {"0123456789ABCDEF", false},
      {"1a2b", true},
      {"1A2b", true},
      {"1A B", true},
      {"1A2G", true},
      {"1A\t2", true},
      {"+1", true},
      {"-1", true},
      {"\xC1", true},
      {std::string("1\0", 2), true},
  };
  for (const Case& c : cases) EXPECT_EQ(NotUpperHex(c.text), c.expected) << '"' << c.text << '"';
  // Every byte value on its own: only "0"-"9" and "A"-"F" pass.
  for (int byte = 0; byte < 256; ++byte) {
    const bool digit = (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'F');
    EXPECT_EQ(NotUpperHex(std::string(1, static_cast<char>(byte))), !digit) << byte;
  }
}

TEST(HexWordTest, GivesFourUpperCaseDigitsWithLeadingZeros) {
  struct Case {
    uint16_t value;
    std::string expected;
  };
  const Case cases[] = {
      {0, "0000"}, {10, "000A"}, {255, "00FF"}, {0x1A2B, "1A2B"}, {65535, "FFFF"}};
  for (const Case& c : cases) EXPECT_EQ(HexWord(c.value).View(), c.expected) << c.value;
  for (unsigned value = 0; value < 16; ++value)
    EXPECT_EQ(HexDigit(value), "0123456789ABCDEF"[value]);
}

TEST(HexWordTest, GivesBackEveryFourDigitFieldThatParseHexIdRead) {
  for (unsigned value = 0; value <= 0xFFFF; ++value) {
    const HexWordText word = HexWord(static_cast<uint16_t>(value));
    ASSERT_EQ(HexWord(static_cast<uint16_t>(ParseHexId(word.View()))).View(), word.View());
  }
}

TEST(ParseHexIdTest, ReadsEitherCaseAndGivesZeroForAnythingElse) {
  struct Case {
    std::string field;
    IdValue expected;
  };
  const Case cases[] = {
      {"1A2B", 0x1A2B},
      {"1a2b", 0x1A2B},
      {"0A", 10},
      {"00FF", 255},
      {"0000", 0},
      {"FFFF", 65535},
      {"fF", 255},
      {"", 0},
      {"XYZ1", 0},
      {"1A B", 0},
      {" 1A2", 0},
      {"1A2 ", 0},
      {"+1A2", 0},
      {"-1A2", 0},
      {"1\t", 0},
      {"G", 0},
      {"\xC1", 0},
      {"000000001", 1},
      {"100000000", 0},
      {"7FFFFFFF", 0x7FFFFFFF},
      // A value of all 32 bits is still a number: its bits make the IdValue.
      {"80000000", INT32_MIN},
      {"FFFFFFFF", static_cast<IdValue>(0xFFFFFFFFu)},
      {"0ffffffff", static_cast<IdValue>(0xFFFFFFFFu)},
      {"00000000000000001", 1},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseHexId(c.field), c.expected) << '"' << c.field << '"';
}

// The fast check compares IDs by the bytes of their digits: for upper-case fields of one width
// that must order and repeat exactly as ParseHexId's values, and a value's key must be the key of
// its upper-case digits.
TEST(IdKeyTest, KeysOrderAndRepeatAsTheValuesOfUpperCaseFields) {
  struct Width {
    unsigned digits;
    uint32_t mask;
  };
  for (const Width width : {Width{4, 0xFFFFFFFF}, Width{2, 0xFFFF0000}}) {
    ASSERT_EQ(KeyMask(width.digits), width.mask);
    IdKey previous = -1;
    for (unsigned value = 0; value < (1u << (4 * width.digits)); ++value) {
      // The field, followed by bytes of the line that are no part of it.
      unsigned char bytes[4] = {'\t', 'n', '\t', 'n'};
      const HexWordText word = HexWord(static_cast<uint16_t>(value));
      std::memcpy(bytes, word.bytes + 4 - width.digits, width.digits);
      const std::string_view field(reinterpret_cast<const char*>(bytes), width.digits);
      ASSERT_EQ(ParseHexId(field), static_cast<IdValue>(value));
      const auto key = static_cast<IdKey>(KeyBytes(bytes) & width.mask);
      ASSERT_EQ(key, KeyOfValue(static_cast<IdValue>(value), width.digits)) << field;
      ASSERT_GT(key, previous) << field;
      previous = key;
    }
    EXPECT_EQ(KeyOfValue(-1, width.digits), -1);
  }
  EXPECT_EQ(KeyOfValue(0xFFFF, 4), 0x46464646) << "the largest key leaves -1 free";
}

}  // namespace
}  // namespace zavtok
