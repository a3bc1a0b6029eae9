#include "collector/fetch_outcome.h"

#include <optional>
#include <string>
#include <string_view>

namespace feed {
namespace {

// The web request's own error texts are numbered from 700 to 713, above
// every HTTP status.
constexpr int kFirstRequestError = 700;
constexpr int kLastRequestError = 713;

// "请求超时", "回复不完整", "回复为空", "作品列表为空", "回复中没有作品" and "…".
constexpr char kTimedOut[] = "\xC7\xEB\xC7\xF3\xB3\xAC\xCA\xB1";
constexpr char kBrokenOff[] = "\xBB\xD8\xB8\xB4\xB2\xBB\xCD\xEA\xD5\xFB";
constexpr char kEmptyReply[] = "\xBB\xD8\xB8\xB4\xCE\xAA\xBF\xD5";
constexpr char kEmptyFeedList[] =
    "\xD7\xF7\xC6\xB7\xC1\xD0\xB1\xED\xCE\xAA\xBF\xD5";
constexpr char kNoItems[] =
    "\xBB\xD8\xB8\xB4\xD6\xD0\xC3\xBB\xD3\xD0\xD7\xF7\xC6\xB7";
constexpr std::string_view kEllipsis = "\xA1\xAD";
// "重定向过多!"
constexpr char kTooManyRedirects[] =
    "\xD6\xD8\xB6\xA8\xCF\xF2\xB9\xFD\xB6\xE0!";

// The number a status text starts with ("500 Internal Server Error"), if
// it starts with three digits and then a blank or its end.
std::optional<int> LeadingStatus(std::string_view status) {
  if (status.size() < 3) return std::nullopt;
  int code = 0;
  for (char c : status.substr(0, 3)) {
    if (c < '0' || c > '9') return std::nullopt;
    code = code * 10 + (c - '0');
  }
  if (status.size() > 3 && status[3] != ' ') return std::nullopt;
  return code;
}

// The string value of the reply's "error_msg" key, as it stands between
// its quotes (escapes kept); nullopt without one.
std::optional<std::string_view> ServiceMessage(std::string_view reply) {
  constexpr std::string_view kKey = "\"error_msg\"";
  size_t at = reply.find(kKey);
  if (at == std::string_view::npos) return std::nullopt;
  size_t i = at + kKey.size();
  auto skipBlanks = [&] {
    while (i < reply.size() && (reply[i] == ' ' || reply[i] == '\t' ||
                                reply[i] == '\r' || reply[i] == '\n')) {
      ++i;
    }
  };
  skipBlanks();
  if (i >= reply.size() || reply[i] != ':') return std::nullopt;
  ++i;
  skipBlanks();
  if (i >= reply.size() || reply[i] != '"') return std::nullopt;
  size_t start = ++i;
  while (i < reply.size() && reply[i] != '"') {
    // A double-byte character's second byte may be a backslash.
    if (static_cast<unsigned char>(reply[i]) >= 0x80) {
      i += 2;
    } else {
      i += reply[i] == '\\' ? 2 : 1;
    }
  }
  if (i > reply.size()) i = reply.size();
  return reply.substr(start, i - start);
}

// |text| as one safe line: control characters (a terminal's escapes, line
// breaks) become blanks, and a text over the limit is cut at a character's
// start and ends in an ellipsis.
Text OneLine(std::string_view text) {
  std::string line;
  size_t fits = 0;  // where a cut leaves room for the ellipsis
  for (size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    size_t length = c >= 0x80 && i + 1 < text.size() ? 2 : 1;
    if (line.size() + length <= kFailureReasonMaxBytes - kEllipsis.size()) {
      fits = line.size() + length;
    }
    if (c < 0x20 || c == 0x7F) {
      line += ' ';
    } else {
      line.append(text.substr(i, length));
    }
    i += length;
  }
  if (line.size() > kFailureReasonMaxBytes) {
    line.resize(fits);
    line += kEllipsis;
  }
  return Text(std::move(line));
}

Text FailureReason(const FetchReport& report, const Text& server) {
  std::string_view status = report.statusText.view();
  std::optional<int> code = LeadingStatus(status);
  if (code && *code >= kFirstRequestError && *code <= kLastRequestError) {
    std::string reason;
    if (report.timedOut) reason = std::string(kTimedOut) + ": ";
    if (report.tooManyRedirects) {
      // The server answered, every time: the words of the number would
      // say it did not.
      reason += std::string(status.substr(0, 3)) + " " + kTooManyRedirects;
    } else {
      reason += status;
    }
    if (!server.empty()) reason += " (" + server.str() + ")";
    return OneLine(reason);
  }
  std::optional<std::string_view> message =
      ServiceMessage(report.replyHead.view());
  if (code && (*code < 200 || *code > 299)) {
    std::string reason = "HTTP " + std::to_string(*code);
    if (message && !message->empty()) reason += ": " + std::string(*message);
    return OneLine(reason);
  }
  if (message && !message->empty()) return OneLine(*message);
  std::string_view reply = report.replyHead.view();
  size_t first = reply.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return Text(kEmptyReply);
  // Some HTTP services end a body that broke off without an error.
  if (report.cut && reply[first] == '{') return Text(kBrokenOff);
  if (reply.find("\"feeds\"") != std::string_view::npos) {
    return Text(kEmptyFeedList);
  }
  return Text(kNoItems);
}

}  // namespace

FetchOutcome JudgeFetch(const FetchReport& report, const Text& server) {
  FetchOutcome outcome;
  outcome.fed = report.items > 0;
  if (!outcome.fed) outcome.reason = FailureReason(report, server);
  return outcome;
}

Text ServerOfUrl(const Text& url) {
  struct Scheme {
    std::string_view prefix;
    const char* defaultPort;
  };
  for (const Scheme& scheme : {Scheme{"http://", ":80"},
                               Scheme{"https://", ":443"}}) {
    std::string_view rest = url.view();
    if (rest.substr(0, scheme.prefix.size()) != scheme.prefix) continue;
    rest.remove_prefix(scheme.prefix.size());
    std::string_view host = rest.substr(0, rest.find_first_of("/?#"));
    if (host.empty()) return Text();
    // A port follows the last ":" outside an IPv6 address's brackets.
    size_t colon = host.rfind(':');
    if (colon != std::string_view::npos &&
        host.find(']', colon) == std::string_view::npos) {
      return Text(host);
    }
    return Text(std::string(host) + scheme.defaultPort);
  }
  return Text();
}

}  // namespace feed
