#include "collector/fetch_outcome.h"

#include <gtest/gtest.h>

#include <string>

#include "text/code_page.h"

namespace feed {
namespace {

Text Gbk(const std::string& utf8) { return Utf8ToGbk(Text(utf8)); }

TEST(FetchOutcomeTest, FedOrFailedWithAReason) {
  const std::string feedHead =
      "{\"result\":1,\"host-name\":\"hb2\",\"llsid\":\"1\",\"feeds\":[{"
      "\"photo_id\":5,";
  struct Case {
    const char* what;
    const char* status;
    std::string replyHead;  // UTF-8
    int items;
    bool timedOut;
    bool fed;
    const char* reason;  // UTF-8
    bool cut = false;
  } cases[] = {
      {"a feed page", "200 OK", feedHead, 20, false, true, ""},
      {"every item seen before is fed all the same", "200 OK", feedHead, 20,
       false, true, ""},
      {"a cut reply whose whole items were handled", "713 读取数据失败!",
       feedHead, 3, false, true, ""},
      {"a cut reply without a whole item", "713 读取数据失败!", feedHead, 0,
       false, false, "713 读取数据失败! (192.0.2.1:80)"},
      {"nothing listening", "712 服务器未响应!", "", 0, false, false,
       "712 服务器未响应! (192.0.2.1:80)"},
      {"a request that took its whole time-out", "712 服务器未响应!", "", 0,
       true, false, "请求超时: 712 服务器未响应! (192.0.2.1:80)"},
      {"the service refuses", "200 OK",
       "{\"result\":2,\"error_msg\":\"操作太快了\",\"host-name\":\"hb2\"}", 0,
       false, false, "操作太快了"},
      {"its message kept verbatim, escapes and all", "200 OK",
       "{\"error_msg\" : \"say \\\"hi\\\", \\u64cd\"}", 0, false, false,
       "say \\\"hi\\\", \\u64cd"},
      {"a status that is not 2xx", "500 Internal Server Error",
       "<html><title>500 服务器错误</title></html>", 0, false, false,
       "HTTP 500"},
      {"a status that is not 2xx, with the service's message",
       "429 Too Many Requests", "{\"error_msg\":\"操作太快了\"}", 0, false,
       false, "HTTP 429: 操作太快了"},
      {"a redirect left unfollowed", "302 Found", "", 0, false, false,
       "HTTP 302"},
      {"an empty feed list", "200 OK",
       "{\"result\":1,\"feeds\":[],\"pcursor\":\"\"}", 0, false, false,
       "作品列表为空"},
      {"not a feed page at all", "200 OK",
       "<html><body>请完成安全验证</body></html>", 0, false, false,
       "回复中没有作品"},
      {"an empty reply", "200 OK", " \r\n", 0, false, false, "回复为空"},
      {"an empty message is no message", "200 OK",
       "{\"error_msg\":\"\",\"feeds\":[]}", 0, false, false, "作品列表为空"},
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
    EXPECT_EQ(GbkToUtf8(outcome.reason), c.reason);
  }
}

TEST(FetchOutcomeTest, ALongMessageIsCutAtACharacter) {
  std::string message;
  for (int i = 0; i < 200; ++i) message += "太";
  FetchReport report;
  report.replyHead = Gbk("{\"error_msg\":\"x" + message + "\"}");
  Text reason = JudgeFetch(report, Text()).reason;
  EXPECT_LE(reason.view().size(), kFailureReasonMaxBytes);
  // "x", whole double-byte characters, then the ellipsis.
  EXPECT_EQ(reason.view().size() % 2, 1u);
  EXPECT_EQ(GbkToUtf8(reason).substr(0, 4), "x太");
  EXPECT_EQ(reason.view().substr(reason.view().size() - 2), "\xA1\xAD");
}

// A redirect loop: every server answered, so the words of the failed
// step's number would mislead; the place is the last one redirected to.
TEST(FetchOutcomeTest, ARedirectLoopSaysSo) {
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
    report.tooManyRedirects = true;
    FetchOutcome outcome = JudgeFetch(report, Text("127.0.0.1:8080"));
    EXPECT_FALSE(outcome.fed) << c.what;
    EXPECT_EQ(GbkToUtf8(outcome.reason), c.reason) << c.what;
  }
}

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
