/*
 * Implements the WinHTTP rules declared in the header as free functions over string views, plus
 * the ReportedHeaders class that keeps state across calls. URL cracking returns offsets into the
 * caller's UTF-16 text rather than copies. ChooseProxy relies on WithPort to normalise each list
 * entry to "host:port". AddHeaderLines and ReportedHeaders::Add both identify a header by
 * HeaderName, its case-folded text before the first colon, and read its value with HeaderValue.
 * ReportedHeaders::Add must be called once per received line, in arrival order, because block_
 * builds up across calls until an empty line judges it.
 */
#include "web/winhttp_rules.h"

#include <algorithm>

#include "text/ascii_case.h"
#include "web/status_code.h"

namespace feed {
namespace {

// Folds ASCII case one code unit at a time; the length check comes first, so "http" against
// "https" fails before any indexing.
bool EqualsIgnoringCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

// Narrows size_t offsets into the UTF-16 URL to the int fields of UrlPart.
UrlPart Part(size_t offset, size_t length) {
  return UrlPart{static_cast<int>(offset), static_cast<int>(length)};
}

// A port of one to five digits no larger than 65535.
bool ParsePort(std::u16string_view digits, int* port) {
  // At most five digits keeps the value within int before the range check: "99999" reaches 99999
  // and is rejected, "65535" passes, and an empty port such as the one in "host:/" fails.
  if (digits.empty() || digits.size() > 5) return false;
  int value = 0;
  for (char16_t c : digits) {
    if (c < u'0' || c > u'9') return false;
    value = value * 10 + (c - u'0');
  }
  if (value > 65535) return false;
  *port = value;
  return true;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// "host[:port]" with the port made explicit.
std::string WithPort(std::string_view server) {
  std::string_view host = server;
  std::string_view port;
  // Only a colon after the last "]" separates a port, so "[::1]:3128" splits after the bracket
  // while "[::1]" stays whole and gets ":80".
  size_t colon = server.rfind(':');
  size_t bracket = server.rfind(']');
  if (colon != std::string_view::npos &&
      (bracket == std::string_view::npos || colon > bracket)) {
    host = server.substr(0, colon);
    port = server.substr(colon + 1);
  }
  // An entry such as ":8080" has no host and yields "", which ChooseProxy skips.
  if (host.empty()) return std::string();
  std::string out(host);
  out += ':';
  // "proxy" becomes "proxy:80", "h:" becomes "h:80", and "h:2" stays as it is.
  out += port.empty() ? std::string_view("80") : port;
  return out;
}

// The name of a header line, lower-cased; empty without a colon.
std::string HeaderName(std::string_view line) {
  // Splits at the first colon, so "Host: a:1" still gets the name "host".
  size_t colon = line.find(':');
  if (colon == std::string_view::npos) return std::string();
  return LowerAscii(TrimSpacesAndTabs(line.substr(0, colon)));
}

std::string_view HeaderValue(std::string_view line) {
  size_t colon = line.find(':');
  // Both "x-a:" and "X-A: \t" give an empty value, which is what lets AddHeaderLines remove a line
  // on Replace.
  if (colon == std::string_view::npos) return std::string_view();
  return TrimSpacesAndTabs(line.substr(colon + 1));
}

}  // namespace

bool CrackWinHttpUrl(std::u16string_view url, UrlComponents* components) {
  // The first colon ends the scheme; comparing it with EqualsIgnoringCase accepts "HTTP" and
  // "Https".
  size_t colon = url.find(u':');
  if (colon == std::u16string_view::npos) return false;
  std::u16string_view scheme = url.substr(0, colon);
  UrlComponents out;
  if (EqualsIgnoringCase(scheme, u"http")) {
    out.scheme = kSchemeHttp;
    out.port = 80;
  } else if (EqualsIgnoringCase(scheme, u"https")) {
    out.scheme = kSchemeHttps;
    out.port = 443;
  } else {
    return false;
  }
  out.schemeName = Part(0, colon);
  // substr clamps at the end of the text, so "http:" and "http:example.com" both fail here.
  if (url.substr(colon + 1, 2) != u"//") return false;

  size_t authorityStart = colon + 3;
  size_t authorityEnd = url.find_first_of(u"/?#", authorityStart);
  if (authorityEnd == std::u16string_view::npos) authorityEnd = url.size();
  std::u16string_view authority =
      url.substr(authorityStart, authorityEnd - authorityStart);

  // User name and password end at the last "@".
  size_t hostStart = authorityStart;
  size_t at = authority.rfind(u'@');
  if (at != std::u16string_view::npos) hostStart = authorityStart + at + 1;

  std::u16string_view hostAndPort =
      url.substr(hostStart, authorityEnd - hostStart);
  size_t hostLength = hostAndPort.size();
  // Same port rule as WithPort: in "[::1]:8080" the host keeps its brackets (length 5) and the
  // port becomes 8080.
  size_t portColon = hostAndPort.rfind(u':');
  size_t bracket = hostAndPort.rfind(u']');
  if (portColon != std::u16string_view::npos &&
      (bracket == std::u16string_view::npos || portColon > bracket)) {
    hostLength = portColon;
    if (!ParsePort(hostAndPort.substr(portColon + 1), &out.port)) return false;
  }
  if (hostLength == 0) return false;
  out.hostName = Part(hostStart, hostLength);

  size_t extraStart = url.find_first_of(u"?#", authorityEnd);
  if (extraStart == std::u16string_view::npos) extraStart = url.size();
  out.urlPath = Part(authorityEnd, extraStart - authorityEnd);
  out.extraInfo = Part(extraStart, url.size() - extraStart);
  *components = out;
  return true;
}

std::string ChooseProxy(std::string_view proxyList, bool secure) {
  // Compared with the lower-cased prefix before "=", so "HTTPS=s:1" matches a secure request.
  const std::string_view wanted = secure ? "https" : "http";
  std::string forScheme;
  std::string forAll;
  size_t i = 0;
  while (i < proxyList.size()) {
    // Skips any run of ";" and blanks; the entry then runs to the next separator.
    while (i < proxyList.size() && (proxyList[i] == ';' || IsBlank(proxyList[i])))
      ++i;
    size_t end = i;
    while (end < proxyList.size() && proxyList[end] != ';' && !IsBlank(proxyList[end]))
      ++end;
    std::string_view entry = proxyList.substr(i, end - i);
    i = end;
    if (entry.empty()) continue;

    bool ownScheme = false;
    size_t equals = entry.find('=');
    if (equals != std::string_view::npos) {
      // An entry tagged for the other scheme is dropped entirely; a matching tag marks the entry
      // so it can outrank untagged ones.
      if (LowerAscii(entry.substr(0, equals)) != wanted) continue;
      ownScheme = true;
      entry.remove_prefix(equals + 1);
    }
    size_t slashes = entry.find("://");
    if (slashes != std::string_view::npos) entry.remove_prefix(slashes + 3);
    std::string server = WithPort(entry);
    if (server.empty()) continue;
    // Keeps only the first entry of each kind but scans the whole list, so for http "all:9
    // http=h:2" yields "h:2".
    if (ownScheme && forScheme.empty()) forScheme = server;
    if (!ownScheme && forAll.empty()) forAll = server;
  }
  return forScheme.empty() ? forAll : forScheme;
}

std::string RequestUrl(bool secure, std::string_view host, int port,
                       std::string_view target) {
  std::string url = secure ? "https://" : "http://";
  // front() runs only after a colon has been found, so host is never empty at that point.
  bool bracket =
      host.find(':') != std::string_view::npos && host.front() != '[';
  if (bracket) url += '[';
  url += host;
  if (bracket) url += ']';
  url += ':';
  url += std::to_string(port);
  url += target;
  return url;
}

std::string EscapeObjectName(std::string_view utf8) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  // The slash is added before escaping, so "?q=1" is sent as "/?q=1" and "" as "/".
  if (utf8.empty() || utf8.front() != '/') out += '/';
  for (char c : utf8) {
    unsigned char byte = static_cast<unsigned char>(c);
    // Escapes controls, the space, DEL and every byte of a multi-byte UTF-8 sequence; "%" passes
    // through, so "/a%20b" is left unchanged.
    if (byte <= 0x20 || byte >= 0x7F) {
      out += '%';
      // High nibble first: byte 0xC3 becomes "%C3".
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0F];
    } else {
      out += c;
    }
  }
  return out;
}

