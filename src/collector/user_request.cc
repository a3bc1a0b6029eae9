/*
 * Checks the parts a request file reader gathered and turns them into a UserRequest, or returns a
 * one-line reason for refusing them. It then renders the finished request for the web request: its
 * method number, its header text, and a description that leaves out path, query and cookies.
 * CheckUrl does the URL rules for FinishUserRequest, and the other three functions expect a
 * request FinishUserRequest accepted.
 */
#include "collector/user_request.h"

#include <optional>

#include "text/ascii_case.h"
#include "text/ascii_number.h"
#include "web/web_request.h"

namespace feed {
namespace {

// Set by the transport from its own knowledge of the exchange; a captured
// one would be stale (Content-Length of another body) or contradict it.
constexpr std::string_view kLeftOut[] = {
    "host",       "content-length",   "connection",
    "keep-alive", "proxy-connection", "transfer-encoding",
    "expect",     "accept-encoding",
};

bool IsLeftOut(std::string_view lowerName) {
  for (std::string_view name : kLeftOut) {
    if (lowerName == name) return true;
  }
  return false;
}

bool HasControlOrBlank(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) <= ' ' || c == '\x7F') return true;
  }
  return false;
}

// The reason |url| cannot be sent, empty when it can; |url| comes out with
// its scheme in lower case and without a fragment.
std::string CheckUrl(std::string& url) {
  size_t colon = url.find("://");
  std::string scheme =
      LowerAscii(colon == std::string::npos ? std::string_view()
                                            : std::string_view(url).substr(0, colon));
  if (scheme != "http" && scheme != "https") {
    if (colon == std::string::npos) {
      return "the URL needs http:// or https:// in front";
    }
    return "only http and https URLs can be sent, not " + scheme + "://";
  }
  url.replace(0, colon, scheme);
  if (HasControlOrBlank(url)) {
    return "the URL holds a blank or a control character";
  }
  // The fragment is cut after the blank check, so a blank inside a fragment still refuses the URL.
  size_t fragment = url.find('#');
  if (fragment != std::string::npos) url.erase(fragment);
  size_t host_start = scheme.size() + 3;
  // The authority ends at the first "/" or "?"; with neither, it runs to the end.
  size_t host_end = url.find_first_of("/?", host_start);
  if (host_end == std::string::npos) host_end = url.size();
  std::string_view authority =
      std::string_view(url).substr(host_start, host_end - host_start);
  if (authority.find('@') != std::string_view::npos) {
    return "the URL names credentials; send them as a header instead";
  }
  // A colon counts as a port separator only if no "]" follows it: "[::1]:8080" has port 8080,
  // while "[::1]" has none.
  size_t port_colon = authority.rfind(':');
  if (port_colon != std::string_view::npos &&
      authority.find(']', port_colon) == std::string_view::npos) {
    std::string_view port = authority.substr(port_colon + 1);
    std::optional<int> number = DecimalUpTo(port, 65535);
    // 0 passes the upper bound but is refused here.
    if (!number || *number == 0) {
      return "the URL's port is not a number from 1 to 65535";
    }
    authority = authority.substr(0, port_colon);
  }
  if (authority.empty()) return "the URL names no host";
  return std::string();
}

}  // namespace

std::string FinishUserRequest(RequestParts parts, UserRequest& request) {
  request = UserRequest();
  // The comparison is case-sensitive, so "get" is refused.
  if (parts.method != "GET" && parts.method != "POST" &&
      parts.method != "HEAD" && parts.method != "PUT") {
    return "the method " + parts.method +
           " cannot be sent (GET, POST, HEAD and PUT can)";
  }
  std::string reason = CheckUrl(parts.url);
  if (!reason.empty()) return reason;
  if (parts.body.find('\0') != std::string::npos) {
    return "the body holds a zero byte, which cannot be sent";
  }
  // These are moved in before the headers are checked. A header refusal leaves them, and any
  // headers taken before it, in |request|; only an empty return marks it usable.
  request.method = std::move(parts.method);
  request.url = std::move(parts.url);
  request.body = std::move(parts.body);
  for (HeaderLine& header : parts.headers) {
    const std::string& name = header.first;
    // A colon is allowed only as the first character: ":authority" passes and is then dropped,
    // while "a:b" is refused.
    if (name.empty() || HasControlOrBlank(name) ||
        name.find(':', name[0] == ':' ? 1 : 0) != std::string::npos) {
      return "a header needs a name without blanks, then a colon";
    }
    if (header.second.find_first_of(std::string_view("\0\r\n", 3)) !=
        std::string::npos) {
      return "the header " + name + " holds a line break or a zero byte";
    }
    std::string lower = LowerAscii(name);
    // Pseudo-headers and transport headers are dropped only after their checks, so a malformed one
    // still refuses the file.
    if (name[0] == ':' || IsLeftOut(lower)) continue;
    // Cookie matches in any letter case. Values are trimmed and empty ones skipped: "a=1", then "
    // " and "b=2", give "a=1; b=2".
    if (lower == "cookie") {
      std::string_view value = TrimSpacesAndTabs(header.second);
      if (value.empty()) continue;
      if (!request.cookies.empty()) request.cookies += "; ";
      request.cookies += value;
      continue;
    }
    request.headers.push_back(std::move(header));
  }
  return std::string();
}

// Any other method falls to GET; FinishUserRequest lets only these four through.
int WebRequestMethod(const UserRequest& request) {
  if (request.method == "POST") return kMethodPost;
  if (request.method == "HEAD") return kMethodHead;
  if (request.method == "PUT") return kMethodPut;
  return kMethodGet;
}

Text RequestHeaderText(const UserRequest& request) {
  std::string text;
  for (const HeaderLine& header : request.headers) {
    if (!text.empty()) text += "\r\n";
    // Only this one name's letter case is changed; every other name goes out as written.
    text += LowerAscii(header.first) == "content-type" ? "Content-Type"
                                                        : header.first;
    text += ": ";
    text += header.second;
  }
  return Text(std::move(text));
}

std::string DescribeUserRequest(const UserRequest& request) {
  size_t host_start = request.url.find("://") + 3;
  size_t host_end = request.url.find_first_of("/?", host_start);
  return request.method + " " + request.url.substr(0, host_end);
}

}  // namespace feed
