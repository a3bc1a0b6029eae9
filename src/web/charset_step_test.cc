/*
 * Checks the reply step that looks for a charset declaration in the first 1024 bytes of a reply
 * and re-encodes the text after it to code page 936. When no usable name is found there, the bytes
 * are kept unchanged. Each case runs ReplyText with a RegexMatcher, and some cases also inspect
 * the name the matcher captured or its match count. CodePageOfCharset and DecodeCharset are
 * checked on their own.
 */
#include "web/charset_step.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/feed_reply_fixture.h"
#include "web/charset_decoder.h"
#include "web/charset_names.h"

namespace feed {
namespace {

using namespace std::string_literals;

// "中文" in code page 936, UTF-8 and Big5; "日本" in Shift_JIS and 936.
const std::string kChineseGbk = "\xD6\xD0\xCE\xC4";
const std::string kChineseUtf8 = "\xE4\xB8\xAD\xE6\x96\x87";
const std::string kChineseBig5 = "\xA4\xA4\xA4\xE5";
const std::string kJapaneseSjis = "\x93\xFA\x96\x7B";
const std::string kJapaneseGbk = "\xC8\xD5\xB1\xBE";

// The step with a matcher of its own.
Text Decode(const std::string& body) {
  RegexMatcher matcher;
  return ReplyText(matcher, body);
}

TEST(CharsetStepTest, DeclaredCharsetsAreDecoded) {
  struct Case {
    const char* name;
    std::string head;
    std::string text;
    std::string expected;  // after the head
  };
  // Every expected text is in code page 936. A GBK declaration still goes through the decoder and
  // comes back unchanged.
  const Case cases[] = {
      {"utf-8 in quotes",
       "<meta http-equiv=\"Content-Type\" content=\"text/html; "
       "charset=utf-8\">",
       kChineseUtf8, kChineseGbk},
      {"utf-8 without quotes", "<meta charset=utf-8>", kChineseUtf8,
       kChineseGbk},
      {"upper case", "<META CHARSET=\"UTF-8\">", kChineseUtf8, kChineseGbk},
      {"gbk is decoded too", "<meta charset='gbk'>", kChineseGbk,
       kChineseGbk},
      {"gb2312", "<meta charset=\"gb2312\" />", kChineseGbk, kChineseGbk},
      {"big5", "<meta charset=\"big5\">", kChineseBig5, kChineseGbk},
      {"shift_jis", "<meta charset=\"Shift_JIS\">", kJapaneseSjis,
       kJapaneseGbk},
      // Decoded where the system has it, kept where it does not: the
      // same text either way for characters GBK shares.
      {"gb18030", "<meta charset=\"gb18030\">", kChineseGbk, kChineseGbk},
      {"characters GBK lacks become ?", "<meta charset=\"utf-8\">",
       "\xC3\x85\xE0\xB8\x81", "??"},  // Å and a Thai letter
      {"the text ends at a zero byte", "<meta charset=\"utf-8\">",
       kChineseUtf8 + "\0x"s, kChineseGbk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The head is plain ASCII, so it is expected unchanged; only the text after it is re-encoded.
    const std::string body = "<html><head>" + c.head + "</head>" + c.text;
    const std::string decodedHead = "<html><head>" + c.head + "</head>";
    EXPECT_EQ(Decode(body), Text(decodedHead + c.expected));
  }
}

TEST(CharsetStepTest, RepliesWithoutAUsableDeclarationAreKept) {
  const std::string json =
      MakeFeedReplyUtf8(MakeFixtureItems(3, /*seed=*/7));
  const std::string after1024 =
      std::string(1024, ' ') + "<meta charset=\"utf-8\">" + kChineseUtf8;
  const std::string unknown = "<meta charset=\"x-klingon\">" + kChineseUtf8;
  const std::string emptyName = "<meta charset=\"\">" + kChineseUtf8;
  // after1024 puts the whole declaration past the searched window. The other bodies name a charset
  // that maps to no code page. Each one must come back as its own bytes.
  for (const std::string& body : {json, after1024, unknown, emptyName}) {
    SCOPED_TRACE(body.substr(0, 40));
    EXPECT_EQ(Decode(body), BytesToText(Bytes(body)));
  }

  RegexMatcher matcher;
  ReplyText(matcher, json);
  EXPECT_EQ(matcher.MatchCount(), 0);  // the search ran and found nothing
}

TEST(CharsetStepTest, OnlyTheFirst1024BytesAreSearched) {
  // The limit falls inside the name: "big5-hkscs" is seen as "big5".
  const std::string declaration = "<meta charset=\"big5";
  // The declaration is 19 bytes, so 1005 spaces end the searched window right after "big5".
  const std::string padding(1024 - declaration.size(), ' ');
  const std::string body =
      padding + declaration + "-hkscs\">" + kChineseBig5;
  RegexMatcher matcher;
  EXPECT_EQ(ReplyText(matcher, body),
            Text(padding + declaration + "-hkscs\">" + kChineseGbk));
  // The captured name is only what the window held, not the longer name written in the body.
  EXPECT_EQ(matcher.SubmatchText(1, 1), Text("big5"));

  // Cut to a name nobody knows: kept.
  const std::string cut = "<meta charset=\"ut";
  // The same cut applies here: 1024 minus the 17 bytes of cut stops the name at "ut".
  const std::string body2 = std::string(1024 - cut.size(), ' ') + cut +
                            "f-8\">" + kChineseUtf8;
  // The matcher is reused, and its capture now reflects this second body.
  EXPECT_EQ(ReplyText(matcher, body2), BytesToText(Bytes(body2)));
  EXPECT_EQ(matcher.SubmatchText(1, 1), Text("ut"));
}

TEST(CharsetNamesTest, NamesIgnoreLetterCase) {
  struct Case {
    const char* name;
    int codePage;
  };
  // Only letter case is ignored. A trailing blank or a bare prefix such as "utf" matches nothing
  // and gives 0.
  const Case cases[] = {
      {"utf-8", 65001},     {"UTF-8", 65001},     {"Gb2312", 936},
      {"GBK", 936},         {"BIG5", 950},        {"Shift_JIS", 932},
      {"euc-kr", 949},      {"ISO-8859-1", 28591}, {"windows-1258", 1258},
      {"US-ASCII", 20127},  {"x-klingon", 0},     {"", 0},
      {"utf-8 ", 0},        {"utf", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CodePageOfCharset(c.name), c.codePage);
  }
}

TEST(CharsetNamesTest, EveryKnownCharsetDecodesHere) {
  for (const CharsetName& charset : KnownCharsets()) {
    SCOPED_TRACE(charset.name);
    // Plain ASCII should pass through every listed code page unchanged, so a mismatch points at
    // that entry's code page.
    Text decoded = DecodeCharset(Bytes(std::string("abc")), charset.codePage);
    if (decoded.empty() && charset.codePage == 54936) continue;  // not here
    EXPECT_EQ(decoded, Text("abc"));
  }
}

}  // namespace
}  // namespace feed
