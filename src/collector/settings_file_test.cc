/*
 * Checks ReadSettingsFile against two tables: files it must accept, compared setting by setting
 * through Look, and files it must refuse, compared by their whole error text. The refusals also
 * show that keys are matched case-sensitively, that a trailing "# ..." stays part of the value,
 * and that only the first bad line is reported.
 */
#include "collector/settings_file.h"

#include <gtest/gtest.h>

#include <string>

namespace feed {
namespace {

// What a read gave, one setting a field, "-" for one left unset.
struct Seen {
  std::string apiHost = "-";
  std::string proxy = "-";
  std::string request = "-";
  std::string exports = "-";
};

Seen Look(const SettingValues& values) {
  Seen seen;
  if (values.apiHost) seen.apiHost = values.apiHost->str();
  if (values.proxy) {
    seen.proxy = values.proxy->server.str();
    if (!values.proxy->user.empty()) {
      seen.proxy = values.proxy->user.str() + ":" +
                   values.proxy->password.str() + "@" + seen.proxy;
    }
  }
  if (values.request) seen.request = values.request->str();
  // Exports are shown through RecordExportsName, so "csv, jsonl" read from a file is expected as
  // "jsonl,csv".
  if (values.exports) seen.exports = RecordExportsName(*values.exports);
  return seen;
}

// The three encoding cases expect the same request bytes, because valid UTF-8 is converted to code
// page 936 and other bytes pass through unchanged.
TEST(SettingsFileTest, ReadsKeysCommentsAndEncodings) {
  struct Case {
    const char* label;
    std::string bytes;
    Seen expected;
  } cases[] = {
      {"empty", "", {}},
      {"comments and blanks only", "# a\n; b\n   \n\t# c\r\n", {}},
      {"every key, LF",
       "api-host = 10.0.0.2:8080\nproxy=u:p@127.0.0.3:3128\n"
       "request =my request.txt\n",
       {"10.0.0.2:8080", "u:p@127.0.0.3:3128", "my request.txt"}},
      {"CRLF, tabs and no final line break",
       "\tapi-host\t=\t10.0.0.2 \r\nrequest = r.txt",
       {"10.0.0.2", "-", "r.txt"}},
      {"the later line wins", "api-host = 1.1.1.1\napi-host = 2.2.2.2\n",
       {"2.2.2.2", "-", "-"}},
      {"quotes around a value", "request = \"C:\\my files\\r.txt\"\n",
       {"-", "-", "C:\\my files\\r.txt"}},
      {"a value may hold = and #", "proxy = u:a=b#c@h:1\n",
       {"-", "u:a=b#c@h:1", "-"}},
      // 请求.txt in UTF-8, with and without a byte-order mark, and in code
      // page 936: the program's text is code page 936 every time.
      {"UTF-8", "request = \xE8\xAF\xB7\xE6\xB1\x82.txt\n",
       {"-", "-", "\xC7\xEB\xC7\xF3.txt"}},
      {"UTF-8 with BOM", "\xEF\xBB\xBFrequest = \xE8\xAF\xB7\xE6\xB1\x82.txt",
       {"-", "-", "\xC7\xEB\xC7\xF3.txt"}},
      {"BOM before a key", "\xEF\xBB\xBF" "api-host = 1.2.3.4",
       {"1.2.3.4", "-", "-"}},
      {"code page 936", "# \xC9\xE8\xD6\xC3\nrequest = \xC7\xEB\xC7\xF3.txt\n",
       {"-", "-", "\xC7\xEB\xC7\xF3.txt"}},
      {"exports", "export = csv, jsonl\n", {"-", "-", "-", "jsonl,csv"}},
      {"no export", "export = none\n", {"-", "-", "-", "none"}},
  };
  // ASSERT_EQ ends the whole test at the first case that reports an error; SCOPED_TRACE names that
  // case in the failure.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    SettingsFileRead read = ReadSettingsFile("feed-collector.ini", c.bytes);
    ASSERT_EQ(read.error, "");
    Seen seen = Look(read.values);
    EXPECT_EQ(seen.apiHost, c.expected.apiHost);
    EXPECT_EQ(seen.proxy, c.expected.proxy);
    EXPECT_EQ(seen.request, c.expected.request);
    EXPECT_EQ(seen.exports, c.expected.exports);
  }
}

// Only api-host's refusal repeats the value; the proxy and the non-"key = value" cases expect
// messages that do not echo the line.
TEST(SettingsFileTest, RefusesWithTheLineAndTheReason) {
  struct Case {
    std::string bytes;
    const char* error;
  } errors[] = {
      {"# settings\n\nApi-Host = 1.2.3.4\n",
       "s.ini line 3: unknown key \"Api-Host\" (the keys are api-host, proxy, "
       "request and export)"},
      {"cookie = sessionid=abc\n",
       "s.ini line 1: unknown key \"cookie\" (the keys are api-host, proxy, "
       "request and export)"},
      // The line may be a pasted secret: it is not repeated.
      {"api-host = 1.2.3.4\r\nsessionid abc123\r\n",
       "s.ini line 2: not a \"key = value\" line"},
      {" = 1.2.3.4\n", "s.ini line 1: not a \"key = value\" line"},
      {"api-host = example.com\n",
       "s.ini line 1: api-host needs an IPv4 address and an optional port "
       "from 1 to 65535 (a.b.c.d or a.b.c.d:port), not example.com"},
      {"api-host =\n", "s.ini line 1: api-host needs a value"},
      {"export = xlsx\n",
       "s.ini line 1: export needs none, jsonl, csv or jsonl,csv, not xlsx"},
      {"request = \"\"\n", "s.ini line 1: request needs a value"},
      {"proxy = user:secret@host\n",
       "s.ini line 1: proxy needs host:port or user:password@host:port (as "
       "127.0.0.1:7890)"},
      {"proxy = 127.0.0.1:7890 # office\n",
       "s.ini line 1: proxy needs host:port or user:password@host:port (as "
       "127.0.0.1:7890)"},
      // The first refusal is the one told.
      {"x = 1\ny = 2\n",
       "s.ini line 1: unknown key \"x\" (the keys are api-host, proxy, "
       "request and export)"},
  };
  for (const auto& e : errors) {
    SCOPED_TRACE(e.bytes);
    // Only the error is compared; values read from lines before the refused one go unchecked.
    EXPECT_EQ(ReadSettingsFile("s.ini", e.bytes).error, e.error);
  }
}

}  // namespace
}  // namespace feed
