/*
 * Checks each rule in winhttp_rules against a table of cases, one test per function or class. URL
 * cracking is run both through the rules and through SystemHttpService's CrackUrl, so the same
 * expectations hold for both. Cases where Wine's WinHTTP is known to differ are compared only with
 * the rules when running under Wine. The helpers Widen, PartOf, Lines and Narrow translate between
 * the compact notation of the tables and the shapes the functions take and return.
 */
#include "web/winhttp_rules.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/fake_http_service.h"
#include "tests/support/wine.h"
#include "web/http_service.h"

namespace feed {
namespace {

// Widens byte by byte into code units; this is correct only for the ASCII URLs in the table.
std::u16string Widen(const std::string& ascii) {
  return std::u16string(ascii.begin(), ascii.end());
}

std::string PartOf(const std::string& url, const UrlPart& part) {
  // A zero or negative length gives "", so an absent part matches an empty expectation.
  if (part.length <= 0) return "";
  return url.substr(static_cast<size_t>(part.offset),
                    static_cast<size_t>(part.length));
}

// The host, port, path and extra fields are checked only when ok is true.
struct UrlCase {
  const char* url;
  bool ok;
  int scheme;
  const char* host;
  int port;
  const char* path;
  const char* extra;
  // Why Wine's WinHttpCrackUrl answers otherwise, when it does.
  const char* wineDiffers = nullptr;
};

// Each case goes through our own rules and through the system's service:
// on Windows that is WinHttpCrackUrl itself, so the rules are checked
// against it. Our rules follow Windows where Wine's copy of WinHTTP parts
// from it; those cases are not compared under Wine.
const UrlCase kUrlCases[] = {
    {"http://example.com", true, kSchemeHttp, "example.com", 80, "", ""},
    {"http://example.com/", true, kSchemeHttp, "example.com", 80, "/", ""},
    {"https://example.com/a/b.html", true, kSchemeHttps, "example.com", 443,
     "/a/b.html", ""},
    {"HTTP://Example.COM:8080/x?y=1#z", true, kSchemeHttp, "Example.COM",
     8080, "/x", "?y=1#z"},
    {"http://host?q=1", true, kSchemeHttp, "host", 80, "", "?q=1",
     "Wine ends the host name at \"/\" only"},
    {"http://host#frag", true, kSchemeHttp, "host", 80, "", "#frag",
     "Wine ends the host name at \"/\" only"},
    {"http://host/p#f?g", true, kSchemeHttp, "host", 80, "/p", "#f?g",
     "Wine starts the extra information at \"?\" only"},
    {"http://user:pw@host:81/p", true, kSchemeHttp, "host", 81, "/p", ""},
    {"https://10.0.0.1:8443", true, kSchemeHttps, "10.0.0.1", 8443, "", ""},
    {"http://[::1]:8080/p", true, kSchemeHttp, "[::1]", 8080, "/p", "",
     "Wine cuts a bracketed IPv6 host at its first colon"},
    {"http://h/rest/n/feed/list?mod=a&ver=1", true, kSchemeHttp, "h", 80,
     "/rest/n/feed/list", "?mod=a&ver=1"},
    {"", false, 0, "", 0, "", ""},
    {"example.com/path", false, 0, "", 0, "", ""},
    {"ftp://example.com/", false, 0, "", 0, "", ""},
    {"http:example.com", false, 0, "", 0, "", ""},
    {"http://:80/", false, 0, "", 0, "", "", "Wine accepts an empty host"},
    {"http://host:99999/", false, 0, "", 0, "", ""},
    {"http://host:8x/", false, 0, "", 0, "", "",
     "Wine reads the port's leading digits"},
};

// ASSERT_EQ returns from this helper alone, so a wrong success flag skips the field checks but the
// loop goes on to the next source and case.
void ExpectCase(const UrlCase& c, bool ok, const UrlComponents& parts,
                const char* who) {
  SCOPED_TRACE(std::string(who) + ": " + c.url);
  ASSERT_EQ(ok, c.ok);
  if (!ok) return;
  std::string url = c.url;
  EXPECT_EQ(parts.scheme, c.scheme);
  EXPECT_EQ(PartOf(url, parts.hostName), c.host);
  EXPECT_EQ(parts.port, c.port);
  EXPECT_EQ(PartOf(url, parts.urlPath), c.path);
  EXPECT_EQ(PartOf(url, parts.extraInfo), c.extra);
}

TEST(WinHttpRulesTest, CracksUrlsAsWinHttpDoes) {
  for (const UrlCase& c : kUrlCases) {
    UrlComponents ours;
    ExpectCase(c, CrackWinHttpUrl(Widen(c.url), &ours), ours, "rules");

    // A case Wine differs on has already been checked against the rules above; only the system
    // comparison is skipped.
    if (c.wineDiffers != nullptr && RunningUnderWine()) {
      std::cout << "  not compared with Wine for " << c.url << ": "
                << c.wineDiffers << "\n";
      continue;
    }
    UrlComponents system;
    std::string url = c.url;
    // The URL is passed as WideBytes together with its length in characters and flags of 0.
    bool ok = SystemHttpService().CrackUrl(
        WideBytes(url), static_cast<uint32_t>(url.size()), 0, &system);
    ExpectCase(c, ok, system, "system service");
  }
}

TEST(WinHttpRulesTest, ChoosesTheProxyForTheScheme) {
  struct Case {
    const char* list;
    bool secure;
    const char* proxy;
  };
  const Case cases[] = {
      {"10.0.0.1:8080", false, "10.0.0.1:8080"},
      {"10.0.0.1:8080", true, "10.0.0.1:8080"},
      {"proxy", false, "proxy:80"},
      {"http=10.0.0.1:3128", false, "10.0.0.1:3128"},
      {"http=10.0.0.1:3128", true, ""},
      {"https=s:1;http=h:2", false, "h:2"},
      {"https=s:1;http=h:2", true, "s:1"},
      {"all:9 http=h:2", false, "h:2"},
      {"all:9 http=h:2", true, "all:9"},
      {"http=http://h:2", false, "h:2"},
      {"", false, ""},
      {" ; ", true, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChooseProxy(c.list, c.secure), c.proxy)
        << c.list << (c.secure ? " (https)" : " (http)");
  }
}

TEST(WinHttpRulesTest, BuildsTheRequestUrl) {
  struct Case {
    bool secure;
    const char* host;
    int port;
    const char* target;
    const char* url;
  };
  // The last two cases show that a bare IPv6 address gets brackets and an already bracketed one is
  // not wrapped again.
  const Case cases[] = {
      {false, "example.com", 80, "/a?b=1", "http://example.com:80/a?b=1"},
      {true, "10.0.0.1", 8443, "/", "https://10.0.0.1:8443/"},
      {false, "::1", 8080, "/p", "http://[::1]:8080/p"},
      {false, "[::1]", 8080, "/p", "http://[::1]:8080/p"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RequestUrl(c.secure, c.host, c.port, c.target), c.url) << c.host;
  }
}

TEST(WinHttpRulesTest, EscapesTheObjectName) {
  struct Case {
    const char* name;
    const char* sent;
  };
  const Case cases[] = {
      {"/rest/n/feed/list?mod=a&ver=1", "/rest/n/feed/list?mod=a&ver=1"},
      {"", "/"},
      {"list", "/list"},
      {"?q=1", "/?q=1"},
      {"/a b\tc", "/a%20b%09c"},
      {"/\x7F", "/%7F"},
      {"/caf\xC3\xA9", "/caf%C3%A9"},
      // What is escaped already is left as it is.
      {"/a%20b", "/a%20b"},
      {"%41", "/%41"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EscapeObjectName(c.name), c.sent) << c.name;
  }
}

TEST(WinHttpRulesTest, JoinsTheAcceptTypes) {
  struct Case {
    std::vector<std::string> types;
    const char* line;
  };
  const Case cases[] = {
      {{}, ""},
      {{"*/*"}, "Accept: */*"},
      {{"text/html", "application/json"},
       "Accept: text/html, application/json"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AcceptHeaderLine(c.types), c.line) << c.types.size();
  }
}

// Lines written one after another, each ending in "|".
std::vector<std::string> Lines(std::string_view joined) {
  std::vector<std::string> lines;
  size_t start = 0;
  // Each piece ends at a "|"; any text after the last bar is dropped, so "" gives no lines and "A:
  // 1|" gives one.
  for (size_t bar = joined.find('|'); bar != std::string_view::npos;
       bar = joined.find('|', start)) {
    lines.emplace_back(joined.substr(start, bar - start));
    start = bar + 1;
  }
  return lines;
}

TEST(WinHttpRulesTest, AddsHeaderLinesAsWinHttpDoes) {
  constexpr uint32_t kAdd = kAddRequestFlagAdd;
  constexpr uint32_t kReplace = kAddRequestFlagReplace;
  constexpr uint32_t kIfNew = kAddRequestFlagAddIfNew;
  struct Case {
    const char* what;
    const char* before;  // see Lines
    const char* block;
    uint32_t modifiers;
    bool ok;
    const char* after;
  };
  // Each "before" and "after" list is written in Lines notation; "after" is checked even when the
  // call fails, which shows which lines stay added.
  const Case cases[] = {
      {"lines are added in order, as given", "A: 1|", "X-One: 1\r\nx-two:2",
       kAdd, true, "A: 1|X-One: 1|x-two:2|"},
      {"a second line of a name is added too", "X-A: 1|", "X-A: 2", kAdd, true,
       "X-A: 1|X-A: 2|"},
      {"no modifier adds", "", "X-A: 1", 0, true, "X-A: 1|"},
      {"empty and blank lines are skipped", "", "\r\nX-A: 1\r\n \t\r\n", kAdd,
       true, "X-A: 1|"},
      {"a line without a colon fails, after the lines before it", "",
       "X-A: 1\r\nbroken\r\nX-B: 2", kAdd, false, "X-A: 1|"},
      {"a line without a name fails", "", " \t: v", kAdd, false, ""},
      {"replace takes the first line of the name, in any case",
       "x-a: 1|X-A: 2|", "X-A: 3", kReplace, true, "X-A: 3|X-A: 2|"},
      {"names are trimmed of spaces and tabs", "X-A: 1|", " X-A\t: 2", kReplace,
       true, " X-A\t: 2|"},
      {"replace with an empty value removes the line", "X-A: 1|X-B: 2|",
       "x-a:", kReplace, true, "X-B: 2|"},
      {"replace with a blank value removes the line", "X-A: 1|", "X-A: \t",
       kReplace, true, ""},
      {"replace without the line fails", "X-B: 2|", "X-A: 1", kReplace, false,
       "X-B: 2|"},
      {"replace and add without the line adds it", "X-B: 2|", "X-A: 1",
       kReplace | kAdd, true, "X-B: 2|X-A: 1|"},
      {"replace and add keeps an empty line it adds", "",
       "X-A:", kReplace | kAdd, true, "X-A:|"},
      {"the web request's block replaces and adds", "Accept: */*|",
       "User-Agent: u\r\nAccept: text/html\r\n", kReplace | kAdd, true,
       "Accept: text/html|User-Agent: u|"},
      {"add-if-new adds a new name", "X-B: 2|", "X-A: 1", kIfNew, true,
       "X-B: 2|X-A: 1|"},
      {"add-if-new fails for a name there is", "X-A: 1|", "x-a: 2", kIfNew,
       false, "X-A: 1|"},
      {"replace goes before add-if-new", "X-A: 1|", "X-A: 2", kReplace | kIfNew,
       true, "X-A: 2|"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new header list for each case, so no case sees lines left by another.
    std::vector<std::string> headers = Lines(c.before);
    EXPECT_EQ(AddHeaderLines(c.block, c.modifiers, &headers), c.ok);
    EXPECT_EQ(headers, Lines(c.after));
  }
}

TEST(WinHttpRulesTest, ReportsTheHeadersOfTheFinalResponse) {
  struct Case {
    const char* what;
    const char* received;  // the lines as they arrive, see Lines
    bool follows_redirects;
    bool complete;
    bool answering;
    const char* reported;
  };
  const Case cases[] = {
      {"one response", "HTTP/1.1 200 OK\r\n|Content-Length: 2\r\n|\r\n|", true,
       true, true, "HTTP/1.1 200 OK|Content-Length: 2|"},
      {"lines that end in LF or in nothing", "HTTP/1.1 200 OK\n|X-A: 1|\n|",
       true, true, true, "HTTP/1.1 200 OK|X-A: 1|"},
      {"an interim reply is passed over",
       "HTTP/1.1 100 Continue\r\n|\r\n|HTTP/1.1 200 OK\r\n|\r\n|", true, true,
       true, "HTTP/1.1 200 OK|"},
      {"101 is no interim reply", "HTTP/1.1 101 Switching Protocols\r\n|\r\n|",
       true, true, true, "HTTP/1.1 101 Switching Protocols|"},
      {"a followed redirect is passed over",
       "HTTP/1.1 302 Found\r\n|Location: /next\r\n|\r\n|"
       "HTTP/1.1 200 OK\r\n|\r\n|",
       true, true, true, "HTTP/1.1 200 OK|"},
      {"a redirect that is not followed is reported",
       "HTTP/1.1 302 Found\r\n|location: /next\r\n|\r\n|", false, true, true,
       "HTTP/1.1 302 Found|location: /next|"},
      {"a redirect without a target is reported",
       "HTTP/1.1 301 Moved\r\n|Location: \r\n|\r\n|", true, true, true,
       "HTTP/1.1 301 Moved|Location: |"},
      {"a status line without a code is reported", "HTTP/1.1\r\n|\r\n|", true,
       true, true, "HTTP/1.1|"},
      {"trailers after the body are not",
       "HTTP/1.1 200 OK\r\n|\r\n|X-Trailer: 1\r\n|\r\n|", true, true, true,
       "HTTP/1.1 200 OK|"},
      {"a status line begins a new block",
       "HTTP/1.1 200 OK\r\n|X-A: 1\r\n|HTTP/1.1 204 No Content\r\n|\r\n|", true,
       true, true, "HTTP/1.1 204 No Content|"},
      {"a block still arriving",
       "HTTP/1.1 100 Continue\r\n|\r\n|HTTP/1.1 200 OK\r\n|", true, false, true,
       ""},
      {"between an interim reply and the next",
       "HTTP/1.1 100 Continue\r\n|\r\n|", true, false, false, ""},
      {"nothing yet", "", true, false, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new object for each case, because complete_ never resets once set.
    ReportedHeaders headers;
    // The pieces keep their CR LF or LF, so Add sees the line ends as they were received.
    for (const std::string& line : Lines(c.received))
      headers.Add(line, c.follows_redirects);
    EXPECT_EQ(headers.complete(), c.complete);
    EXPECT_EQ(headers.answering(), c.answering);
    EXPECT_EQ(headers.lines(), Lines(c.reported));
  }
}

// The text a UTF-16LE buffer holds, one byte per unit, up to its NUL.
std::string Narrow(const std::vector<unsigned char>& utf16) {
  std::string out;
  // Stops at the first NUL unit and requires every high byte to be zero, so a UTF-8 sequence left
  // undecoded would show up as a failure.
  for (size_t i = 0; i + 1 < utf16.size(); i += 2) {
    if (utf16[i] == 0 && utf16[i + 1] == 0) break;
    EXPECT_EQ(utf16[i + 1], 0) << "unit " << i / 2;
    out += static_cast<char>(utf16[i]);
  }
  return out;
}

TEST(WinHttpRulesTest, WritesTheRawHeadersLikeQueryHeaders) {
  const std::vector<std::string> kOk = {"HTTP/1.1 200 OK", "X-A: \xE9"};
  const std::string kOkText = "HTTP/1.1 200 OK\r\nX-A: \xE9\r\n\r\n";
  // kOkText has 27 characters, so 56 bytes are needed and 54 are reported after a successful
  // write.
  const uint32_t kOkNeeded = static_cast<uint32_t>(kOkText.size() + 1) * 2;
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    bool with_buffer;
    uint32_t buffer_bytes;
    bool ok;
    uint32_t bytes_after;
    std::string text;
  };
  // The 6-byte buffer for no lines holds "\r\n" and its NUL; the 4 bytes reported leave out the
  // NUL.
  const Case cases[] = {
      {"no buffer asks for the size", kOk, false, 0, false, kOkNeeded, ""},
      {"a buffer one byte short", kOk, true, kOkNeeded - 1, false, kOkNeeded,
       ""},
      {"a buffer just large enough", kOk, true, kOkNeeded, true, kOkNeeded - 2,
       kOkText},
      {"a larger buffer", kOk, true, kOkNeeded + 10, true, kOkNeeded - 2,
       kOkText},
      {"no lines", {}, true, 6, true, 4, "\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Filled with 0xAA so that the NUL checks below prove the function actually wrote those bytes.
    std::vector<unsigned char> buffer(c.buffer_bytes, 0xAA);
    uint32_t bytes = c.buffer_bytes;
    EXPECT_EQ(WriteRawHeaders(c.lines, c.with_buffer ? buffer.data() : nullptr,
                              &bytes),
              c.ok);
    EXPECT_EQ(bytes, c.bytes_after);
    if (!c.ok) continue;
    EXPECT_EQ(Narrow(buffer), c.text);
    // The NUL unit follows the text.
    EXPECT_EQ(buffer[bytes], 0);
    // With the 56-byte buffer, bytes is 54, so indices 54 and 55 are the last two bytes, the NUL
    // unit.
    EXPECT_EQ(buffer[bytes + 1], 0);
  }
}

}  // namespace
}  // namespace feed
