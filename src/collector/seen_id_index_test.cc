/*
 * Tests SeenIdIndex: ids must match whole lines, with a carriage return before a line feed or the
 * end kept out of the line. Further tests cover a text large enough for a table of many parts with
 * every line repeated, what Add appends for each way the text can end, and growth from the
 * smallest table.
 */
#include "collector/seen_id_index.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace feed {
namespace {

TEST(SeenIdIndexTest, WholeLinesOnly) {
  SeenIdIndex index;
  // The empty line is left out and "9" needs no line break, which gives three ids.
  index.Rebuild("12345\r\n\r\n678\n9");
  EXPECT_TRUE(index.Contains("12345"));
  EXPECT_TRUE(index.Contains("678"));
  EXPECT_TRUE(index.Contains("9"));
  EXPECT_FALSE(index.Contains("234"));
  EXPECT_FALSE(index.Contains("1234"));
  EXPECT_FALSE(index.Contains(""));
  EXPECT_FALSE(index.Contains("12345\r"));
  EXPECT_EQ(index.size(), 3u);
}

// The index keeps where a line starts, not its length: where a line ends
// is read from the text, carriage returns included.
TEST(SeenIdIndexTest, LinesEndWhereTheTextSays) {
  struct Case {
    const char* text;
    std::vector<std::string> in;
    std::vector<std::string> out;
  };
  const Case cases[] = {
      {"12\r\n", {"12"}, {"12\r", "1", "2"}},
      {"12\r", {"12"}, {"12\r"}},
      {"12\r\r\n", {"12\r"}, {"12", "12\r\r"}},
      {"12\r\r", {"12\r"}, {"12", "12\r\r"}},
      {"1\r2\n", {"1\r2"}, {"1", "2"}},
      {"12\n123\n", {"12", "123"}, {"1", "1234"}},
      {"123\n12", {"12", "123"}, {"1", "12\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    SeenIdIndex index;
    index.Rebuild(c.text);
    for (const std::string& id : c.in) EXPECT_TRUE(index.Contains(id)) << id;
    for (const std::string& id : c.out) EXPECT_FALSE(index.Contains(id)) << id;
  }
}

TEST(SeenIdIndexTest, ManyLinesTheirNeighboursAndRepeats) {
  // Enough lines for a table of many parts, each line twice.
  std::string text;
  // The text has 200001 lines counting the empty tail, so TableFor gives 333334 slots. That is
  // 27778 buckets, split into 28 parts, and InsertAt drops the second copy of each line.
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < 100000; ++i) text += std::to_string(i * 3) + "\r\n";
  }
  SeenIdIndex index;
  index.Rebuild(text);
  EXPECT_EQ(index.size(), 100000u);
  for (int i = 0; i < 100000; ++i) {
    ASSERT_TRUE(index.Contains(std::to_string(i * 3))) << i;
    ASSERT_FALSE(index.Contains(std::to_string(i * 3 + 1))) << i;
  }
  EXPECT_EQ(index.text(), text);
}

TEST(SeenIdIndexTest, AddKeepsTheTextAndStartsALineOfItsOwn) {
  struct Case {
    const char* text;
    const char* appended;
  };
  const Case cases[] = {
      {"", "42\r\n"},
      {"1\r\n", "42\r\n"},
      {"1\n", "42\r\n"},
      {"1", "\r\n42\r\n"},
      {"1\r", "\n42\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    SeenIdIndex index;
    index.Rebuild(c.text);
    EXPECT_EQ(index.Add("42"), c.appended);
    EXPECT_EQ(index.text(), std::string(c.text) + c.appended);
    EXPECT_TRUE(index.Contains("42"));
  }
}

TEST(SeenIdIndexTest, GrowsPastItsFirstSizeAndRebuildsFromScratch) {
  SeenIdIndex index;
  index.Rebuild("");
  // From 6 buckets (72 slots), the 58th id makes TooFull true (58 * 5 > 72 * 4), and IndexText
  // rebuilds with 144 slots.
  for (int i = 0; i < 5000; ++i) index.Add(std::to_string(i * 7));
  EXPECT_EQ(index.size(), 5000u);
  for (int i = 0; i < 5000; ++i) {
    ASSERT_TRUE(index.Contains(std::to_string(i * 7))) << i;
    ASSERT_FALSE(index.Contains(std::to_string(i * 7 + 1))) << i;
  }
  // "7" is i = 1; Insert finds it taken and leaves size_ alone.
  index.Add("7");  // already there: the text gains it, the index does not
  EXPECT_EQ(index.size(), 5000u);
  // Rebuild discards the old table, and the repeated "1" counts once.
  index.Rebuild("1\r\n1\r\n");
  EXPECT_EQ(index.size(), 1u);
  EXPECT_FALSE(index.Contains("7"));
}

}  // namespace
}  // namespace feed
