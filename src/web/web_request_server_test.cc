// The web request over the system's HTTP service against the local test
// server: libcurl natively, WinHTTP under Wine.

#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <string>
#include <thread>

#include "tests/support/http_test_server.h"
#include "tests/support/wine.h"
#include "text/code_page.h"
#include "text/stop_signal.h"
#include "web/request_headers.h"
#include "web/web_request.h"

namespace feed {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Lets expected status texts be written as UTF-8 literals here and still compare equal to the code
// page 936 texts that WebRequest hands back.
Text Gbk(const char* utf8) { return Utf8ToGbk(Text(utf8)); }

// Searches the raw bytes rather than a converted text, so header lines and body bytes are matched
// exactly as they crossed the wire; an empty part is found in any input.
bool Contains(const Bytes& bytes, const std::string& part) {
  return bytes.view().find(part) != std::string_view::npos;
}

// Adds nothing to TestServerTest; the tests reach its server only through TestServerUrl and
// TestServerAddress.
class WebRequestServerTest : public TestServerTest {};

TEST_F(WebRequestServerTest, PostArrivesWithTheDefaultHeadersAndTheBody) {
  // As the collection run calls it: URL, method, body and cookies only.
  Text body("a=1&b=\xD6\xD0\xCE\xC4&c=%20");
  // Given but empty, so the request still goes through the cookie handling with nothing to send.
  Text cookies;
  Bytes request;
  Text status;
  // The last argument receives the raw response body. /echo answers with the request exactly as it
  // arrived, so that body is the request seen from the server.
  Text reply = WebRequest(TestServerUrl("/echo?x=1"), kMethodPost, body,
                          &cookies, nullptr, Text(), nullptr, false, Text(),
                          Text(), Text(), Text(), Text(), 0, nullptr, &status,
                          &request);
  EXPECT_EQ(status, Text("200 OK"));
  // The echoed request holds no zero byte, so the text result is not cut short and must match the
  // raw body in full.
  EXPECT_EQ(reply, BytesToText(request));
  std::string_view got = request.view();
  // The 24 bytes are the request line up to its carriage return: the method is POST and the query
  // stays on the path.
  EXPECT_EQ(got.substr(0, 24), "POST /echo?x=1 HTTP/1.1\r");
  // Every line of the default block arrives as built, and the body after
  // the headers byte for byte.
  Text block = BuildRequestHeaders(Text(), Text());
  // Splits the default block at each CRLF, keeping the CRLF, and looks for each line with a CRLF
  // in front of it. Every line must therefore arrive whole and at the start of a line, though the
  // order of the lines is not checked.
  for (std::string_view rest = block.view(); !rest.empty();) {
    size_t end = rest.find("\r\n") + 2;
    std::string line(rest.substr(0, end));
    EXPECT_TRUE(Contains(request, "\r\n" + line)) << line;
    rest.remove_prefix(end);
  }
  // 16 is the body's byte count: six bytes, then four raw bytes, then six more. The length counts
  // bytes, not characters.
  EXPECT_TRUE(Contains(request, "\r\nContent-Length: 16\r\n"));
  // The last 20 bytes are the blank line's four followed by the 16-byte body, so nothing comes
  // between the headers and the body and nothing comes after it.
  EXPECT_EQ(got.substr(got.size() - 20), "\r\n\r\n" + body.str());
}

TEST_F(WebRequestServerTest, CookiesSetByTheReplyAreMergedAndSentNextTime) {
  Text cookies("x=0; a=0");
  Text newCookies;
  WebRequest(TestServerUrl("/set-cookie"), kMethodGet, Text(), &cookies,
             &newCookies);
  // Only the pairs the reply set, joined by a bare semicolon.
  EXPECT_EQ(newCookies, Text("a=1;b=2"));
  // The merge puts the reply's pairs first, lets its a=1 replace the old a=0, and keeps x=0 behind
  // them.
  EXPECT_EQ(cookies, Text("a=1; b=2; x=0"));

  // /cookie-echo answers with the Cookie header it received, which shows that the merged string is
  // the one sent next time.
  Text reply = WebRequest(TestServerUrl("/cookie-echo"), kMethodGet, Text(),
                          &cookies);
  EXPECT_EQ(reply, Text("Cookie: a=1; b=2; x=0"));
}

TEST_F(WebRequestServerTest, NoRedirectReturnsTheRedirect) {
  Text target, status, headers;
  Text reply = WebRequest(TestServerUrl("/redirect?to=/elsewhere"), kMethodGet,
                          Text(), nullptr, nullptr, Text(), &headers, true,
                          Text(), Text(), Text(), Text(), Text(), 0, &target,
                          &status);
  // "moved" is the 302's own body, so the redirect was returned rather than followed.
  EXPECT_EQ(reply, Text("moved"));
  EXPECT_EQ(status, Text("302 Found"));
  EXPECT_EQ(target, Text("/elsewhere"));
  // The raw response headers begin with the status line of the redirect itself; the 20 characters
  // are exactly that line and its CRLF.
  EXPECT_EQ(TextLeft(headers, 20), Text("HTTP/1.1 302 Found\r\n"));
}

TEST_F(WebRequestServerTest, ARedirectedPostGoesOnAsGet) {
  if (RunningUnderWine()) {
    GTEST_SKIP() << "Wine's WinHTTP resends a redirected POST as a GET with "
                    "the old Content-Length and then fails to receive";
  }
  Text status;
  Text reply = WebRequest(TestServerUrl("/redirect?to=/echo"), kMethodPost,
                          "a=1", nullptr, nullptr, Text(), nullptr, false,
                          Text(), Text(), Text(), Text(), Text(), 0, nullptr,
                          &status);
  EXPECT_EQ(status, Text("200 OK"));
  // The echo's first 20 bytes are its request line: a GET for the target, with the POST body left
  // behind.
  EXPECT_EQ(TextLeft(reply, 20), Text("GET /echo HTTP/1.1\r\n"));
}

// A 307 or 308 has the client send the same body again to the new place,
// after the call that first sent it has returned: the body must still be
// there then. The server checks the body of every hop byte for byte.
TEST_F(WebRequestServerTest, ARedirectThatKeepsTheMethodSendsTheBodyAgain) {
  const char* const bodies[] = {
      "id=21&os=android",
      "a=1&count=20&client_key=3c2cd3f3&os=android&language=zh-cn&"
      "id=2100000000000&type=7&page=1&pcursor=&refreshTimes=0&"
      "sig=0123456789abcdef0123456789abcdef"};
  // Both codes are tried with each body, the short one and the long form-style one.
  for (const char* code : {"307", "308"}) {
    for (const char* body : bodies) {
      std::string hex;
      // Each byte becomes two lowercase hex digits, high nibble first, so that the server gets the
      // expected body inside the query; for example "=" becomes "3d".
      for (unsigned char c : std::string(body)) {
        static const char kDigits[] = "0123456789abcdef";
        hex += kDigits[c >> 4];
        hex += kDigits[c & 15];
      }
      Text status;
      Text reply = WebRequest(
          TestServerUrl("/keep-body?code=" + std::string(code) +
                        "&body=" + hex),
          kMethodPost, Text(body), nullptr, nullptr, Text(), nullptr, false,
          Text(), Text(), Text(), Text(), Text(), 0, nullptr, &status);
      // Only this one Wine outcome is let through, and only when the status really is the
      // unfollowed 308.
      if (RunningUnderWine() && std::string(code) == "308" &&
          status == Text("308 Permanent Redirect")) {
        // Wine's WinHTTP returns a 308 unfollowed; the server found the
        // first hop's body right, or it would have answered 400.
        EXPECT_EQ(reply, Text("moved")) << code << " " << body;
        continue;
      }
      EXPECT_EQ(status, Text("200 OK")) << code << " " << body;
      EXPECT_EQ(reply, Text("same body")) << code << " " << body;
    }
  }
}

// A redirect followed to a port where nothing listens, and a redirect
// loop: the exchange says where it ended, and why.
TEST_F(WebRequestServerTest, AFailureAfterARedirectSaysWhereItEnded) {
  struct Case {
    const char* path;
    const char* endsWith;  // the end's URL
    // True where the path redirects to itself, so the chain ends on the redirect limit instead of
    // at a refused connection.
    bool tooManyRedirects;
  };
  const Case cases[] = {
      {"/redirect-to-closed?code=307", "/closed", false},
      {"/loop?code=307", "/loop?code=307", true},
      {"/redirect-to-closed?code=302", "/closed", false},
      {"/loop?code=302", "/loop?code=302", true},
  };
  // Wine's WinHTTP fails a POST redirected by a 302 at once; the product's
  // request is a POST, its tests' here a GET as well.
  for (int method : {kMethodPost, kMethodGet}) {
    for (const Case& c : cases) {
      // Only the 302 cases are skipped, and only for POST under Wine; the 307 cases still run
      // there.
      if (method == kMethodPost && RunningUnderWine() &&
          std::string(c.path).find("302") != std::string::npos) {
        continue;
      }
      SCOPED_TRACE(std::string(c.path) + (method == kMethodPost ? " POST"
                                                                : " GET"));
      Text status;
      ExchangeEnd end;
      // A five-second timeout bounds each case; the last argument receives where the exchange
      // ended.
      Text reply = WebRequest(TestServerUrl(c.path), method, "a=1", nullptr,
                              nullptr, Text(), nullptr, false, Text(), Text(),
                              Text(), Text(), Text(), 5, nullptr, &status,
                              nullptr, nullptr, nullptr, &end);
      EXPECT_EQ(reply, Text());
      // A failure after a redirect reports the same text as a server that never answers, and the
      // reply is empty.
      EXPECT_EQ(status, Gbk("712 服务器未响应!"));
      std::string url = end.url.str();
      // The 17 characters are the scheme and loopback host, so the end is a full URL and not just
      // a path.
      EXPECT_EQ(url.substr(0, 17), "http://127.0.0.1:") << url;
      EXPECT_NE(url.find(c.endsWith), std::string::npos) << url;
      // The closed target's URL does not contain the server's address, while a loop ends on the
      // server itself; the comparison holds both of these cases.
      EXPECT_EQ(url.find(TestServerAddress()) == std::string::npos,
                !c.tooManyRedirects)
          << url;
      EXPECT_EQ(end.tooManyRedirects, c.tooManyRedirects) << url;
    }
  }
  // Where nothing went wrong the end is the request's own URL.
  ExchangeEnd end;
  // A plain GET with no redirect, so the end equals the URL that was passed in.
  WebRequest(TestServerUrl("/json"), kMethodGet, Text(), nullptr, nullptr,
             Text(), nullptr, false, Text(), Text(), Text(), Text(), Text(), 0,
             nullptr, nullptr, nullptr, nullptr, nullptr, &end);
  EXPECT_EQ(end.url, TestServerUrl("/json"));
  EXPECT_FALSE(end.tooManyRedirects);
}

TEST_F(WebRequestServerTest, AZeroByteCutsTheTextButNotTheBody) {
  Bytes body;
  Text reply = WebRequest(TestServerUrl("/zero"), kMethodGet, Text(), nullptr,
                          nullptr, Text(), nullptr, false, Text(), Text(),
                          Text(), Text(), Text(), 0, nullptr, nullptr, &body);
  // The text stops at the zero byte, while the raw body keeps all seven bytes, including the zero
  // and what follows it.
  EXPECT_EQ(reply, Text("abc"));
  EXPECT_EQ(body, Bytes(std::string("abc\0def", 7)));
}

TEST_F(WebRequestServerTest, ABodyCutShortKeepsTheReadError) {
  const Text kReadFailed = Gbk("713 读取数据失败!");
  // A body cut short under a Content-Length, a connection reset, and a chunked body cut short.
  for (const char* path : {"/short", "/reset", "/short-chunked"}) {
    if (RunningUnderWine() && std::string(path) == "/short-chunked") {
      std::cout << "  /short-chunked not checked: Wine's WinHTTP ends a cut "
                   "chunked body quietly, and it announces no length\n";
      continue;
    }
    Text status;
    Text reply = WebRequest(TestServerUrl(path), kMethodGet, Text(), nullptr,
                            nullptr, Text(), nullptr, false, Text(), Text(),
                            Text(), Text(), Text(), 0, nullptr, &status);
    // The ten bytes that did arrive still come back, next to the read-failure status.
    EXPECT_EQ(reply, Text("0123456789")) << path;
    EXPECT_EQ(status, kReadFailed) << path;
  }
}

TEST_F(WebRequestServerTest, AServerThatNeverAnswersFailsWithinTheTimeout) {
  Text status;
  Clock::time_point start = Clock::now();
  // A one-second timeout against a server that never answers.
  Text reply = WebRequest(TestServerUrl("/stall"), kMethodGet, Text(), nullptr,
                          nullptr, Text(), nullptr, false, Text(), Text(),
                          Text(), Text(), Text(), 1, nullptr, &status);
  milliseconds elapsed =
      std::chrono::duration_cast<milliseconds>(Clock::now() - start);
  EXPECT_EQ(reply, Text());
  EXPECT_EQ(status, Gbk("712 服务器未响应!"));
  // The call has to end well before three seconds, so the timeout really applies to the wait for
  // an answer.
  EXPECT_LT(elapsed, milliseconds(3000));
}

TEST_F(WebRequestServerTest, AStopBreaksOffTheRequest) {
  StopSignal stop;
  // Asks for a stop after 300 ms from another thread while the main thread is blocked in the
  // request.
  std::thread stopper([&] {
    std::this_thread::sleep_for(milliseconds(300));
    stop.Request();
  });
  Text status;
  Clock::time_point start = Clock::now();
  // The 20-second timeout cannot be what ends this call within the two-second bound checked below.
  Text reply = WebRequest(TestServerUrl("/stall"), kMethodGet, Text(), nullptr,
                          nullptr, Text(), nullptr, false, Text(), Text(),
                          Text(), Text(), Text(), 20, nullptr, &status,
                          nullptr, &stop);
  milliseconds elapsed =
      std::chrono::duration_cast<milliseconds>(Clock::now() - start);
  // The thread is joined before any check, since a std::thread destroyed while still joinable ends
  // the program.
  stopper.join();
  EXPECT_EQ(reply, Text());
  EXPECT_LT(elapsed, milliseconds(2000));
}

// Every wait gets a byte well within the time-out; the exchange as a whole
// still ends with it, as a body read that broke off.
TEST_F(WebRequestServerTest, ABodyThatTricklesInEndsWithTheTimeout) {
  Text status;
  Clock::time_point start = Clock::now();
  // A byte every 200 ms keeps each single wait under the one-second timeout, so only a limit on
  // the exchange as a whole can end it.
  Text reply = WebRequest(TestServerUrl("/trickle?every=200"), kMethodGet,
                          Text(), nullptr, nullptr, Text(), nullptr, false,
                          Text(), Text(), Text(), Text(), Text(), 1, nullptr,
                          &status);
  milliseconds elapsed =
      std::chrono::duration_cast<milliseconds>(Clock::now() - start);
  // The failure is reported as a broken body read, not as a server that did not answer.
  EXPECT_EQ(status, Gbk("713 读取数据失败!"));
  // The time-out and the second's margin after it.
  EXPECT_GE(elapsed, milliseconds(2000));
  EXPECT_LT(elapsed, milliseconds(3000));
  // Broken off: the headers cannot be read any more.
  EXPECT_EQ(reply, Text());
}

TEST_F(WebRequestServerTest, AJsonReplyComesBackUnchanged) {
  // The expected text is the UTF-8 literal itself and is not passed through Gbk, so a JSON reply
  // comes back unrecoded, unlike the pages below.
  Text reply = WebRequest(TestServerUrl("/json"));
  EXPECT_EQ(reply, Text("{\"result\":1,\"feeds\":[{\"caption\":\"中文\","
                        "\"photo_id\":\"42\"}]}"));
}

TEST_F(WebRequestServerTest, APageThatDeclaresItsCharsetComesBackInGbk) {
  struct Case {
    const char* charset;
    const char* text;
  };
  // Big5 has traditional characters only.
  const Case cases[] = {{"gbk", "中文网页"}, {"utf-8", "中文网页"}, {"big5", "中文網頁"}};
  // Each page declares its charset in a meta tag, and the server sends the text in that charset.
  for (const auto& [charset, text] : cases) {
    Bytes body;
    Text reply = WebRequest(TestServerUrl(std::string("/charset/") + charset),
                            kMethodGet, Text(), nullptr, nullptr, Text(),
                            nullptr, false, Text(), Text(), Text(), Text(),
                            Text(), 0, nullptr, nullptr, &body);
    std::string page = std::string("<html><head><meta charset=\"") + charset +
                       "\"><title>t</title></head><body>" + text +
                       "</body></html>";
    // The whole page, meta tag included, is compared after conversion into code page 936.
    EXPECT_EQ(reply, Gbk(page.c_str())) << charset;
    // The body stays as it came.
    EXPECT_EQ(BytesToText(body) == reply, std::string(charset) == "gbk")
        << charset;
  }
}

TEST_F(WebRequestServerTest, AnErrorStatusIsNoFailure) {
  Text status;
  Text reply = WebRequest(TestServerUrl("/status/404"), kMethodGet, Text(),
                          nullptr, nullptr, Text(), nullptr, false, Text(),
                          Text(), Text(), Text(), Text(), 0, nullptr, &status);
  // A 404 is returned like any answer: its body becomes the reply and its status line the status
  // text, not a failure text.
  EXPECT_EQ(reply, Text("status 404"));
  EXPECT_EQ(status, Text("404 Not Found"));
}

TEST_F(WebRequestServerTest, SendsServerCredentials) {
  // The two strings after the redirect flag are the server's user and password.
  Text reply = WebRequest(TestServerUrl("/auth"), kMethodGet, Text(), nullptr,
                          nullptr, Text(), nullptr, false, "user", "pass");
  EXPECT_EQ(reply, Text("welcome"));
}

TEST_F(WebRequestServerTest, GoesThroughTheProxyWithItsCredentials) {
  if (RunningUnderWine()) {
    GTEST_SKIP() << "Wine's WinHTTP takes the \"http=\" prefix that an http "
                    "URL's proxy name carries for part of the host name";
  }
  // The test server answers as the proxy; the host is never looked up.
  Text reply = WebRequest("http://feed.invalid/private/list", kMethodGet,
                          Text(), nullptr, nullptr, Text(), nullptr, false,
                          Text(), Text(), Text(TestServerAddress()), "pu",
                          "pp");
  // The 41 characters are the request line up to "HTTP": an absolute URL there shows the request
  // was sent to a proxy.
  EXPECT_EQ(TextLeft(reply, 41),
            Text("GET http://feed.invalid/private/list HTTP"));
  // FindText gives -1 when the text is absent, so this checks that a Basic proxy credential header
  // went out as a whole line.
  EXPECT_NE(FindText(reply, "\r\nProxy-Authorization: Basic cHU6cHA=\r\n"), -1)
      << reply;
}

}  // namespace
}  // namespace feed
