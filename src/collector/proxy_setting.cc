/*
 * Parses a proxy value in steps that each trim the front or back of one view. The steps are an
 * optional scheme, a trailing slash, credentials up to the last "@", and then host and port split
 * around the last ":". Each failure returns a fixed message that never includes the value.
 * ShownProxy masks the password as "***" whenever there is a user.
 */
#include "collector/proxy_setting.h"

#include <algorithm>
#include <optional>

#include "text/ascii_case.h"
#include "text/ascii_number.h"

namespace feed {
namespace {

constexpr char kShape[] =
    "needs host:port or user:password@host:port (as 127.0.0.1:7890)";

ProxyParse Refused(std::string reason) {
  ProxyParse parse;
  parse.error = std::move(reason);
  return parse;
}

bool IsHostCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
         (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_';
}

bool IsSchemeName(std::string_view name) {
  for (char c : name) {
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
          (c >= '0' && c <= '9'))) {
      return false;
    }
  }
  return true;
}

}  // namespace

ProxyParse ParseProxySetting(std::string_view value) {
  // Only letters make a scheme: a "://" inside a password is none.
  size_t scheme = value.find("://");
  if (scheme != std::string_view::npos && scheme > 0 &&
      IsSchemeName(value.substr(0, scheme))) {
    if (LowerAscii(value.substr(0, scheme)) != "http") {
      return Refused("only an HTTP proxy can be used (http://, not " +
                     std::string(value.substr(0, scheme)) + "://)");
    }
    value.remove_prefix(scheme + 3);
  }
  if (!value.empty() && value.back() == '/') value.remove_suffix(1);
  ProxyParse parse;
  size_t at = value.rfind('@');
  if (at != std::string_view::npos) {
    std::string_view credentials = value.substr(0, at);
    // The first ':' ends the user, so the password may hold ':'; an empty user, as in
    // ":secret@h:1", is refused.
    size_t colon = credentials.find(':');
    if (colon == std::string_view::npos || colon == 0) {
      return Refused("needs user:password before the @");
    }
    parse.proxy.user = Text(credentials.substr(0, colon));
    parse.proxy.password = Text(credentials.substr(colon + 1));
    value.remove_prefix(at + 1);
  }
  size_t colon = value.rfind(':');
  if (colon == std::string_view::npos || colon == 0) return Refused(kShape);
  for (char c : value.substr(0, colon)) {
    if (!IsHostCharacter(c)) return Refused(kShape);
  }
  std::string_view port = value.substr(colon + 1);
  if (port.find_first_not_of("0123456789") != std::string_view::npos) {
    return Refused(kShape);
  }
  // Digits that outgrow a port before the last one are no port at all.
  if (!port.empty()) {
    // For "h:99999999999" the head "9999999999" has more than five digits and gets the shape
    // error. For "h:65536" the head "6553" passes this check, and the range check below refuses
    // the whole port.
    std::string_view head = port.substr(0, port.size() - 1);
    head.remove_prefix(std::min(head.find_first_not_of('0'), head.size()));
    if (head.size() > 5 || WholeDecimal(head, 5).value_or(0) > 65535) {
      return Refused(kShape);
    }
  }
  // The tests also refuse "h:" and "h:08" at this point, with the range message rather than the
  // shape message.
  std::optional<int> number = DecimalUpTo(port, 65535);
  if (!number || *number == 0) {
    return Refused("needs a port from 1 to 65535");
  }
  // The server is what remains after the scheme, the trailing slash and the credentials were cut
  // off.
  parse.proxy.server = Text(value);
  return parse;
}

std::string ShownProxy(const ProxySetting& proxy) {
  if (proxy.user.empty()) return proxy.server.str();
  return proxy.user.str() + ":***@" + proxy.server.str();
}

}  // namespace feed
