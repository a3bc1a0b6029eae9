#include "collector/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace feed {
namespace {

std::vector<Text> Args(std::initializer_list<const char*> items) {
  std::vector<Text> args;
  for (const char* item : items) args.emplace_back(item);
  return args;
}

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
      {Args({"--help"}), ProgramMode::kHelp, "100", "10", true},
      {Args({"--headless", "--bogus", "-h"}), ProgramMode::kHelp, "100", "10",
       true},
      {Args({"--version"}), ProgramMode::kVersion, "100", "10", true},
  };
  for (const Case& c : cases) {
    std::string trace;
    for (const Text& arg : c.args)
      trace.append("[").append(arg.view()).append("]");
    SCOPED_TRACE(trace);
    CommandLine line = ParseCommandLine(c.args);
    EXPECT_EQ(line.mode, c.mode) << line.error;
    EXPECT_EQ(line.headless.fetchCount, Text(c.count));
    EXPECT_EQ(line.headless.pauseMs, Text(c.pause));
    EXPECT_EQ(line.headless.suppressDuplicates, c.suppress);
    EXPECT_TRUE(line.error.empty());
  }
}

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
  };
  for (const auto& e : errors) {
    SCOPED_TRACE(e.error);
    CommandLine line = ParseCommandLine(e.args);
    EXPECT_EQ(line.mode, ProgramMode::kUsageError);
    EXPECT_EQ(line.error, e.error);
  }
}

TEST(CommandLineTest, UsageNamesTheProgramAndEveryOption) {
  std::string usage = UsageText("feed-collector-console");
  EXPECT_EQ(usage.rfind("Usage: feed-collector-console [--headless", 0), 0u);
  for (const char* option :
       {"--count N", "--delay MS", "--no-suppress", "--help", "--version"}) {
    EXPECT_NE(usage.find(option), std::string::npos) << option;
  }
  EXPECT_EQ(usage.back(), '\n');
}

}  // namespace
}  // namespace feed
