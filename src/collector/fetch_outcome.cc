#include "collector/fetch_outcome.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "collector/json_text.h"
#include "text/ascii_number.h"
#include "text/bytes.h"
#include "text/code_page.h"
#include "text/text_scan.h"
#include "text/utf16_bytes.h"
#include "web/status_code.h"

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
using scan::kEllipsis;
// "服务拒绝": the service answered with a result code and no words.
constexpr char kRefused[] = "\xB7\xFE\xCE\xF1\xBE\xDC\xBE\xF8";

// The "result" of a reply the service means as a feed page.
constexpr long long kResultFed = 1;
// "代理要求用户名和密码"
constexpr char kProxyWantsCredentials[] =
    "\xB4\xFA\xC0\xED\xD2\xAA\xC7\xF3\xD3\xC3\xBB\xA7\xC3\xFB\xBA\xCD"
    "\xC3\xDC\xC2\xEB";
// "重定向过多!"
constexpr char kTooManyRedirects[] =
    "\xD6\xD8\xB6\xA8\xCF\xF2\xB9\xFD\xB6\xE0!";

// The raw string value of the reply's "error_msg" key, as it stands
// between its quotes (escapes kept), and whether its closing quote came;
// nullopt without one (a null or a number is none).
struct RawMessage {
  std::string_view text;
  bool closed = false;
};

std::optional<RawMessage> ServiceMessage(std::string_view reply) {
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
    i += reply[i] == '\\' ? 2 : scan::CharacterLength(reply, i);
  }
  RawMessage message;
  message.closed = i < reply.size();
  if (i > reply.size()) i = reply.size();
  message.text = reply.substr(start, i - start);
  return message;
}

// The integer value of the reply's first "result" key; nullopt without
// one, or when its value is no integer.
std::optional<long long> ServiceResult(std::string_view reply) {
  constexpr std::string_view kKey = "\"result\"";
  size_t at = reply.find(kKey);
  if (at == std::string_view::npos) return std::nullopt;
  size_t i = reply.find_first_not_of(" \t\r\n", at + kKey.size());
  if (i == std::string_view::npos || reply[i] != ':') return std::nullopt;
  i = reply.find_first_not_of(" \t\r\n", i + 1);
  if (i == std::string_view::npos) return std::nullopt;
  bool negative = reply[i] == '-';
  if (negative) ++i;
  size_t digits = 0;
  long long value = 0;
  for (; i < reply.size() && reply[i] >= '0' && reply[i] <= '9'; ++i) {
    if (++digits > 18) return std::nullopt;
    value = value * 10 + (reply[i] - '0');
  }
  if (digits == 0) return std::nullopt;
  return negative ? -value : value;
}

// One UTF-16 unit of the Basic Multilingual Plane, not a surrogate, in
// code page 936: "?" when the code page has no code for it.
std::string UnitToGbk(uint16_t unit) {
  if (unit == 0) return " ";  // a text holds no zero byte
  if (unit < 0x80) return std::string(1, static_cast<char>(unit));
  char utf16[2];
  StoreUnit(unit, utf16);
  return Utf16ToGbk(Bytes(std::string_view(utf16, 2))).str();
}

