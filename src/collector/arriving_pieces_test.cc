#include "collector/arriving_pieces.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "text/code_page.h"

namespace feed {
namespace {

// The pieces the run handles when it has the whole reply at once.
std::vector<Text> PiecesOfWholeReply(const std::string& reply, bool cut) {
  TextArray pieces = SplitText(Utf8ToGbk(Text(reply)), kPieceSeparator);
  std::vector<Text> handled(pieces.begin(), pieces.end());
  if (cut && !handled.empty()) handled.pop_back();
  return handled;
}

// The pieces handed out when |reply| is heard in parts of the given sizes
// (the rest is not heard), and how many came before Finish.
std::vector<Text> PiecesOfArrivingReply(const std::string& reply, bool cut,
                                        const std::vector<size_t>& parts,
                                        size_t* beforeFinish = nullptr) {
  std::vector<Text> handled;
  ArrivingPieces pieces([&](const Text& piece) { handled.push_back(piece); });
  size_t at = 0;
  for (size_t size : parts) {
    size = std::min(size, reply.size() - at);
    pieces.Heard(std::string_view(reply).substr(at, size));
    at += size;
  }
  if (beforeFinish) *beforeFinish = handled.size();
  pieces.Finish(Text(reply), cut);
  return handled;
}

TEST(ArrivingPiecesTest, HandsOutThePiecesOfTheWholeReplyHoweverItArrives) {
  // UTF-8 of every kind the conversion treats apart: Chinese, a character
  // outside code page 936, a letter with a combining mark, a byte-order
  // mark, and broken sequences, next to the separator and its parts.
  const std::vector<std::string> atoms = {
      "reco_reason", "reco_", "reason", "\"", "a", "}", " ", "\r\n",
      "\xE4\xB8\xAD",           // 中
      "\xF0\x9F\x98\x80",       // an emoji
      "e\xCC\x81",              // e and a combining acute accent
      "\xEF\xBB\xBF",           // a byte-order mark
      "\xE4\xB8", "\xF0", "\x80", "\xC3"};
  std::mt19937 random(5);
  for (int round = 0; round < 2000; ++round) {
    std::string reply;
    int atomCount = static_cast<int>(random() % 30);
    for (int i = 0; i < atomCount; ++i) reply += atoms[random() % atoms.size()];
    std::vector<size_t> parts;
    for (size_t at = 0; at < reply.size();) {
      size_t size = 1 + random() % 9;
      parts.push_back(size);
      at += size;
    }
    if (random() % 4 == 0) parts.resize(parts.size() / 2);  // heard in part
    bool cut = random() % 2 == 0;
    SCOPED_TRACE(testing::Message() << "round " << round << ", reply \""
                                    << reply << "\", cut " << cut);
    EXPECT_EQ(PiecesOfArrivingReply(reply, cut, parts),
              PiecesOfWholeReply(reply, cut));
  }
}

TEST(ArrivingPiecesTest, HandsOutAPieceOnceTheReplyGoesOnBehindItsSeparator) {
  // Until the reply goes on, the second piece may be the last one, which a
  // reply cut short does not hand out.
  struct Case {
    std::string heard;
    size_t beforeFinish;
  } cases[] = {
      {"{\"feeds\":[{reco_", 0},
      {"{\"feeds\":[{reco_reason", 0},
      {"{\"feeds\":[{reco_reason\"a\"},{reco_reason", 1},
      {"{\"feeds\":[{reco_reason\"a\"},{reco_reason\"b", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.heard);
    size_t before = 0;
    PiecesOfArrivingReply(c.heard, true, {c.heard.size()}, &before);
    EXPECT_EQ(before, c.beforeFinish);
  }
}

TEST(ArrivingPiecesTest, AReplyThatDoesNotGoOnFromWhatWasHeardAddsNothing) {
  std::vector<Text> handled;
  ArrivingPieces pieces([&](const Text& piece) { handled.push_back(piece); });
  pieces.Heard("a reco_reason b reco_reason c");
  ASSERT_EQ(handled.size(), 2u);
  pieces.Finish(Text("a reco"), false);
  EXPECT_EQ(handled.size(), 2u);
}

}  // namespace
}  // namespace feed
