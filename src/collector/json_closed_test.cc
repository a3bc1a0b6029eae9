/*
 * Checks JsonClosed against whole replies, replies cut at telling points, strings holding brackets
 * and escapes, and text that is not one JSON value, then checks each mark at every offset within
 * the eight-byte words the scan reads.
 */
#include "collector/json_closed.h"

#include <gtest/gtest.h>

#include <string>

namespace feed {
namespace {

TEST(JsonClosedTest, WholeOnlyWhenTheFirstValueClosesAtTheEnd) {
  // The last item as the feed service writes it, and where it breaks off.
  const std::string item =
      "{\"user_name\":\"u2\",\"ext_params\":{\"w\":720,\"h\":1280},"
      "\"photo_id\":\"61003\",\"tags\":[{\"name\":\"a\"}],\"caption\":"
      "\"x\"}";
  // The reply closes the item's nested objects, its tag array, the feed list and the outer object,
  // so a cut after any inner closer leaves at least one closer still owed.
  const std::string reply = "{\"result\":1,\"feeds\":[" + item + "]}";
  struct Case {
    const char* what;
    std::string text;
    bool whole;
  } cases[] = {
      {"a whole reply", reply, true},
      {"a whole reply with blanks around it", " \r\n" + reply + "\r\n\t ",
       true},
      {"an array", "[1,[2],{\"a\":[]}]", true},
      {"cut after a nested \"}\" of its last item",
       "{\"result\":1,\"feeds\":[{\"user_name\":\"u2\",\"ext_params\":"
       "{\"w\":720,\"h\":1280}",
       false},
      {"cut after the last item's \"}\"", "{\"feeds\":[" + item, false},
      {"cut after the feed list's \"]\"", "{\"feeds\":[" + item + "]", false},
      {"cut inside a string", "{\"caption\":\"ab", false},
      {"cut inside a string that holds \"}\"", "{\"caption\":\"a}", false},
      {"braces inside a string do not count",
       "{\"caption\":\"{[}]\",\"x\":1}", true},
      {"an escaped quote does not end the string",
       "{\"caption\":\"say \\\"}\\\" \",\"x\":1}", true},
      {"cut after an escaped quote", "{\"caption\":\"say \\\"}", false},
      {"an escaped backslash ends before the quote",
       "{\"caption\":\"c:\\\\\",\"x\":1}", true},
      {"cut after a backslash", "{\"caption\":\"a\\", false},
      // These characters' second bytes in code page 936 are \ { } [ ];
      // in UTF-8 every byte of them is 0x80 or above.
      {"characters whose code page 936 bytes hold brackets",
       "{\"caption\":\"\xE4\xB9\x97\xE4\xBA\x84\xE4\xBA\x87\xE4\xB9\x95"
       "\xE4\xB9\x9A\"}",
       true},
      {"brackets that do not pair", "{\"a\":[1}]", false},
      {"a closer too many", "{\"a\":1}}", false},
      {"more after the first value", "{\"a\":1} {\"b\":2}", false},
      {"text after the value", "{\"a\":1}x", false},
      {"not JSON: an error page", "<html><body>502</body></html>", false},
      {"a bare value", "\"}\"", false},
      {"empty", "", false},
      {"blanks only", " \r\n", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(JsonClosed(c.text), c.whole) << c.what;
  }
}

// The walk passes over several bytes at a time: what matters must count
// wherever it falls among them.
TEST(JsonClosedTest, MarksCountAtEveryOffset) {
  // Twenty-four offsets move each mark through three eight-byte words, so it lands on every byte
  // position of a word; before and after always total 23 bytes, so each string keeps its length
  // while only the marks move.
  for (size_t at = 0; at < 24; ++at) {
    std::string before(at, 'x');
    std::string after(23 - at, 'y');
    SCOPED_TRACE(at);
    // The escaped quote keeps the string open, so the "}" after it counts for nothing and the real
    // closing quote comes after the y's.
    EXPECT_TRUE(JsonClosed("{\"a\":\"" + before + "\\\"}" + after + "\"}"));
    EXPECT_TRUE(JsonClosed("{\"a\":\"" + before + "\\\\\"}"));
    // Here the only quote after the x's is escaped, so the string never ends.
    EXPECT_FALSE(JsonClosed("{\"a\":\"" + before + "\\\"}"));
    EXPECT_TRUE(JsonClosed("{\"a\":[" + before + "]" + after + "}"));
    // A "}" where "]" is owed fails at once, wherever it falls.
    EXPECT_FALSE(JsonClosed("{\"a\":[" + before + "}" + after + "]"));
    // The inner object closes, but the outer one is still owed when the text ends.
    EXPECT_FALSE(JsonClosed("{\"a\":{" + before + "}" + after));
  }
}

}  // namespace
}  // namespace feed
