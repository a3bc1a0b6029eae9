// The proxy a start goes through, as the proxy setting names it:
// "[user:password@]host:port".
//
// Pure; any thread.

#ifndef FEED_COLLECTOR_COLLECTOR_PROXY_SETTING_H_
#define FEED_COLLECTOR_COLLECTOR_PROXY_SETTING_H_

#include <string>
#include <string_view>

#include "text/text_primitives.h"

namespace feed {

// An HTTP proxy and its Basic credentials, as the web request takes them
// (its proxy, proxyUser and proxyPassword). An empty |server| is a direct
// connection.
struct ProxySetting {
  Text server;    // "host:port"
  Text user;      // empty with |password| when the proxy asks for none
  Text password;  // a secret: never shown

  friend bool operator==(const ProxySetting&, const ProxySetting&) = default;
};

// What ParseProxySetting made of a value: the proxy, or why it was refused.
struct ProxyParse {
  ProxySetting proxy;
  // Empty when the value was taken; otherwise one line without a line
  // break that never repeats the value (it may hold a password).
  std::string error;
};

// Reads "[user:password@]host:port": a host name or an IPv4 address, a port
// from 1 to 65535, and optionally credentials, the password running from
// the first ":" to the last "@" (so it may hold either). An "http://" in
// front and a "/" behind, as proxy settings elsewhere are written, are
// allowed; any other scheme (socks5://) is refused, since only an HTTP proxy
// is spoken.
ProxyParse ParseProxySetting(std::string_view value);

// The proxy as it may be shown: "host:port", with "user:***@" in front when
// there are credentials.
std::string ShownProxy(const ProxySetting& proxy);

}  // namespace feed

#endif  // FEED_COLLECTOR_COLLECTOR_PROXY_SETTING_H_
