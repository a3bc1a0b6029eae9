// The user's own feed request, as a request file gives it (request_file.h),
// ready to go out through the web request in place of the built-in one.
//
// Pure; any thread.

#ifndef FEED_COLLECTOR_COLLECTOR_USER_REQUEST_H_
#define FEED_COLLECTOR_COLLECTOR_USER_REQUEST_H_

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "text/text_primitives.h"

namespace feed {

using HeaderLine = std::pair<std::string, std::string>;  // name, value

struct UserRequest {
  std::string method;  // "GET", "POST", "HEAD" or "PUT"
  // An absolute URL, "http://" or "https://" (lower case), the host, an
  // optional port, the path and query, without a fragment.
  std::string url;
  // The request's headers in their order, as written, except those the
  // transport sets itself (Host, Content-Length, Connection, Keep-Alive,
  // Proxy-Connection, Transfer-Encoding, Expect), Accept-Encoding (a
  // compressed reply could not be read) and Cookie (below).
  std::vector<HeaderLine> headers;
  // Every Cookie header's value joined by "; ": the run's starting cookie
  // text. A secret: never shown.
  std::string cookies;
  std::string body;  // sent as it is; never holds a zero byte
};

// What a request file reader gathered, before it is checked.
struct RequestParts {
  std::string method;
  std::string url;
  std::vector<HeaderLine> headers;  // Cookie among them
  std::string body;
};

// Checks and tidies |parts| into |request|: the method must be one the web
// request sends, the URL http or https with a host and a port from 1 to
// 65535 (no credentials, blanks or control characters in it), no header or
// body may hold a zero byte, no header name may be empty or hold a blank or
// a colon. Headers that HTTP/2 captures name with a leading ":" are left
// out. Returns the reason a request is refused, one line without a line
// break that never repeats a header value or the body; empty when taken.
std::string FinishUserRequest(RequestParts parts, UserRequest& request);

// The web request's method number (kMethodGet...) of |request|.
int WebRequestMethod(const UserRequest& request);

// The headers as the web request's requestHeaders: "Name: value" lines
// joined by "\r\n". "Content-Type" is written in that letter case whatever
// the file's (HTTP/2 captures write it in lower case), so that the web
// request does not add its own form type beside it.
Text RequestHeaderText(const UserRequest& request);

// "GET https://host:port" without path, query or secrets: what a run tells
// about the request it sends.
std::string DescribeUserRequest(const UserRequest& request);

}  // namespace feed

#endif  // FEED_COLLECTOR_COLLECTOR_USER_REQUEST_H_
