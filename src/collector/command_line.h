// The program's command line. Without options the window opens; with
// --headless one collection run goes without a window, its settings taken
// from the options as the window's boxes would hold them.
//
// Platform-free: the entry points hand in the arguments as the program's
// text (code page 936), without the program's own name.

#ifndef FEED_COLLECTOR_COLLECTOR_COMMAND_LINE_H_
#define FEED_COLLECTOR_COLLECTOR_COMMAND_LINE_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "collector/headless_settings.h"
#include "collector/setting_values.h"
#include "text/text_primitives.h"

namespace feed {

enum class ProgramMode {
  kWindow,      // no option
  kHeadless,    // --headless
  kHelp,        // --help or -h, anywhere: the usage, exit status 0
  kVersion,     // --version: the version line, exit status 0
  kUsageError,  // anything else: a message and the usage, exit status 2
};

struct CommandLine {
  ProgramMode mode = ProgramMode::kWindow;
  HeadlessSettings headless;  // kHeadless only
  // kWindow and kHeadless: the settings that last (setting_values.h) as the
  // options gave them; they go over the settings file's.
  SettingValues settings;
  // kUsageError only: one line saying what is wrong, without a line break.
  std::string error;
};

// Reads the options:
//   --headless             run without a window
//   --count N, --count=N   fetches of the run (only with --headless)
//   --delay MS, --delay=MS pause after each fetch (only with --headless)
//   --no-suppress          keep duplicates, store nothing (only with
//                          --headless)
//   --api-host ADDRESS[:PORT], --proxy [USER:PASSWORD@]HOST:PORT,
//   --request FILE, --export none|jsonl|csv|jsonl,csv
//                          the settings that last, window or not, each
//                          also as --name=VALUE (SetSettingValue reads them)
//   --help, -h, --version
// Each option is one row of a table with its own action. A later value
// replaces an earlier one. A value that is missing (the option is last, or
// the next argument starts with "--") or empty, a value SetSettingValue
// refuses, an unknown option, any other argument, and a headless setting
// without --headless are usage errors; so is --version beside anything
// else. No error repeats a proxy value (it may hold a password).
CommandLine ParseCommandLine(const std::vector<Text>& arguments);

// An IPv4 address in four decimal parts from 0 to 255 (no leading zeros:
// "010" might be read as octal elsewhere), optionally ":" and a port from
// 1 to 65535. Returns it as the request's URL names it, ":80" left out;
// nullopt for anything else (a host name, a missing part, port 0) and for
// 0.0.0.0 and 255.255.255.255, which name no one host.
std::optional<Text> ParseApiHost(std::string_view value);

// True for the two addresses that name no one host: 0.0.0.0 and
// 255.255.255.255.
bool NamesNoHost(std::string_view address);

// The usage, several lines each ended by "\n"; |program| is the name the
// program was started by, as the user types it. The synopsis is its first
// four lines, for a usage error.
std::string UsageText(std::string_view program);
std::string UsageSynopsis(std::string_view program);

// Exit statuses of a run without a window.
inline constexpr int kExitCollected = 0;    // finished, everything stored
inline constexpr int kExitNotStored = 1;    // a record or the list was not
inline constexpr int kExitUsage = 2;        // bad options, nothing done
inline constexpr int kExitInterrupted = 3;  // stopped by a signal
inline constexpr int kExitNothingFed = 4;   // no fetch brought an item

}  // namespace feed

#endif  // FEED_COLLECTOR_COLLECTOR_COMMAND_LINE_H_
