/*
 * Table-driven checks of the decimal and hex parsers. Each case is traced by its input text, so a
 * failure names the input.
 */
#include "text/ascii_number.h"

#include <gtest/gtest.h>

namespace feed {
namespace {

TEST(AsciiNumberTest, WholeDecimal) {
  struct Case {
    const char* text;
    size_t maxDigits;
    std::optional<int64_t> want;
  };
  const Case cases[] = {
      {"0", 5, 0},
      {"007", 5, 7},
      {"12345", 5, 12345},
      {"123456", 5, std::nullopt},
      {"999999999999999999", 30, 999999999999999999},
      {"1000000000000000000", 30, std::nullopt},  // 19 digits
      {"", 5, std::nullopt},
      {"-1", 5, std::nullopt},
      {"1 ", 5, std::nullopt},
      {"\xA3\xB1", 5, std::nullopt},  // full-width 1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(WholeDecimal(c.text, c.maxDigits), c.want);
  }
}

TEST(AsciiNumberTest, DecimalUpTo) {
  struct Case {
    const char* text;
    int largest;
    std::optional<int> want;
  };
  const Case cases[] = {
      {"0", 255, 0},          {"255", 255, 255},
      {"256", 255, std::nullopt}, {"01", 255, std::nullopt},
      {"65535", 65535, 65535}, {"65536", 65535, std::nullopt},
      {"100000", 65535, std::nullopt}, {"12345678901", 65535, std::nullopt},
      {"", 255, std::nullopt}, {"1a", 255, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(DecimalUpTo(c.text, c.largest), c.want);
  }
}

TEST(AsciiNumberTest, Hex) {
  EXPECT_EQ(HexDigitValue('0'), 0);
  EXPECT_EQ(HexDigitValue('f'), 15);
  EXPECT_EQ(HexDigitValue('F'), 15);
  EXPECT_EQ(HexDigitValue('g'), -1);
  EXPECT_EQ(HexUnit("\\u4e2D", 2), 0x4E2D);
  EXPECT_EQ(HexUnit("\\u4e2", 2), std::nullopt);
  EXPECT_EQ(HexUnit("\\u4e2x", 2), std::nullopt);
  // An offset past the end gives nullopt instead of reading out of range.
  EXPECT_EQ(HexUnit("ab", 5), std::nullopt);
}

}  // namespace
}  // namespace feed
