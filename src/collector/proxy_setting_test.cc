/*
 * Table tests of ParseProxySetting and ShownProxy. Accepted values are checked for the server,
 * credentials and shown form each one yields, and refused values for the exact message each one
 * gets.
 */
#include "collector/proxy_setting.h"

#include <gtest/gtest.h>

namespace feed {
namespace {

// Each value runs through both functions; the server never keeps a scheme, slash or credentials,
// and "user:@h:1" still shows the mask even with an empty password.
TEST(ProxySettingTest, ReadsHostPortAndCredentials) {
  struct Case {
    const char* value;
    const char* server;
    const char* user;
    const char* password;
    const char* shown;
  } cases[] = {
      {"127.0.0.1:7890", "127.0.0.1:7890", "", "", "127.0.0.1:7890"},
      {"proxy.example:8080", "proxy.example:8080", "", "", "proxy.example:8080"},
      {"http://127.0.0.1:7890/", "127.0.0.1:7890", "", "", "127.0.0.1:7890"},
      {"HTTP://localhost:1", "localhost:1", "", "", "localhost:1"},
      {"u:p@10.0.0.3:3128", "10.0.0.3:3128", "u", "p", "u:***@10.0.0.3:3128"},
      // The password runs to the last "@" and may hold ":" and "@".
      {"u:p:a@b@h:65535", "h:65535", "u", "p:a@b", "u:***@h:65535"},
      {"u:p://x@h:1", "h:1", "u", "p://x", "u:***@h:1"},
      {"user:@h:1", "h:1", "user", "", "user:***@h:1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    ProxyParse parse = ParseProxySetting(c.value);
    ASSERT_EQ(parse.error, "");
    EXPECT_EQ(parse.proxy.server, Text(c.server));
    EXPECT_EQ(parse.proxy.user, Text(c.user));
    EXPECT_EQ(parse.proxy.password, Text(c.password));
    EXPECT_EQ(ShownProxy(parse.proxy), c.shown);
  }
}

// The messages come in three kinds. The shape message covers bad structure, bad host characters or
// a port too long to read. The range message covers a port of 0, a port above 65535, an empty port
// or one with a leading zero. The scheme message names the refused scheme.
TEST(ProxySettingTest, RefusesWithoutRepeatingTheValue) {
  struct Case {
    const char* value;
    const char* error;
  } errors[] = {
      {"127.0.0.1", "needs host:port or user:password@host:port (as "
                    "127.0.0.1:7890)"},
      {":7890", "needs host:port or user:password@host:port (as "
                "127.0.0.1:7890)"},
      {"h:0", "needs a port from 1 to 65535"},
      {"h:65536", "needs a port from 1 to 65535"},
      {"h:", "needs a port from 1 to 65535"},
      {"h:08", "needs a port from 1 to 65535"},
      {"h:99999999999", "needs host:port or user:password@host:port (as "
                        "127.0.0.1:7890)"},
      {"h:8a", "needs host:port or user:password@host:port (as "
               "127.0.0.1:7890)"},
      {"h h:1", "needs host:port or user:password@host:port (as "
                "127.0.0.1:7890)"},
      {"secretonly@h:1", "needs user:password before the @"},
      {":secret@h:1", "needs user:password before the @"},
      {"socks5://h:1", "only an HTTP proxy can be used (http://, not "
                       "socks5://)"},
      {"https://h:1", "only an HTTP proxy can be used (http://, not "
                      "https://)"},
  };
  // Only the error is compared; a refused value's proxy fields are not checked.
  for (const auto& e : errors) {
    SCOPED_TRACE(e.value);
    EXPECT_EQ(ParseProxySetting(e.value).error, e.error);
  }
}

}  // namespace
}  // namespace feed
