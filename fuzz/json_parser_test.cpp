// The strict JSON parser against lines whose verdict is known: every kind of value, every escape,
// raw UTF-8 at the edges of its ranges, and the faults a broken writer would make.
#include "json_parser.h"

#include <gtest/gtest.h>

#include <string>

namespace zavtok::json {
namespace {

TEST(JsonParserTest, TakesEveryWellFormedValue) {
  const std::pair<std::string, Type> cases[] = {
      {"{}", Type::Object},
      {" {\"a\":1,\"b\":[true,false,null],\"c\":{\"d\":\"e\"}} \r\n", Type::Object},
      {"[]", Type::Array},
      {"[ 1 , [ ] , { } ]", Type::Array},
      {"\"\"", Type::String},
      {R"("\" \\ \/ \b \f \n \r \t \u0000 \u00df \uFFFF \ud83d\ude00")", Type::String},
      // Raw UTF-8 at the ends of each length, and the last character of all.
      {"\"\xC2\x80 \xDF\xBF \xE0\xA0\x80 \xED\x9F\xBF \xEE\x80\x80 \xF0\x90\x80\x80 "
       "\xF4\x8F\xBF\xBF\"",
       Type::String},
      {"\"\x7F\"", Type::String},
      {"0", Type::Number},
      {"-0", Type::Number},
      {"12", Type::Number},
      {"-1.5e+10", Type::Number},
      {"1E-2", Type::Number},
      {"0.0e0", Type::Number},
      {"true", Type::True},
      {"false", Type::False},
      {"null", Type::Null},
      // Names that differ in their bytes are two names.
      {R"({"a":1,"A":2,"a ":3})", Type::Object},
  };
  for (const auto& [text, type] : cases) {
    Type got = Type::Null;
    EXPECT_EQ(Parse(text, &got), "") << text;
    EXPECT_EQ(got, type) << text;
  }
}

TEST(JsonParserTest, RefusesEveryFaultWithItsPlace) {
  const std::pair<std::string, std::string> cases[] = {
      {"", "a digit expected at byte 0"},
      {" \n", "a digit expected at byte 2"},
      {"{} {}", "data after the value at byte 3"},
      {"{}x", "data after the value at byte 2"},
      {"{\"a\":1,}", "a name expected at byte 7"},
      {"{\"a\" 1}", "':' expected at byte 5"},
      {"{\"a\":1 \"b\":2}", "',' or '}' expected at byte 7"},
      {"{a:1}", "a name expected at byte 1"},
      {"{\"a\":1", "',' or '}' expected at byte 6"},
      {"[1,]", "a digit expected at byte 3"},
      {"[1 2]", "',' or ']' expected at byte 3"},
      {"[", "a digit expected at byte 1"},
      {R"({"a":1,"a":2})", "a repeated name at byte 7"},
      {R"({"a":1,"\u0061":2})", "a repeated name at byte 7"},
      {"01", "a leading zero at byte 1"},
      {"-", "a digit expected at byte 1"},
      {"1.", "a digit expected at byte 2"},
      {".5", "a digit expected at byte 0"},
      {"1e", "a digit expected at byte 2"},
      {"+1", "a digit expected at byte 0"},
      {"tru", "an unknown word at byte 0"},
      {"nul1", "an unknown word at byte 0"},
      {"True", "a digit expected at byte 0"},
      {"\"abc", "a string without its closing quote at byte 4"},
      {"\"a\tb\"", "a control character in a string at byte 2"},
      {"\"a\nb\"", "a control character in a string at byte 2"},
      {R"("\x41")", "an unknown escape at byte 1"},
      {R"("\')", "an unknown escape at byte 1"},
      {"\"\\", "an unknown escape at byte 1"},
      {R"("\u12G4")", "a \\u escape without four hexadecimal digits at byte 5"},
      {R"("\u12")", "a \\u escape without four hexadecimal digits at byte 5"},
      {R"("\udc00")", "a low surrogate without a high one at byte 7"},
      {R"("\ud800")", "a high surrogate without a low one at byte 7"},
      {R"("\ud800\u0041")", "a high surrogate without a low one at byte 13"},
      {R"("\ud800\ud800")", "a high surrogate without a low one at byte 13"},
      // Raw bytes: a stray continuation, a cut sequence, overlong forms, surrogates, past U+10FFFF.
      {"\"\x80\"", "a byte that begins no UTF-8 sequence at byte 1"},
      {"\"\xC3\"", "a UTF-8 sequence cut short at byte 2"},
      {"\"\xE2\x82\"", "a UTF-8 sequence cut short at byte 3"},
      {"\"\xC0\xAF\"", "an overlong UTF-8 sequence at byte 3"},
      {"\"\xE0\x9F\xBF\"", "an overlong UTF-8 sequence at byte 4"},
      {"\"\xF0\x8F\xBF\xBF\"", "an overlong UTF-8 sequence at byte 5"},
      {"\"\xED\xA0\x80\"", "a UTF-8 sequence of no character at byte 4"},
      {"\"\xF4\x90\x80\x80\"", "a UTF-8 sequence of no character at byte 5"},
      {"\"\xF8\x88\x80\x80\x80\"", "a byte that begins no UTF-8 sequence at byte 1"},
      {"\"\xFF\"", "a byte that begins no UTF-8 sequence at byte 1"},
      {std::string(65, '[') + std::string(65, ']'), "values nested too deep at byte 64"},
  };
  for (const auto& [text, error] : cases) {
    Type type;
    EXPECT_EQ(Parse(text, &type), error) << text;
  }
  // The deepest nesting taken.
  Type type;
  EXPECT_EQ(Parse(std::string(64, '[') + std::string(64, ']'), &type), "");
}

// The tree holds what the text says: members in their order, strings decoded, numbers as written.
TEST(JsonParserTest, HandsOverTheValueAsATree) {
  Value value;
  ASSERT_EQ(Parse(R"( {"a":[1,-2.5e3,"\u00e9\n"],"b":{"c":null,"d":true},"e":false} )", &value),
            "");
  EXPECT_EQ(value.type, Type::Object);
  ASSERT_EQ(value.items.size(), 3u);
  EXPECT_EQ(value.items[0].name, "a");
  const Value* a = value.Member("a");
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(a->items.size(), 3u);
  EXPECT_EQ(a->items[1].type, Type::Number);
  EXPECT_EQ(a->items[1].text, "-2.5e3");
  EXPECT_EQ(a->items[2].text, "\xC3\xA9\n");
  EXPECT_EQ(value.Member("b")->Member("c")->type, Type::Null);
  EXPECT_EQ(value.Member("x"), nullptr);
  EXPECT_EQ(a->Member("a"), nullptr);
  // Written back compactly, the characters above 127 as their bytes, a control one escaped.
  EXPECT_EQ(Written(value),
            "{\"a\":[1,-2.5e3,\"\xC3\xA9\\u000a\"],\"b\":{\"c\":null,\"d\":true},\"e\":false}");
}

// Two documents say the same whatever the order of their members and the spelling of their
// strings; the first place where they part is named, with both sides.
TEST(JsonParserTest, DifferenceNamesThePathWhereTwoValuesPart) {
  const std::string wanted = R"({"runs":[{"results":[{"text":"a","line":1}],"id":"x"}],"v":"2"})";
  const std::pair<std::string, std::string> cases[] = {
      {wanted, ""},
      {R"({"v":"2","runs":[{"id":"x","results":[{"line":1,"text":"\u0061"}]}]})", ""},
      {R"({"runs":[{"results":[{"text":"b","line":1}],"id":"x"}],"v":"2"})",
       R"(another value at runs[0].results[0].text: "b", not "a")"},
      {R"({"runs":[{"results":[{"text":"a","line":1.0}],"id":"x"}],"v":"2"})",
       "another value at runs[0].results[0].line: 1.0, not 1"},
      {R"({"runs":[{"results":[],"id":"x"}],"v":"2"})", "0 items, not 1, at runs[0].results"},
      {R"({"runs":[{"results":[{"text":"a"}],"id":"x"}],"v":"2"})",
       R"(no member "line" at runs[0].results[0])"},
      {R"({"runs":[{"results":[{"text":"a","line":1}],"id":"x"}],"v":"2","w":0})",
       R"(a member "w" too many at the top)"},
      {R"({"runs":{},"v":"2"})",
       R"(an object at runs: {}, not [{"results":[{"text":"a","line":1}],"id":"x"}])"},
      {R"({"runs":[{"results":[{"text":"a","line":1}],"id":null}],"v":"2"})",
       R"(a literal at runs[0].id: null, not "x")"},
  };
  Value wanted_value;
  ASSERT_EQ(Parse(wanted, &wanted_value), "");
  for (const auto& [got, difference] : cases) {
    Value got_value;
    ASSERT_EQ(Parse(got, &got_value), "") << got;
    EXPECT_EQ(Difference(got_value, wanted_value), difference) << got;
  }
}

}  // namespace
}  // namespace zavtok::json
