/*
 * Checks the decoder case by case, cut escapes and malformed UTF-8 included, the extent
 * JsonStringAt finds, the text JsonValueTextAt gives, and that AppendJsonString's output reads
 * back unchanged through JsonStringAt and DecodeJsonString.
 */
#include "collector/json_text.h"

#include <gtest/gtest.h>

#include <string>

namespace feed {
namespace {

const std::string kGrin = "\xF0\x9F\x98\x80";       // U+1F600
const std::string kReplaced = "\xEF\xBF\xBD";        // U+FFFD
const std::string kChinese = "\xE4\xB8\xAD\xE6\x96\x87";  // 中文

// Malformed UTF-8 gives one U+FFFD per rejected byte: a cut sequence loses both its bytes, and an
// overlong form or an encoded surrogate loses all of them, since each byte after a rejected lead
// starts no sequence either.
TEST(JsonTextTest, DecodesEscapesIntoUtf8) {
  struct Case {
    const char* what;
    std::string raw;
    // Whether the raw text was cut off by the end of what was read; only an escape at its very end
    // is affected.
    bool cut;
    std::string text;
  } cases[] = {
      {"plain", "plain text", false, "plain text"},
      {"short escapes", R"(\"q\" \\ \/ \b\f\n\r\t)", false,
       "\"q\" \\ / \b\f\n\r\t"},
      {"a character", R"(\u4e2D\u6587)", false, kChinese},
      {"raw UTF-8 stays", kChinese + kGrin, false, kChinese + kGrin},
      {"a surrogate pair is one character", R"(a\ud83d\ude00b)", false,
       "a" + kGrin + "b"},
      {"a high surrogate alone", R"(a\ud83db)", false, "a" + kReplaced + "b"},
      {"a low surrogate alone", R"(\ude00)", false, kReplaced},
      {"a high surrogate before a character that is none",
       R"(\ud83d\u0041)", false, kReplaced + "A"},
      {"two high surrogates", R"(\ud83d\ud83d\ude00)", false,
       kReplaced + kGrin},
      {"a high surrogate at the end", R"(x\ud83d)", false, "x" + kReplaced},
      {"\\u0000 is a zero byte", R"(a\u0000b)", false,
       std::string("a\0b", 3)},
      {"an unknown letter stays", R"(a\x41)", false, R"(a\x41)"},
      {"\\u without four hex digits stays", R"(a\u12zz)", false, R"(a\u12zz)"},
      {"a backslash at the end of a whole value stays", R"(ab\)", false,
       R"(ab\)"},
      {"a backslash where the piece ends is left out", R"(ab\)", true, "ab"},
      {"\\u cut by the piece's end is left out", R"(ab\u12)", true, "ab"},
      {"\\u at the end of a whole value stays", R"(ab\u12)", false,
       R"(ab\u12)"},
      {"a pair cut in its low half", R"(ab\ud83d\ude)", true,
       "ab" + kReplaced},
      {"a byte that is no UTF-8", "a\xFF" "b", false, "a" + kReplaced + "b"},
      {"a sequence cut short", "a\xE4\xB8", false, "a" + kReplaced + kReplaced},
      {"an overlong form", "\xC0\xAF", false, kReplaced + kReplaced},
      {"an encoded surrogate", "\xED\xA0\x80", false,
       kReplaced + kReplaced + kReplaced},
      {"past U+10FFFF", "\xF4\x90\x80\x80", false,
       kReplaced + kReplaced + kReplaced + kReplaced},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DecodeJsonString(c.raw, c.cut), c.text) << c.what;
  }
}

// The "ab\"" case ends unclosed because the backslash takes the quote as its escaped byte; a start
// at or past the end gives an empty, unclosed string.
TEST(JsonTextTest, StringRunsToItsClosingQuote) {
  struct Case {
    const char* text;
    size_t start;
    const char* raw;
    bool closed;
  } cases[] = {
      {R"(abc",x)", 0, "abc", true},
      {R"(k":"v")", 4, "v", true},
      {R"(say \"hi\", ok",x)", 0, R"(say \"hi\", ok)", true},
      {R"(c:\\",x)", 0, R"(c:\\)", true},
      {"abc", 0, "abc", false},
      {R"(ab\)", 0, R"(ab\)", false},
      {R"(ab\")", 0, R"(ab\")", false},
      {"ab", 2, "", false},
      {"ab", 7, "", false},
  };
  for (const Case& c : cases) {
    RawJsonString string = JsonStringAt(c.text, c.start);
    EXPECT_EQ(string.raw, c.raw) << c.text;
    EXPECT_EQ(string.closed, c.closed) << c.text;
  }
}

// A bare number keeps all its digits as text, and a string that the text cuts off still yields
// what it holds.
TEST(JsonTextTest, ValueAsText) {
  struct Case {
    const char* text;
    const char* value;
  } cases[] = {
      {"5230948571230948571,\"x\"", "5230948571230948571"},
      {" 42 ,", "42"},
      {"42}]", "42"},
      {"\"42\",", "42"},
      {R"("4\u0032"})", "42"},
      {"\"42", "42"},
      {"null,", "null"},
      {"", ""},
      {"  ", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(JsonValueTextAt(c.text, 0), c.value) << c.text;
  }
}

TEST(JsonTextTest, WritesValidJsonStrings) {
  struct Case {
    std::string text;
    std::string json;
  } cases[] = {
      {"", R"("")"},
      {"plain", R"("plain")"},
      {"say \"hi\" \\ /", R"("say \"hi\" \\ /")"},
      {"a\nb\r\tc", R"("a\nb\r\tc")"},
      {std::string("\x01\x1F\0", 3), R"("\u0001\u001f\u0000")"},
      {kChinese + kGrin + "\x7F", "\"" + kChinese + kGrin + "\x7F\""},
  };
  for (const Case& c : cases) {
    // Starting |out| with "x" shows that the call appends rather than replaces.
    std::string out = "x";
    AppendJsonString(out, c.text);
    EXPECT_EQ(out, "x" + c.json);
    // What was written reads back as it was.
    RawJsonString raw = JsonStringAt(out, 2);
    EXPECT_TRUE(raw.closed);
    EXPECT_EQ(DecodeJsonString(raw.raw, false), c.text);
  }
}

}  // namespace
}  // namespace feed