std::string AcceptHeaderLine(const std::vector<std::string>& types) {
  if (types.empty()) return std::string();
  std::string line = "Accept: ";
  for (size_t i = 0; i < types.size(); ++i) {
    if (i > 0) line += ", ";
    line += types[i];
  }
  return line;
}

bool AddHeaderLines(std::string_view block, uint32_t modifiers,
                    std::vector<std::string>* headers) {
  size_t start = 0;
  while (start < block.size()) {
    // Only CR LF splits the block; a bare LF stays inside its line.
    size_t end = block.find("\r\n", start);
    if (end == std::string_view::npos) end = block.size();
    std::string_view line = block.substr(start, end - start);
    // When the last line has no CR LF, start moves past the end and the loop stops.
    start = end + 2;
    if (TrimSpacesAndTabs(line).empty()) continue;
    std::string name = HeaderName(line);
    if (name.empty()) return false;
    // Finds the first existing line whose case-folded name matches, e.g. "x-a: 1" for "X-A: 3".
    auto existing = std::find_if(
        headers->begin(), headers->end(),
        [&](const std::string& header) { return HeaderName(header) == name; });
    // Replace is tested first, so Replace together with AddIfNew behaves as Replace alone.
    if (modifiers & kAddRequestFlagReplace) {
      if (existing != headers->end()) {
        if (HeaderValue(line).empty()) {
          headers->erase(existing);
        } else {
          *existing = std::string(line);
        }
      } else if (modifiers & kAddRequestFlagAdd) {
        headers->emplace_back(line);
      } else {
        return false;
      }
    } else if (modifiers & kAddRequestFlagAddIfNew) {
      if (existing != headers->end()) return false;
      headers->emplace_back(line);
    } else {
      headers->emplace_back(line);
    }
  }
  return true;
}