// |raw| with JSON's string escapes decoded into code page 936. An escape
// that is no escape (an unknown letter, "\u" without four hex digits) is
// kept as it stands, and so is one cut short by the end of |raw|, unless
// the message itself was cut there (|cut|): then it is left out. A
// surrogate pair is one character, which code page 936 cannot hold: "?";
// so is a surrogate without its partner.
std::string DecodeMessage(std::string_view raw, bool cut) {
  std::string text;
  for (size_t i = 0; i < raw.size();) {
    if (scan::IsLeadByte(static_cast<unsigned char>(raw[i]))) {
      size_t length = scan::CharacterLength(raw, i);
      text.append(raw.substr(i, length));
      i += length;
      continue;
    }
    if (raw[i] != '\\') {
      text += raw[i++];
      continue;
    }
    if (i + 1 >= raw.size()) {  // nothing after the backslash
      if (!cut) text += '\\';
      break;
    }
    char letter = raw[i + 1];
    if (char simple = JsonShortEscape(letter)) {
      text += simple;
      i += 2;
      continue;
    }
    if (letter != 'u') {
      text.append(raw.substr(i, 2));
      i += 2;
      continue;
    }
    std::optional<uint16_t> unit = HexUnit(raw, i + 2);
    if (!unit) {
      bool cutByTheEnd = raw.size() - (i + 2) < 4 &&
                         raw.find_first_not_of("0123456789abcdefABCDEF",
                                               i + 2) == std::string_view::npos;
      if (cut && cutByTheEnd) break;
      text.append(raw.substr(i, 2));
      i += 2;
      continue;
    }
    i += 6;
    if (*unit < 0xD800 || *unit > 0xDFFF) {
      text += UnitToGbk(*unit);
      continue;
    }
    // A high surrogate takes the low one that follows it, if any.
    if (*unit <= 0xDBFF && i + 1 < raw.size() && raw[i] == '\\' &&
        raw[i + 1] == 'u') {
      std::optional<uint16_t> low = HexUnit(raw, i + 2);
      if (low && *low >= 0xDC00 && *low <= 0xDFFF) i += 6;
    }
    text += '?';
  }
  return text;
}

// |text| as one safe line: control characters (a terminal's escapes, line
// breaks) become blanks, and a text over the limit is cut at a character's
// start and ends in an ellipsis.
Text OneLine(std::string_view text) {
  std::string line;
  for (size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    size_t length = scan::CharacterLength(text, i);
    if (c < 0x20 || c == 0x7F) {
      line += ' ';
    } else {
      line.append(text.substr(i, length));
    }
    i += length;
  }
  if (line.size() > kFailureReasonMaxBytes) {
    line.resize(scan::LongestStartWithin(
        line, kFailureReasonMaxBytes - kEllipsis.size()));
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
  std::string message;
  if (std::optional<RawMessage> raw = ServiceMessage(report.replyHead.view())) {
    message = DecodeMessage(raw->text, !raw->closed);
    if (!raw->closed && !message.empty()) message += kEllipsis;
  }
  if (code && (*code < 200 || *code > 299)) {
    std::string reason = "HTTP " + std::to_string(*code);
    if (!message.empty()) {
      reason += ": " + message;
    } else if (*code == 407) {
      // Only a proxy answers 407: the user can act on it by name.
      reason += std::string(": ") + kProxyWantsCredentials;
    }
    return OneLine(reason);
  }
  if (!message.empty()) return OneLine(message);
  std::optional<long long> result = ServiceResult(report.replyHead.view());
  if (result && *result != kResultFed) {
    return Text(kRefused + std::string("(result ") + std::to_string(*result) +
                ")");
  }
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

// A request's numbered error with its number and the address it tried
// first ("711 127.0.0.1:9 发送请求失败!"): a line too narrow for the whole
// reason then cuts only its words. Empty for any other failure.
Text ShortFailureReason(const FetchReport& report, const Text& server) {
  std::string_view status = report.statusText.view();
  std::optional<int> code = LeadingStatus(status);
  if (!code || *code < kFirstRequestError || *code > kLastRequestError) {
    return Text();
  }
  std::string reason(status.substr(0, 3));
  if (!server.empty()) reason += " " + server.str();
  reason += " ";
  if (report.timedOut) reason += std::string(kTimedOut) + ": ";
  if (report.tooManyRedirects) return OneLine(reason + kTooManyRedirects);
  std::string_view words = status.substr(3);
  reason += words.substr(std::min(words.find_first_not_of(' '), words.size()));
  return OneLine(reason);
}

}  // namespace

FetchOutcome JudgeFetch(const FetchReport& report, const Text& server) {
  FetchOutcome outcome;
  outcome.fed = report.items > 0;
  if (outcome.fed) return outcome;
  outcome.reason = FailureReason(report, server);
  outcome.shortReason = ShortFailureReason(report, server);
  if (outcome.shortReason.empty()) outcome.shortReason = outcome.reason;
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
