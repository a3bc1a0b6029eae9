/*
 * Checks JudgeFetch and ServerOfUrl against tables of cases. Each case builds a FetchReport from
 * UTF-8 text and converts it to code page 936, which is the code page JudgeFetch reads and writes.
 * It then converts the reason and short reason back to UTF-8 to compare them. The tables cover
 * whether a fetch counts as fed, the order in which a failure reason is chosen, how the service's
 * error_msg is decoded and cut, the redirect-loop wording, and the host:port taken from URLs.
 */
#include "collector/fetch_outcome.h"

#include <gtest/gtest.h>

#include <string>

#include "text/code_page.h"

namespace feed {
namespace {

// Cases are written in UTF-8 so the expected Chinese text stays readable; this converts them to
// the code page 936 bytes that FetchReport holds.
Text Gbk(const std::string& utf8) { return Utf8ToGbk(Text(utf8)); }

TEST(FetchOutcomeTest, FedOrFailedWithAReason) {
  // The head of a feed page cut off inside its first item. Whether such a reply is fed then
  // depends only on the items count, so the same head serves for both fed and failed cases.
  const std::string feedHead =
      "{\"result\":1,\"host-name\":\"hb2\",\"llsid\":\"1\",\"feeds\":[{"
      "\"photo_id\":5,";
  // A null shortReason means the short form must equal the reason. cut defaults to false, so only
  // the last two cases spell it out.
  struct Case {
    const char* what;
    const char* status;
    std::string replyHead;  // UTF-8
    int items;
    bool timedOut;
    bool fed;
    const char* reason;  // UTF-8
    bool cut = false;
    // The short form, when it is not the same as the reason.
    const char* shortReason = nullptr;
  } cases[] = {
      {"a feed page", "200 OK", feedHead, 20, false, true, ""},
      {"every item seen before is fed all the same", "200 OK", feedHead, 20,
       false, true, ""},
      {"a cut reply whose whole items were handled", "713 读取数据失败!",
       feedHead, 3, false, true, ""},
      {"a cut reply without a whole item", "713 读取数据失败!", feedHead, 0,
       false, false, "713 读取数据失败! (192.0.2.1:80)", false,
       "713 192.0.2.1:80 读取数据失败!"},
      {"nothing listening", "711 发送请求失败!", "", 0, false, false,
       "711 发送请求失败! (192.0.2.1:80)", false,
       "711 192.0.2.1:80 发送请求失败!"},
      {"a request that took its whole time-out", "712 服务器未响应!", "", 0,
       true, false, "请求超时: 712 服务器未响应! (192.0.2.1:80)", false,
       "712 192.0.2.1:80 请求超时: 服务器未响应!"},
      {"the service refuses", "200 OK",
       "{\"result\":2,\"error_msg\":\"操作太快了\",\"host-name\":\"hb2\"}", 0,
       false, false, "操作太快了"},
      {"its message with JSON's escapes decoded", "200 OK",
       "{\"error_msg\" : \"say \\\"hi\\\", \\u64cd\"}", 0, false, false,
       "say \"hi\", 操"},
      {"a status that is not 2xx", "500 Internal Server Error",
       "<html><title>500 服务器错误</title></html>", 0, false, false,
       "HTTP 500"},
      {"a status that is not 2xx, with the service's message",
       "429 Too Many Requests", "{\"error_msg\":\"操作太快了\"}", 0, false,
       false, "HTTP 429: 操作太快了"},
      {"a redirect left unfollowed", "302 Found", "", 0, false, false,
       "HTTP 302"},
      {"a proxy that wants credentials", "407 Proxy Authentication Required",
       "<html>407</html>", 0, false, false, "HTTP 407: 代理要求用户名和密码"},
      {"an empty feed list", "200 OK",
       "{\"result\":1,\"feeds\":[],\"pcursor\":\"\"}", 0, false, false,
       "作品列表为空"},
      {"not a feed page at all", "200 OK",
       "<html><body>请完成安全验证</body></html>", 0, false, false,
       "回复中没有作品"},
      {"an empty reply", "200 OK", " \r\n", 0, false, false, "回复为空"},
      {"an empty message is no message", "200 OK",
       "{\"error_msg\":\"\",\"feeds\":[]}", 0, false, false, "作品列表为空"},
      {"a refusal with a result code only", "200 OK", "{\"result\":109}", 0,
       false, false, "服务拒绝(result 109)"},
      {"a refusal whose message is empty", "200 OK",
       "{\"result\" : -2,\"error_msg\":\"\"}", 0, false, false,
       "服务拒绝(result -2)"},
      {"a refusal whose message is null", "200 OK",
       "{\"result\":2,\"error_msg\":null,\"feeds\":[]}", 0, false, false,
       "服务拒绝(result 2)"},
      {"a refusal's message wins over its code", "200 OK",
       "{\"result\":2,\"error_msg\":\"\\u64cd\\u4f5c\\u592a\\u5feb\\u4e86\"}",
       0, false, false, "操作太快了"},
      {"a feed page's result is no refusal", "200 OK", "{\"result\":1}", 0,
       false, false, "回复中没有作品"},
      {"a result that is no number is no refusal", "200 OK",
       "{\"result\":\"x\"}", 0, false, false, "回复中没有作品"},
      {"a message's line breaks and escapes become blanks", "200 OK",
       "{\"error_msg\":\"a\r\nb\x1b[2Jc\"}", 0, false, false, "a  b [2Jc"},
      {"no status at all, no items", "", "", 0, false, false, "回复为空"},
      {"a feed page that broke off silently before its first item",
       "200 OK", "{\"result\":1,\"feeds\":[", 0, false, false, "回复不完整",
       /*cut=*/true},
      {"an HTML page is not whole JSON, and no feed either", "200 OK",
       "<html><body>请完成安全验证</body></html>", 0, false, false,
       "回复中没有作品", /*cut=*/true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FetchReport report;
    report.statusText = Gbk(c.status);
    report.replyHead = Gbk(c.replyHead);
    report.items = c.items;
    report.timedOut = c.timedOut;
    report.cut = c.cut;
    FetchOutcome outcome = JudgeFetch(report, Text("192.0.2.1:80"));
    EXPECT_EQ(outcome.fed, c.fed);
    // Both forms are compared in UTF-8. A reason that is not valid code page 936 would show here
    // as a mismatch rather than as bytes.
    EXPECT_EQ(GbkToUtf8(outcome.reason), c.reason);
    EXPECT_EQ(GbkToUtf8(outcome.shortReason),
              c.shortReason ? c.shortReason : c.reason);
  }
}

// Every case has status "200 OK" and no items, so the only source of a reason is the service's
// error_msg. The empty server is never named because no numbered error is involved.
TEST(FetchOutcomeTest, TheServiceMessageIsDecoded) {
  struct Case {
    const char* what;
    std::string replyHead;  // UTF-8
    const char* reason;     // UTF-8
  } cases[] = {
      {"escapes of \\u, lower and upper case",
       R"({"error_msg":"\u64cd\u4F5C\u592a\u5feb\u4e86"})", "操作太快了"},
      {"each short escape", R"({"error_msg":"\"a\" \\ \/b"})",
       "\"a\" \\ /b"},
      {"escaped control characters become blanks",
       R"({"error_msg":"a\nb\rc\td\be\ff\u001b[2J\u0000g"})",
       "a b c d e f [2J g"},
      {"an ASCII character written as \\u", R"({"error_msg":"\u0041\u007e"})",
       "A~"},
      {"a character of code page 936 outside GB2312",
       R"({"error_msg":"\u4e02"})", "丂"},
      {"a character code page 936 cannot hold", R"({"error_msg":"x\u0e01y"})",
       "x?y"},
      {"a surrogate pair is one character, one question mark",
       R"({"error_msg":"ok\ud83d\ude00!"})", "ok?!"},
      {"a high surrogate alone", R"({"error_msg":"a\ud83db"})", "a?b"},
      {"a low surrogate alone", R"({"error_msg":"a\ude00\u0062"})", "a?b"},
      {"a high surrogate before an escape that is no low one",
       R"({"error_msg":"\ud83d\u4e86"})", "?了"},
      {"an escape with a bad hex digit stays as it is",
       R"({"error_msg":"a\u12G4b"})", "a\\u12G4b"},
      {"an unknown escape stays as it is", R"({"error_msg":"a\xb\q"})",
       "a\\xb\\q"},
      {"too few hex digits before the closing quote stay as they are",
       R"({"error_msg":"a\u12"})", "a\\u12"},
      {"a message cut off ends in an ellipsis", R"({"error_msg":"\u64cd\u4f5c)",
       "操作…"},
      {"an escape cut off with the message is left out",
       R"({"error_msg":"\u64cd\u4f)", "操…"},
      {"a backslash cut off with the message is left out",
       R"({"error_msg":"\u64cd\)", "操…"},
      {"Chinese characters as they are stay, a backslash after them decoded",
       "{\"error_msg\":\"请\\\"验证\\\"\\\\ later\"}", "请\"验证\"\\ later"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FetchReport report;
    report.statusText = Text("200 OK");
    report.replyHead = Gbk(c.replyHead);
    FetchOutcome outcome = JudgeFetch(report, Text());
    EXPECT_FALSE(outcome.fed);
    EXPECT_EQ(GbkToUtf8(outcome.reason), c.reason);
  }
}

// 200 characters of two bytes each, after "x", make a message of 401 bytes, far over the 160-byte
// limit. The cut must keep whole characters only.
TEST(FetchOutcomeTest, ALongMessageIsCutAtACharacter) {
  std::string message;
  for (int i = 0; i < 200; ++i) message += "太";
  FetchReport report;
  // No status text is set, so the reason can only come from the message.
  report.replyHead = Gbk("{\"error_msg\":\"x" + message + "\"}");
  Text reason = JudgeFetch(report, Text()).reason;
  EXPECT_LE(reason.view().size(), kFailureReasonMaxBytes);
  // "x", whole double-byte characters, then the ellipsis.
  EXPECT_EQ(reason.view().size() % 2, 1u);
  // In UTF-8 "x" takes one byte and the first 太 takes three, so the first four bytes show that the
  // message starts intact.
  EXPECT_EQ(GbkToUtf8(reason).substr(0, 4), "x太");
  EXPECT_EQ(reason.view().substr(reason.view().size() - 2), "\xA1\xAD");
}

// A redirect loop: every server answered, so the words of the failed
// step's number would mislead; the place is the last one redirected to.
TEST(FetchOutcomeTest, ARedirectLoopSaysSo) {
  // Both cases use a status whose own words are replaced. The server passed in is the one named in
  // the reason.
  struct Case {
    const char* what;
    const char* status;
    bool timedOut;
    const char* reason;  // UTF-8
  } cases[] = {
      {"a loop", "712 服务器未响应!", false,
       "712 重定向过多! (127.0.0.1:8080)"},
      {"a loop that took the whole time-out", "712 服务器未响应!", true,
       "请求超时: 712 重定向过多! (127.0.0.1:8080)"},
  };
  for (const Case& c : cases) {
    FetchReport report;
    report.statusText = Gbk(c.status);
    report.timedOut = c.timedOut;
    // Set alone, with no items and no reply head, so the reason can only come from the status
    // text.
    report.tooManyRedirects = true;
    FetchOutcome outcome = JudgeFetch(report, Text("127.0.0.1:8080"));
    EXPECT_FALSE(outcome.fed) << c.what;
    EXPECT_EQ(GbkToUtf8(outcome.reason), c.reason) << c.what;
  }
}

// http defaults to port 80 and https to 443, and an explicit port is kept. A bracketed IPv6 host
// keeps its brackets. A query right after the host ends the host. Another scheme, an empty host or
// an empty URL give an empty result.
TEST(FetchOutcomeTest, ServerOfUrl) {
  struct Case {
    const char* url;
    const char* server;
  } cases[] = {
      {"http://192.0.2.1/rest/n/feed/list?type=7", "192.0.2.1:80"},
      {"http://127.0.0.1:8080/rest", "127.0.0.1:8080"},
      {"http://10.0.0.1?x", "10.0.0.1:80"},
      {"https://10.0.0.1/", "10.0.0.1:443"},
      {"https://feed.example:8443/x", "feed.example:8443"},
      {"http://[::1]:8080/rest", "[::1]:8080"},
      {"http://[::1]/rest", "[::1]:80"},
      {"ftp://10.0.0.1/", ""},
      {"http:///rest", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ServerOfUrl(Text(c.url)), Text(c.server)) << c.url;
  }
}

}  // namespace
}  // namespace feed
