/*
 * Checks LoadProgramSettings against real files in a scratch directory. It covers the layering of
 * command line over settings file over built-in values, request files found relative to the data
 * folder or by full path, and the exact text of each refusal. The fixture writes into one
 * directory per test and loads through the disk store, so a file written earlier in a test is
 * still there for the later loads in the same test.
 */
#include "collector/program_settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "collector/collection_run.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/whole_files.h"

namespace feed {
namespace {

std::vector<Text> Args(std::initializer_list<const char*> items) {
  std::vector<Text> args;
  for (const char* item : items) args.emplace_back(item);
  return args;
}

class ProgramSettingsTest : public testing::Test {
 protected:
  // ASSERT_TRUE inside a void helper ends only this helper on failure, not the test that called
  // it.
  void Write(const char* name, std::string_view bytes) {
    ASSERT_TRUE(WriteWholeFile(ConcatText(dir_.path(), "\\", name),
                               Text(bytes)));
  }
  SettingsLoad Load(std::initializer_list<const char*> args) {
    return LoadProgramSettings(ParseCommandLine(Args(args)), dir_.path(),
                               DiskFiles());
  }
  ScratchDirectory dir_;
};

TEST_F(ProgramSettingsTest, TheCommandLineGoesOverTheFileOverTheBuiltIn) {
  SettingsLoad load = Load({"--headless", "--count", "3"});
  ASSERT_EQ(load.error, "");
  // With no settings file and no options the fields keep their empty values, which stand for the
  // built-in address and a direct connection.
  EXPECT_EQ(load.settings.apiHost, Text());
  EXPECT_EQ(load.settings.proxy, ProxySetting());
  EXPECT_FALSE(load.settings.request.has_value());
  EXPECT_EQ(load.settings.headless.fetchCount, Text("3"));
  EXPECT_EQ(DescribeProgramSettings(load.settings),
            "request: built in (POST http://" + DefaultApiHost().str() + ")");

  Write("feed-collector.ini", "api-host = 10.0.0.1\nproxy = u:pw@p:3128\n");
  load = Load({});
  ASSERT_EQ(load.error, "");
  EXPECT_EQ(load.settings.apiHost, Text("10.0.0.1"));
  EXPECT_EQ(load.settings.proxy.server, Text("p:3128"));
  EXPECT_EQ(DescribeProgramSettings(load.settings),
            "request: built in (POST http://10.0.0.1), proxy: u:***@p:3128");

  // The settings file from above is still present, and --proxy replaces its whole proxy, so the
  // file's password does not carry over to the new server.
  load = Load({"--api-host", "10.0.0.2:81", "--proxy", "q:1"});
  ASSERT_EQ(load.error, "");
  EXPECT_EQ(load.settings.apiHost, Text("10.0.0.2:81"));
  EXPECT_EQ(load.settings.proxy.server, Text("q:1"));
  EXPECT_EQ(load.settings.proxy.password, Text());

  // Rewriting the file drops its api-host and proxy, so the description goes back to the built-in
  // address.
  Write("feed-collector.ini", "export = jsonl\n");
  load = Load({});
  ASSERT_EQ(load.error, "");
  EXPECT_EQ(load.settings.exports, (RecordExports{true, false}));
  EXPECT_EQ(DescribeProgramSettings(load.settings),
            "request: built in (POST http://" + DefaultApiHost().str() +
                "), export: jsonl");
  load = Load({"--export", "jsonl,csv"});
  EXPECT_EQ(load.settings.exports, (RecordExports{true, true}));
  // The "=" form of the option turns off an export that the file turned on.
  load = Load({"--export=none"});
  EXPECT_FALSE(load.settings.exports.any());
}

TEST_F(ProgramSettingsTest, ARequestFileInTheDataFolder) {
  Write("feed-collector.ini", "request = r.txt\n");
  Write("r.txt",
        "POST /f?x=1 HTTP/1.1\r\nHost: h.example\r\nCookie: s=secret\r\n\r\nb");
  SettingsLoad load = Load({"--headless"});
  ASSERT_EQ(load.error, "");
  ASSERT_TRUE(load.settings.request.has_value());
  EXPECT_EQ(load.settings.request->url, "https://h.example/f?x=1");
  EXPECT_EQ(load.settings.request->cookies, "s=secret");
  EXPECT_EQ(load.settings.requestFile, Text("r.txt"));
  // Here the description shows the method, scheme and host, and neither the cookie nor the query
  // appears.
  EXPECT_EQ(DescribeProgramSettings(load.settings),
            "request: r.txt (POST https://h.example)");

  // A full path is taken as it is.
  Write("other.txt", "GET http://10.0.0.3:8080/p HTTP/1.1\n\n");
  // The settings file still names r.txt, but the command line's request wins, and its full path is
  // read without being joined to the directory.
  std::string full = dir_.path().str() + "\\other.txt";
  load = Load({"--request", full.c_str()});
  ASSERT_EQ(load.error, "");
  EXPECT_EQ(load.settings.request->url, "http://10.0.0.3:8080/p");
}

TEST_F(ProgramSettingsTest, RefusalsNameTheFileAndLine) {
  struct Case {
    const char* label;
    const char* ini;      // null: no settings file
    const char* request;  // null: no r.txt
    std::initializer_list<const char*> args;
    const char* error;
  } cases[] = {
      {"a bad settings line", "# mine\nspeed = 3\n", nullptr, {},
       "feed-collector.ini line 2: unknown key \"speed\" (the keys are "
       "api-host, proxy, request and export)"},
      {"a missing request file", "request = r.txt\n", nullptr, {},
       "r.txt: the request file is missing"},
      {"a bad request file", nullptr, "curl https://h/ \\\n -k\n",
       {"--request", "r.txt"},
       "r.txt line 2: argument 2 (-k): turns off the certificate check; the "
       "program always checks it"},
      {"api-host beside a request, both on the command line", nullptr,
       "GET https://h/ HTTP/1.1\n\n", {"--api-host", "1.2.3.4", "--request", "r.txt"},
       "--api-host and --request cannot go together: the request file says "
       "where the requests go"},
      {"api-host in the file, the request on the command line",
       "api-host = 1.2.3.4\n", "GET https://h/ HTTP/1.1\n\n",
       {"--request", "r.txt"},
       "api-host in feed-collector.ini and --request cannot go together: the "
       "request file says where the requests go"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // A fresh directory for each case keeps one case's files from reaching the next.
    ScratchDirectory dir;
    if (c.ini) {
      ASSERT_TRUE(WriteWholeFile(ConcatText(dir.path(), "\\feed-collector.ini"),
                                 Text(c.ini)));
    }
    if (c.request) {
      ASSERT_TRUE(WriteWholeFile(ConcatText(dir.path(), "\\r.txt"),
                                 Text(c.request)));
    }
    std::vector<Text> args;
    for (const char* arg : c.args) args.emplace_back(arg);
    SettingsLoad load =
        LoadProgramSettings(ParseCommandLine(args), dir.path(), DiskFiles());
    // The whole text is compared, so the wording of each refusal is part of what is tested.
    EXPECT_EQ(load.error, c.error);
  }
}

}  // namespace
}  // namespace feed