void ReportedHeaders::Add(std::string_view line, bool followsRedirects) {
  // Once a block has been reported, later lines such as chunked trailers are ignored.
  if (complete_) return;
  // Strips every trailing CR and LF, so "\r\n" and "\n" both become the empty line that ends a
  // block.
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
    line.remove_suffix(1);
  // A status line throws away any unfinished block: "200 OK", "X-A: 1" and then "HTTP/1.1 204"
  // leave only the 204 block.
  if (line.substr(0, 5) == "HTTP/") block_.clear();
  if (!line.empty()) {
    block_.emplace_back(line);
    return;
  }
  // An empty line with no block in progress, such as one after an interim reply, is ignored.
  if (block_.empty()) return;
  // A status line without a readable code gives 0, which is neither interim nor a redirect, so
  // that block is reported.
  int code = StatusLineCode(block_[0]).value_or(0);
  bool interim = code >= 100 && code < 200 && code != 101;
  bool followed = false;
  // A 3xx counts as followed only when redirects are followed and some Location header has a
  // non-empty value.
  if (followsRedirects && code >= 300 && code < 400) {
    for (const std::string& header : block_) {
      if (HeaderName(header) == "location" && !HeaderValue(header).empty())
        followed = true;
    }
  }
  if (!interim && !followed) {
    reported_ = block_;
    complete_ = true;
  }
  block_.clear();
}

bool WriteRawHeaders(const std::vector<std::string>& lines, void* buffer,
                     uint32_t* bufferBytes) {
  std::string text;
  for (const std::string& line : lines) {
    text += line;
    text += "\r\n";
  }
  text += "\r\n";
  // Two bytes for each character plus a two-byte NUL: with no lines the text is "\r\n", so 6 bytes
  // are needed.
  uint64_t needed = (text.size() + 1) * 2;
  if (buffer == nullptr || *bufferBytes < needed) {
    *bufferBytes = static_cast<uint32_t>(needed);
    return false;
  }
  auto* out = static_cast<unsigned char*>(buffer);
  for (size_t i = 0; i <= text.size(); ++i) {
    // Each byte is widened on its own, with no UTF-8 decoding: 0xE9 becomes the unit 0x00E9.
    out[2 * i] = i < text.size() ? static_cast<unsigned char>(text[i]) : 0;
    out[2 * i + 1] = 0;
  }
  *bufferBytes = static_cast<uint32_t>(text.size() * 2);
  return true;
}

}  // namespace feed
