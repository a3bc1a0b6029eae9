/*
 * Tests ReadRequestFile end to end, with every case reading a file named r.txt. The raw-request
 * and curl tables assert an empty error and then compare the request, flattened by Show, with the
 * expected text. The refusal table compares the exact error and checks that the URL is empty. It
 * also checks that the error never contains "secret", a word the inputs put in header values,
 * cookies, proxies and credentials. The last test passes a read request to the web layer's
 * functions to check the method, header text and description it yields.
 */
#include "collector/request_file.h"

#include <gtest/gtest.h>

#include <string>

#include "web/web_request.h"

namespace feed {
namespace {

// The request as one text: "METHOD URL", each header, "cookies=...",
// "body=...", one a line.
std::string Show(const UserRequest& request) {
  // The expected texts show Cookie headers merged into cookies rather than kept among the headers.
  // The body comes last, so its own line breaks appear as they are.
  std::string shown = request.method + " " + request.url + "\n";
  for (const HeaderLine& header : request.headers) {
    shown += header.first + ": " + header.second + "\n";
  }
  shown += "cookies=" + request.cookies + "\nbody=" + request.body;
  return shown;
}

// Each case covers one rule of the raw form. In the first, Host, Content-Length, Accept-Encoding
// and Connection are dropped from the headers and the Cookie value moves into cookies.
TEST(RequestFileTest, RawRequests) {
  struct Case {
    // Names the case in SCOPED_TRACE.
    const char* label;
    std::string file;
    // The expected Show output.
    const char* request;
  } cases[] = {
      {"origin-form, CRLF, https by default",
       "POST /rest/n/feed?x=1 HTTP/1.1\r\nHost: api.example.com\r\n"
       "Content-Type: application/x-www-form-urlencoded\r\n"
       "Content-Length: 7\r\nCookie: a=1; b=2\r\nUser-Agent: app/1.0\r\n"
       "Accept-Encoding: gzip\r\nConnection: keep-alive\r\n\r\ncount=5",
       "POST https://api.example.com/rest/n/feed?x=1\n"
       "Content-Type: application/x-www-form-urlencoded\n"
       "User-Agent: app/1.0\ncookies=a=1; b=2\nbody=count=5"},
      {"origin-form, LF, port 80 is http, an editor's last line break",
       "POST /f HTTP/1.1\nHost: 10.0.0.2:80\nContent-Length: 3\n\nabc\n",
       "POST http://10.0.0.2:80/f\ncookies=\nbody=abc"},
      {"a body longer than its Content-Length is sent whole",
       "PUT /f HTTP/1.1\nHost: h:8443\nContent-Length: 2\n\nabcd\n",
       "PUT https://h:8443/f\ncookies=\nbody=abcd\n"},
      {"without Content-Length the body is every byte after the blank line",
       "POST /f HTTP/1.1\r\nHost: h\r\n\r\na=1\r\nb=2",
       "POST https://h/f\ncookies=\nbody=a=1\r\nb=2"},
      {"absolute-form wins over Host; a GET without a body",
       "\n\nGET http://127.0.0.1:8080/p?q=1 HTTP/1.1\nHost: other\n"
       "Cookie: s=x\nCookie: t=y\n\n\n",
       "GET http://127.0.0.1:8080/p?q=1\ncookies=s=x; t=y\nbody="},
      {"a GET ending at its headers", "GET https://h/p HTTP/1.1\nA: 1",
       "GET https://h/p\nA: 1\ncookies=\nbody="},
      {"HTTP/2 capture: pseudo-headers, lower-case names",
       "GET /p HTTP/2\n:method: GET\n:authority: h.example\n:scheme: https\n"
       ":path: /p\naccept: */*\ncontent-type: text/plain\n\n",
       "GET https://h.example/p\naccept: */*\ncontent-type: text/plain\n"
       "cookies=\nbody="},
      {"a UTF-8 byte-order mark and a UTF-8 body",
       "\xEF\xBB\xBFPOST https://h/ HTTP/1.1\n\n{\"k\":\"\xE4\xB8\xAD\"}",
       "POST https://h/\ncookies=\nbody={\"k\":\"\xE4\xB8\xAD\"}"},
  };
  for (const Case& c : cases) {
    // Tags any failure with the case's label, so the failing row can be found.
    SCOPED_TRACE(c.label);
    RequestFileRead read = ReadRequestFile("r.txt", c.file);
    // ASSERT ends the case on a refusal, so Show is never compared for a refused read.
    ASSERT_EQ(read.error, "");
    EXPECT_EQ(Show(read.request), c.request);
  }
}

// In the first case, the -H Cookie value d=4 comes before the -b and --cookie values. The data
// options join with & in the order given, and -e's ";auto" is cut from the Referer. Options such
// as -sSL, --compressed, -o and --max-time leave no trace in the request.
TEST(RequestFileTest, CurlCommands) {
  struct Case {
    const char* label;
    // Each file is a curl command in bash or cmd form, including the caret escapes that cmd uses.
    std::string file;
    const char* request;
  } cases[] = {
      {"bash, every option read",
       "curl 'https://h/p?a=1' \\\n  -X PUT \\\n  -H 'Accept: */*' \\\n"
       "  -H \"X-Sig: $'q'\" -A 'app/2' -e 'https://h/;auto' \\\n"
       "  -b 'a=1; b=2' --cookie c=3 -H 'Cookie: d=4' \\\n"
       "  -d x=1 --data y=2 --data-raw @z --data-binary w=4 "
       "--data-ascii v=5 \\\n  -sSL --compressed -i -v -o out.json "
       "--http2 --max-time 10\n",
       "PUT https://h/p?a=1\nAccept: */*\nX-Sig: $'q'\nUser-Agent: app/2\n"
       "Referer: https://h/\ncookies=d=4; a=1; b=2; c=3\n"
       "body=x=1&y=2&@z&w=4&v=5"},
      {"data makes a POST; joined short options",
       "curl -XPOST -H'Content-Type: application/json' "
       "--url http://127.0.0.1:8080/f -d '{\"a\":1}'",
       "POST http://127.0.0.1:8080/f\nContent-Type: application/json\n"
       "cookies=\nbody={\"a\":1}"},
      {"no data is a GET; $'...' body",
       "curl http://h/ --data-raw $'a\\nb' -X GET",
       "GET http://h/\ncookies=\nbody=a\nb"},
      {"-G puts the data into the query", "curl -G http://h/p?x=1 -d a=1 -d b=2",
       "GET http://h/p?x=1&a=1&b=2\ncookies=\nbody="},
      {"-I is HEAD", "curl -I https://h/", "HEAD https://h/\ncookies=\nbody="},
      {"--json",
       "curl --json '{\"a\":1}' https://h/",
       "POST https://h/\nContent-Type: application/json\n"
       "Accept: application/json\ncookies=\nbody={\"a\":1}"},
      {"headers curl leaves out or sends empty",
       "curl https://h/ -H 'Accept:' -H 'X-Empty;' -H 'Host: other'",
       "GET https://h/\nX-Empty: \ncookies=\nbody="},
      {"cmd form as a browser copies it",
       "curl ^\"https://h/p?a=1^&b=2^\" ^\r\n  -H ^\"cookie: s=^%^41^\" ^\r\n"
       "  --data-raw ^\"^{^\\^\"k^\\^\":1^}^\" ^\r\n  --compressed\r\n",
       "POST https://h/p?a=1&b=2\ncookies=s=%41\nbody={\"k\":1}"},
      {"curl.exe by its path", "\"C:\\Windows\\System32\\curl.exe\" http://h/",
       "GET http://h/\ncookies=\nbody="},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    RequestFileRead read = ReadRequestFile("r.txt", c.file);
    ASSERT_EQ(read.error, "");
    EXPECT_EQ(Show(read.request), c.request);
  }
}

TEST(RequestFileTest, RefusalsNameTheLineAndTheReason) {
  struct Case {
    std::string file;
    const char* error;
  } errors[] = {
      {"", "r.txt line 1: the file is empty"},
      {"\n\nhello world\n",
       "r.txt line 3: neither a curl command nor an HTTP request line (METHOD "
       "URL HTTP/1.1)"},
      {"GET /p\n", "r.txt line 1: neither a curl command nor an HTTP request "
                   "line (METHOD URL HTTP/1.1)"},
      {"GET * HTTP/1.1\n",
       "r.txt line 1: the request's target is neither a path (/...) nor a "
       "URL"},
      {"GET /p HTTP/1.1\nAccept: */*\n\n",
       "r.txt line 1: a path without a Host header names no host"},
      {"GET /p HTTP/1.1\nHost: h\nsecret-cookie-line\n",
       "r.txt line 3: not a header line (Name: value)"},
      {"GET /p HTTP/1.1\nHost: h\nA: 1\n  continued\n",
       "r.txt line 4: a folded header line (starting with a blank)"},
      {"POST /p HTTP/1.1\nHost: h\nTransfer-Encoding: chunked\n\n3\nabc\n0\n",
       "r.txt line 3: a chunked body; save the request with its body whole"},
      {"DELETE https://h/ HTTP/1.1\n\n",
       "r.txt line 1: the method DELETE cannot be sent (GET, POST, HEAD and "
       "PUT can)"},
      {"GET ftp://h/ HTTP/1.1\n\n",
       "r.txt line 1: only http and https URLs can be sent, not ftp://"},
      {"GET https://u:pw@h/ HTTP/1.1\n\n",
       "r.txt line 1: the URL names credentials; send them as a header "
       "instead"},
      {"GET https://h:0/ HTTP/1.1\n\n",
       "r.txt line 1: the URL's port is not a number from 1 to 65535"},
      {"GET https://h:65536/ HTTP/1.1\n\n",
       "r.txt line 1: the URL's port is not a number from 1 to 65535"},
      {"GET https:///p HTTP/1.1\n\n", "r.txt line 1: the URL names no host"},
      {"curl https://h/ \\\n  -k", "r.txt line 2: argument 2 (-k): turns off "
                                   "the certificate check; the program "
                                   "always checks it"},
      {"curl https://h/ --insecure",
       "r.txt line 1: argument 2 (--insecure): turns off the certificate "
       "check; the program always checks it"},
      {"curl -sk https://h/",
       "r.txt line 1: argument 1 (-k): turns off the certificate check; the "
       "program always checks it"},
      {"curl https://h/ -x u:secret@p:1",
       "r.txt line 1: argument 2 (-x): give the proxy in the settings (proxy "
       "= ...)"},
      {"curl https://h/ -u u:secret",
       "r.txt line 1: argument 2 (-u): server credentials are not read; send "
       "an Authorization header"},
      {"curl https://h/ -F a=1",
       "r.txt line 1: argument 2 (-F): a multipart form cannot be sent"},
      {"curl https://h/ -d @body.txt",
       "r.txt line 1: argument 2 (-d): reads its data from a file; put the "
       "data itself in the command"},
      {"curl https://h/ -b cookies.txt",
       "r.txt line 1: argument 2 (-b): names a cookie file; put the cookies "
       "themselves in the command"},
      {"curl https://h/ -H 'secret-value'",
       "r.txt line 1: argument 2 (-H): a header needs a name and a colon"},
      {"curl https://h/ --frobnicate",
       "r.txt line 1: argument 2 (--frobnicate): not an option this program "
       "reads"},
      {"curl https://h/ -H", "r.txt line 1: argument 2 (-H): needs a value"},
      {"curl https://h/ \\\n https://i/",
       "r.txt line 2: argument 2: a second URL; the file must name one "
       "request"},
      {"curl -s", "r.txt line 1: the curl command names no URL"},
      {"curl 'https://h/", "r.txt line 1: a quote ' is not closed"},
      {"curl h.example/p",
       "r.txt line 1: the URL needs http:// or https:// in front"},
      {"curl 'https://h/a b'",
       "r.txt line 1: the URL holds a blank or a control character"},
      {"curl https://h/ -X PATCH",
       "r.txt line 1: the method PATCH cannot be sent (GET, POST, HEAD and "
       "PUT can)"},
      {"curl https://h/ --data-raw $'a\\0b'",
       "r.txt line 1: the body holds a zero byte, which cannot be sent"},
      {"curl https://h/ -H $'X: a\\r\\nInjected: b'",
       "r.txt line 1: the header X holds a line break or a zero byte"},
  };
  for (const auto& e : errors) {
    // These cases have no label, so the file text itself names the case.
    SCOPED_TRACE(e.file);
    RequestFileRead read = ReadRequestFile("r.txt", e.file);
    EXPECT_EQ(read.error, e.error);
    // A refusal resets the request, so no URL is left over from a partial read.
    EXPECT_EQ(read.request.url, "");
    // The error must not echo a header value, cookie, proxy or credential, each of which the
    // inputs mark with "secret".
    EXPECT_EQ(read.error.find("secret"), std::string::npos);
  }
}

// The lower-case content-type is sent as Content-Type, and the headers are joined with CRLF
// without the Cookie line. The description stops at scheme, host and port, leaving out the path,
// query and cookie.
TEST(RequestFileTest, WhatGoesToTheWebRequest) {
  RequestFileRead read = ReadRequestFile(
      "r.txt",
      "PUT https://h:8443/p?q=1 HTTP/1.1\ncontent-type: application/json\n"
      "X-A: 1\nCookie: s=secret\n\n{}");
  ASSERT_EQ(read.error, "");
  EXPECT_EQ(WebRequestMethod(read.request), kMethodPut);
  EXPECT_EQ(RequestHeaderText(read.request),
            Text("Content-Type: application/json\r\nX-A: 1"));
  EXPECT_EQ(DescribeUserRequest(read.request), "PUT https://h:8443");
}

}  // namespace
}  // namespace feed
