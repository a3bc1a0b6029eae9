/*
 * Checks ParseCommandLine, ParseApiHost and UsageText with tables of cases; a loop runs each row
 * under a SCOPED_TRACE naming it, so a failure shows which row broke. Mode rows also check that
 * unset headless values keep their defaults and that error stays empty outside usage errors. Error
 * rows pin each message's exact text, so a change of wording in command_line.cc must be matched
 * here; they also show that no proxy value and no argument holding '@' is repeated.
 */
#include "collector/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "collector/collection_run.h"

namespace feed {
namespace {

// The arguments are given as the entry points pass them, without the program's own name.
std::vector<Text> Args(std::initializer_list<const char*> items) {
  std::vector<Text> args;
  for (const char* item : items) args.emplace_back(item);
  return args;
}

// "100", "10" and true are the headless defaults; rows that set nothing, including help and
// version, must keep them.
TEST(CommandLineTest, Modes) {
  struct Case {
    std::vector<Text> args;
    ProgramMode mode;
    const char* count;
    const char* pause;
    bool suppress;
  } cases[] = {
      {Args({}), ProgramMode::kWindow, "100", "10", true},
      {Args({"--headless"}), ProgramMode::kHeadless, "100", "10", true},
      {Args({"--headless", "--count", "5", "--delay", "0"}),
       ProgramMode::kHeadless, "5", "0", true},
      {Args({"--count=7", "--delay=250", "--headless", "--no-suppress"}),
       ProgramMode::kHeadless, "7", "250", false},
      // The later value wins.
      {Args({"--headless", "--count", "5", "--count", "6"}),
       ProgramMode::kHeadless, "6", "10", true},
      // Values are the texts given; the run reads them as the window's
      // boxes: a negative count fetches nothing, as in the window.
      {Args({"--headless", "--count", "-3", "--delay", " 3.9"}),
       ProgramMode::kHeadless, "-3", " 3.9", true},
      // Full-width digits, as a Chinese keyboard types them into a box.
      {Args({"--headless", "--count", "\xA3\xB1\xA3\xB2"}),
       ProgramMode::kHeadless, "\xA3\xB1\xA3\xB2", "10", true},
      // Any digit makes a number, read as the window reads its box.
      {Args({"--headless", "--count", "x9", "--delay", "\xA3\xB0"}),
       ProgramMode::kHeadless, "x9", "\xA3\xB0", true},
      {Args({"--help"}), ProgramMode::kHelp, "100", "10", true},
      {Args({"--headless", "--bogus", "-h"}), ProgramMode::kHelp, "100", "10",
       true},
      {Args({"--version"}), ProgramMode::kVersion, "100", "10", true},
  };
  // Each argument is bracketed, so empty or space-holding arguments remain visible in the trace.
  for (const Case& c : cases) {
    std::string trace;
    for (const Text& arg : c.args)
      trace.append("[").append(arg.view()).append("]");
    SCOPED_TRACE(trace);
    CommandLine line = ParseCommandLine(c.args);
    // Printing error shows why a row turned unexpectedly into a usage error.
    EXPECT_EQ(line.mode, c.mode) << line.error;
    EXPECT_EQ(line.headless.fetchCount, Text(c.count));
    EXPECT_EQ(line.headless.pauseMs, Text(c.pause));
    EXPECT_EQ(line.headless.suppressDuplicates, c.suppress);
    EXPECT_TRUE(line.error.empty());
  }
}

// The " " count row expects two spaces after "not": the one the message adds and the value itself.
TEST(CommandLineTest, UsageErrorsSayWhatIsWrong) {
  struct Case {
    std::vector<Text> args;
    const char* error;
  } errors[] = {
      {Args({"--headless", "--count"}), "--count needs a value"},
      {Args({"--headless", "--count", "--delay", "5"}),
       "--count needs a value"},
      {Args({"--headless", "--delay="}), "--delay needs a value"},
      {Args({"--headless", "--cout", "5"}), "unknown option: --cout"},
      {Args({"--headless", "-c"}), "unknown option: -c"},
      {Args({"--headless", "5"}), "unexpected argument: 5"},
      {Args({"--headless", "--counts=5"}), "unknown option: --counts=5"},
      {Args({"--count", "5"}), "--count needs --headless"},
      {Args({"--no-suppress", "--delay", "5"}),
       "--no-suppress needs --headless"},
      {Args({"--version", "--headless"}), "--version takes no other option"},
      {Args({"--headless", ""}), "unexpected argument: "},
      {Args({"--api-host"}), "--api-host needs a value"},
      {Args({"--api-host", "1.2.3"}),
       "--api-host needs an IPv4 address and an optional port from 1 to "
       "65535 (a.b.c.d or a.b.c.d:port), not 1.2.3"},
      {Args({"--api-host", "10.20.30.400"}),
       "--api-host needs an IPv4 address and an optional port from 1 to "
       "65535 (a.b.c.d or a.b.c.d:port), not 10.20.30.400"},
      {Args({"--api-host", "0.0.0.0"}),
       "--api-host needs the address of one host, not 0.0.0.0"},
      {Args({"--headless", "--api-host=255.255.255.255:8080"}),
       "--api-host needs the address of one host, not 255.255.255.255:8080"},
      // The window reads a box without a digit as 0; a command line that
      // says "two" means something else.
      {Args({"--headless", "--count", "two"}), "--count needs a number, not two"},
      {Args({"--headless", "--delay=-"}), "--delay needs a number, not -"},
      {Args({"--headless", "--count", " "}), "--count needs a number, not  "},
      // A double-byte character whose second byte is no digit.
      {Args({"--headless", "--count", "\xA3\xC1"}),
       "--count needs a number, not \xA3\xC1"},
      {Args({"--export", "xlsx"}),
       "--export needs none, jsonl, csv or jsonl,csv, not xlsx"},
      {Args({"--export"}), "--export needs a value"},
      {Args({"--request"}), "--request needs a value"},
      {Args({"--request="}), "--request needs a value"},
      // No error shows a proxy's password.
      {Args({"--proxy", "user:secret@host"}),
       "--proxy needs host:port or user:password@host:port (as "
       "127.0.0.1:7890)"},
      {Args({"--proxy=", "user:secret@h:1"}), "--proxy needs a value"},
      {Args({"--headless", "user:secret@h:1"}),
       "unexpected argument (not shown: it may hold a password)"},
      {Args({"--proxy:user:secret@h:1"}),
       "unknown option (not shown: it may hold a password)"},
      {Args({"--headless=1"}), "unknown option: --headless=1"},
  };
  // The mode and the full message are both checked, so a partial match fails.
  for (const auto& e : errors) {
    SCOPED_TRACE(e.error);
    CommandLine line = ParseCommandLine(e.args);
    EXPECT_EQ(line.mode, ProgramMode::kUsageError);
    EXPECT_EQ(line.error, e.error);
  }
}

// value_or(Text()) maps an unset host to "", which the first row expects; the last row shows the
// later --api-host wins across --headless.
TEST(CommandLineTest, ApiHostGoesWithTheWindowAndWithoutIt) {
  struct Case {
    std::vector<Text> args;
    ProgramMode mode;
    const char* apiHost;
  } cases[] = {
      {Args({}), ProgramMode::kWindow, ""},
      {Args({"--api-host", "127.0.0.1:8080"}), ProgramMode::kWindow,
       "127.0.0.1:8080"},
      {Args({"--headless", "--api-host=10.0.0.2"}), ProgramMode::kHeadless,
       "10.0.0.2"},
      {Args({"--api-host", "1.1.1.1", "--headless", "--api-host", "2.2.2.2"}),
       ProgramMode::kHeadless, "2.2.2.2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.apiHost);
    CommandLine line = ParseCommandLine(c.args);
    EXPECT_EQ(line.mode, c.mode) << line.error;
    EXPECT_EQ(line.settings.apiHost.value_or(Text()), Text(c.apiHost));
  }
}

// "-" stands for an unset proxy or request; the proxy is rebuilt from its parts so that user and
// password are checked as split.
TEST(CommandLineTest, SettingsThatLastGoWithTheWindowAndWithoutIt) {
  struct Case {
    std::vector<Text> args;
    ProgramMode mode;
    const char* proxy;
    const char* request;
  } cases[] = {
      {Args({}), ProgramMode::kWindow, "-", "-"},
      {Args({"--proxy", "127.0.0.1:7890"}), ProgramMode::kWindow,
       "127.0.0.1:7890", "-"},
      {Args({"--headless", "--proxy=u:p@h:1", "--request", "r.txt"}),
       ProgramMode::kHeadless, "u:p@h:1", "r.txt"},
      {Args({"--request=a.txt", "--request", "b.txt"}), ProgramMode::kWindow,
       "-", "b.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request);
    CommandLine line = ParseCommandLine(c.args);
    EXPECT_EQ(line.mode, c.mode) << line.error;
    std::string proxy = "-";
    if (line.settings.proxy) {
      const ProxySetting& p = *line.settings.proxy;
      proxy = p.user.empty() ? p.server.str()
                             : p.user.str() + ":" + p.password.str() + "@" +
                                   p.server.str();
    }
    EXPECT_EQ(proxy, c.proxy);
    EXPECT_EQ(line.settings.request ? line.settings.request->str() : "-",
              c.request);
    // Setting proxy or request must not set apiHost as a side effect.
    EXPECT_FALSE(line.settings.apiHost.has_value());
  }
}

// The accepted rows include the lowest and highest port and the edge addresses next to the two
// refused ones; ":80" must vanish from the result.
TEST(CommandLineTest, ApiHostIsAnIpv4AddressAndAPort) {
  struct Case {
    const char* given;
    const char* host;
  } cases[] = {
      {"192.0.2.1", "192.0.2.1"},
      {"0.0.0.1", "0.0.0.1"},
      {"255.255.255.254:65535", "255.255.255.254:65535"},
      {"127.0.0.1:1", "127.0.0.1:1"},
      // The default port is left out, so the request is the same as
      // without it.
      {"10.1.2.3:80", "10.1.2.3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    std::optional<Text> host = ParseApiHost(c.given);
    ASSERT_TRUE(host.has_value());
    EXPECT_EQ(*host, Text(c.host));
  }
  // The refused rows cover wrong part counts, parts over 255 or negative, leading zeros, empty
  // parts, bad or extra ports, names, surrounding spaces, IPv6, a prefix length, an overflowing
  // part, and both no-host addresses with and without a port.
  const char* errors[] = {
      "1.2.3",       "1.2.3.4.5",    "1.2.3.256",
      "1.2.3.-1",    "01.2.3.4",     "1..3.4",
      "1.2.3.4:",    "1.2.3.4:0",    "1.2.3.4:65536",
      "1.2.3.4:080", "1.2.3.4:8a",   "1.2.3.4:1:2",
      "localhost",   "feed.example", " 1.2.3.4",
      "1.2.3.4 ",    "[::1]:80",     "1.2.3.4/24",
      ".1.2.3",      "1.2.3.4.",     "99999999999.1.1.1",
      "0.0.0.0",     "0.0.0.0:8080", "255.255.255.255",
      "255.255.255.255:65535",
  };
  for (const char* error : errors) {
    EXPECT_FALSE(ParseApiHost(error).has_value()) << error;
  }
}

TEST(CommandLineTest, UsageNamesTheProgramAndEveryOption) {
  std::string usage = UsageText("feed-collector-console");
  // rfind with position 0 checks that the text starts with the prefix.
  EXPECT_EQ(usage.rfind("Usage: feed-collector-console [--headless", 0), 0u);
  for (const char* option :
       {"--count N", "--delay MS", "--no-suppress", "--help", "--version",
        "--api-host ADDRESS[:PORT]", "-DFEED_API_HOST=", "--request FILE",
        "--proxy [USER:PASSWORD@]HOST:PORT", "--export none|jsonl|csv|jsonl,csv",
        "feed-collector.ini"}) {
    EXPECT_NE(usage.find(option), std::string::npos) << option;
  }
  // The printed built-in host must match DefaultApiHost().
  EXPECT_NE(usage.find("built in: " + DefaultApiHost().str()),
            std::string::npos);
  EXPECT_EQ(usage.back(), '\n');
}

}  // namespace
}  // namespace feed
