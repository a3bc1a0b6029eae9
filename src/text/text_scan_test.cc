#include "text/text_scan.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <string_view>

namespace feed::scan {
namespace {

using namespace std::string_view_literals;
constexpr size_t npos = std::string_view::npos;

TEST(TextScanTest, FindsOnlyAtCharacterStarts) {
  struct Case {
    const char* name;
    std::string_view hay;
    std::string_view needle;
    size_t from;
    bool fold;
    size_t want;
  };
  // "\xB0\x41" is one double-byte character whose second byte is 'A'.
  const Case cases[] = {
      {"plain", "abcabc", "ca", 0, false, 2},
      {"from", "abcabc", "bc", 2, false, 4},
      {"none", "abc", "d", 0, false, npos},
      {"trail byte is no start", "\xB0\x41" "A", "A", 0, false, 2},
      {"only a trail byte", "\xB0\x41", "A", 0, false, npos},
      {"even run before", "\xB0\xB1\xB2\xB3" "A", "A", 0, false, 4},
      {"counted from |from|", "x\xB0\x41", "A", 2, false, 2},
      {"folded", "xABc", "abC", 0, true, 1},
      {"folded trail byte", "\xB0\x61" "A", "a", 0, true, 2},
      {"unfolded keeps case", "xABc", "abc", 0, false, npos},
      {"lone lead byte at the end", "ab\xB0", "\xB0", 0, true, 2},
      {"needle past the end", "ab", "abc", 0, false, npos},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FindAtCharacterStart(c.hay, c.needle, c.from, c.fold), c.want);
  }
}

// Long texts take the wide path; its answers must agree with the stepping
// one's definition at every offset.
TEST(TextScanTest, WidePathAgreesWithStepping) {
  std::string hay;
  for (int i = 0; i < 200; ++i) {
    hay += (i % 7 == 0) ? "\xB0\x22," : "a\",";
  }
  for (size_t from = 0; from < 64; ++from) {
    SCOPED_TRACE(from);
    size_t want = npos;
    for (size_t pos = from; pos + 2 <= hay.size();) {
      if (hay.compare(pos, 2, "\",") == 0) {
        want = pos;
        break;
      }
      pos += IsLeadByte(static_cast<unsigned char>(hay[pos])) ? 2 : 1;
    }
    EXPECT_EQ(FindAtCharacterStart(hay, "\",", from, false), want);
  }
}

TEST(TextScanTest, CharacterSteps) {
  // "a", "中" (two bytes), "b", and a lead byte alone at the end.
  constexpr std::string_view kText = "a\xD6\xD0" "b\xB0";
  EXPECT_EQ(CharacterLength(kText, 0), 1u);
  EXPECT_EQ(CharacterLength(kText, 1), 2u);
  EXPECT_EQ(CharacterLength(kText, 3), 1u);
  EXPECT_EQ(CharacterLength(kText, 4), 1u);
  const size_t want[] = {0, 1, 1, 3, 4, 5, 5};  // by |bytes| from 0
  for (size_t bytes = 0; bytes < std::size(want); ++bytes) {
    SCOPED_TRACE(bytes);
    EXPECT_EQ(LongestStartWithin(kText, bytes), want[bytes]);
  }
}

}  // namespace
}  // namespace feed::scan
