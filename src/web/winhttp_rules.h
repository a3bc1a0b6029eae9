// WinHTTP's rules, for the HTTP services that do not sit on WinHTTP itself:
// splitting a URL into its components, choosing the proxy of a request from
// a named-proxy list, the request's URL and request-line object name, how
// header lines are added to a request, and which response's headers are
// reported and how they are written out.
//
// Pure functions and plain values; any thread (a ReportedHeaders is used by
// one thread at a time).

#ifndef FEED_COLLECTOR_WEB_WINHTTP_RULES_H_
#define FEED_COLLECTOR_WEB_WINHTTP_RULES_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "web/http_service.h"

namespace feed {

// Locates the parts of |url| as WinHttpCrackUrl does when asked for scheme,
// host name, URL path and extra information:
//   scheme "://" [user [":" password] "@"] host [":" port] [path] [extra]
// The scheme is "http" or "https" in any letter case; the host ends at the
// first "/", "?" or "#" (a bracketed IPv6 address keeps its brackets); the
// path runs from its "/" up to the first "?" or "#", and the extra
// information from there to the end. The port is the scheme's default (80,
// 443) when the URL names none. False for any other scheme, a missing "//",
// an empty host, or a port that is not a number from 0 to 65535.
bool CrackWinHttpUrl(std::u16string_view url, UrlComponents* components);

// The proxy that a named-proxy list gives a request with the scheme
// "http" or "https": entries are separated by ";" or blanks, each written
// "[scheme=][http://]host[:port]". The first entry for the request's scheme
// wins, otherwise the first entry without a scheme; an entry for another
// scheme never applies. Returns "host:port" (port 80 when the entry names
// none), or the empty string when no entry applies.
std::string ChooseProxy(std::string_view proxyList, bool secure);

// The absolute URL of a request to |host| (a name or an address; an IPv6
// address, one with a colon, is put in brackets unless it has them) on
// |port|, "http" or with |secure| "https", with |target| (see
// EscapeObjectName) appended as it is.
std::string RequestUrl(bool secure, std::string_view host, int port,
                       std::string_view target);

// The object name (path and query, UTF-8) as it goes into the request line:
// control characters, the blank, DEL and every byte of a non-ASCII
// character become "%XX" in upper-case hex, and a name that does not start
// with "/" gets one in front ("" gives "/").
std::string EscapeObjectName(std::string_view utf8);

// The Accept line that OpenRequest's accept types make: "Accept: " and the
// types joined by ", "; empty when there are none.
std::string AcceptHeaderLine(const std::vector<std::string>& types);

// AddRequestHeaders: add a line only when the request has none of its name.
inline constexpr uint32_t kAddRequestFlagAddIfNew = 0x10000000;

// Adds the lines of |block| (separated by CR LF) to |headers| (the request's
// header lines without line ends, in the order they are sent) as
// WinHttpAddRequestHeaders does with |modifiers|. Empty and blank lines are
// skipped. A line's name is its text before the first colon, trimmed of
// spaces and tabs; names compare without regard to ASCII letter case, and
// "the line of its name" below is the first such line in |headers|:
//   kAddRequestFlagReplace   the line takes the place of the line of its
//                            name, or removes it when its own value is
//                            empty or blank. Without such a line it is added
//                            when kAddRequestFlagAdd is given too, and fails
//                            otherwise.
//   kAddRequestFlagAddIfNew  (without Replace) adds the line, or fails when
//                            there is a line of its name.
//   anything else            adds the line at the end.
// False for a line without a name, or one that fails as above; the lines
// before it stay added.
bool AddHeaderLines(std::string_view block, uint32_t modifiers,
                    std::vector<std::string>* headers);

// Picks the header block of the response that WinHTTP reports out of the
// header lines of an exchange as they arrive, response after response: an
// interim reply (1xx other than 101) is passed over, and so is a redirect
// (3xx with a non-empty Location) that is followed. Lines after the
// reported block (the trailers of a chunked body) are ignored.
class ReportedHeaders {
 public:
  // One line as received, its CR LF or LF included or not. A line starting
  // "HTTP/" begins a new block; an empty line ends the block, which is then
  // judged with |followsRedirects|.
  void Add(std::string_view line, bool followsRedirects);

  // True from the first line of a block until its end, and for good once
  // the reported block is complete.
  bool answering() const { return !block_.empty() || complete_; }
  // True once the reported block is complete.
  bool complete() const { return complete_; }
  // The reported block's lines without line ends; empty until complete().
  const std::vector<std::string>& lines() const { return reported_; }

 private:
  std::vector<std::string> block_;  // the block now arriving
  std::vector<std::string> reported_;
  bool complete_ = false;
};

// Writes the raw header text of |lines| into |buffer| as WinHttpQueryHeaders
// does with kQueryRawHeadersCrlf: each line followed by CR LF, then CR LF,
// every byte widened to one UTF-16LE code unit, and a NUL unit. |*bufferBytes|
// is the size of |buffer| in bytes. When |buffer| is null or too small,
// fails and sets |*bufferBytes| to the size needed, terminator included; on
// success sets it to the length written without the terminator.
bool WriteRawHeaders(const std::vector<std::string>& lines, void* buffer,
                     uint32_t* bufferBytes);

}  // namespace feed

#endif  // FEED_COLLECTOR_WEB_WINHTTP_RULES_H_
