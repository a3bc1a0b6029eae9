#include "text/split_stream.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace feed {
namespace {

// Feeds |text| to a stream in parts of the given sizes (the last part takes
// what is left) and collects the pieces as the stream hands them out.
std::vector<Text> Streamed(std::string_view text, std::string_view separator,
                           const std::vector<size_t>& parts,
                           size_t* settledEarly = nullptr) {
  SplitStream stream(separator);
  std::vector<Text> pieces;
  Text piece;
  size_t at = 0;
  for (size_t size : parts) {
    size = std::min(size, text.size() - at);
    stream.Append(text.substr(at, size));
    at += size;
    while (stream.Next(&piece)) pieces.push_back(piece);
  }
  stream.Append(text.substr(at));
  while (stream.Next(&piece)) pieces.push_back(piece);
  if (settledEarly) *settledEarly = pieces.size();
  while (stream.NextAtEnd(&piece)) pieces.push_back(piece);
  return pieces;
}

std::vector<Text> Whole(std::string_view text, std::string_view separator) {
  TextArray array = SplitText(Text(text), Text(separator));
  return std::vector<Text>(array.begin(), array.end());
}

TEST(SplitStreamTest, HandsOutWhatSplitTextGivesWhereverTheTextIsCut) {
  struct Case {
    const char* text;
    const char* separator;
  } cases[] = {
      {"", "ab"},
      {"ab", "ab"},
      {"abab", "ab"},
      {"xabyabz", "ab"},
      {"xaby", "ab"},
      {"ab" "x", "ab"},
      {"xabab", "ab"},
      // The separator's bytes inside a double-byte character are no match.
      {"\xB0" "abab\xC1" "a", "ab"},
      {"x\xB0\xB0" "ab\xB0", "ab"},
      // A lead byte at the end takes nothing after it.
      {"xab\xB0", "ab"},
      {"reco_reasonA reco_reason\xD6\xD0reco_reason", "reco_reason"},
  };
  for (const Case& c : cases) {
    std::string_view text = c.text;
    std::vector<Text> expected = Whole(text, c.separator);
    // Every way of cutting the text in two and in parts of one byte.
    for (size_t first = 0; first <= text.size(); ++first) {
      SCOPED_TRACE(testing::Message() << "text \"" << c.text << "\" cut at "
                                      << first);
      EXPECT_EQ(Streamed(text, c.separator, {first}), expected);
    }
    SCOPED_TRACE(testing::Message() << "text \"" << c.text << "\" by bytes");
    EXPECT_EQ(Streamed(text, c.separator, std::vector<size_t>(text.size(), 1)),
              expected);
  }
}

TEST(SplitStreamTest, AgreesWithSplitTextOnRandomTextsAndCuts) {
  // Texts made of the separator's letters, double-byte characters whose
  // second byte is one of them, lone lead bytes and plain letters.
  const std::vector<std::string> atoms = {"a", "b", "ab", "x", "\xB0" "a",
                                          "\xB0", "\xC1\xC2", "aab"};
  std::mt19937 random(11);
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    int atomCount = static_cast<int>(random() % 24);
    for (int i = 0; i < atomCount; ++i) text += atoms[random() % atoms.size()];
    std::vector<size_t> parts;
    for (size_t at = 0; at < text.size();) {
      size_t size = random() % 5;
      parts.push_back(size);
      at += size;
    }
    SCOPED_TRACE(testing::Message() << "round " << round);
    EXPECT_EQ(Streamed(text, "ab", parts), Whole(text, "ab"));
  }
}

TEST(SplitStreamTest, SettlesAnElementOnlyOnceAByteFollowsItsSeparator) {
  size_t early = 0;
  Streamed("xabyab", "ab", {6}, &early);
  EXPECT_EQ(early, 1u);  // "y" may be the last element: nothing follows
  Streamed("xabyabz", "ab", {7}, &early);
  EXPECT_EQ(early, 2u);
}

TEST(SplitStreamTest, KeepsUpWithALongTextWithoutSeparators) {
  // Each byte is searched a bounded number of times, however small the
  // parts: a quadratic search would take minutes here.
  SplitStream stream("reco_reason");
  std::string part(64, 'x');
  part[10] = '\xB0';
  Text piece;
  for (int i = 0; i < 200000; ++i) {
    stream.Append(part);
    ASSERT_FALSE(stream.Next(&piece));
  }
  ASSERT_TRUE(stream.NextAtEnd(&piece));
  EXPECT_EQ(piece.view().size(), 64u * 200000);
}

}  // namespace
}  // namespace feed
