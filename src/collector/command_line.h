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

#include "collector/main_window_form.h"
#include "text/text_primitives.h"

namespace feed {

// The form's settings for a run without a window. The two numbers stay the
// texts that were given: the run reads them as it reads the window's boxes
// (TextToInt: leading blanks skipped, full-width digits folded, "3.9" is 3),
// so both ways of running agree on every value they both take; a text
// without a digit is refused here (see ParseCommandLine).
struct HeadlessSettings {
  // The form's own defaults, as the window starts with them.
  Text fetchCount = Text(form::kCountInitial);  // 编辑框_采集次数
  Text pauseMs = Text(form::kPauseInitial);     // 编辑框_采集延时, in ms
  bool suppressDuplicates = true;               // 选择框_是否去重复
};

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
  // kWindow and kHeadless: the feed service's address as --api-host gave
  // it, "a.b.c.d" or "a.b.c.d:port" (port 80 is left out); empty for the
  // address the program was built with.
  Text apiHost;
  // kUsageError only: one line saying what is wrong, without a line break.
  std::string error;
};

// Reads the options:
//   --headless             run without a window
//   --count N, --count=N   fetches of the run (only with --headless)
//   --delay MS, --delay=MS pause after each fetch (only with --headless)
//   --no-suppress          keep duplicates, store nothing (only with
//                          --headless)
//   --api-host ADDRESS[:PORT], --api-host=...
//                          where the feed requests go, window or not
//   --help, -h, --version
// A later value replaces an earlier one. A value that is missing (the
// option is last, or the next argument starts with "--") or empty, an
// address that ParseApiHost refuses, a --count or --delay without a digit
// (ASCII or full-width; the window reads such a box as 0, a command line
// means something else by it), an unknown option, any other argument, and a
// headless setting without --headless are usage errors; so is --version
// beside anything else.
CommandLine ParseCommandLine(const std::vector<Text>& arguments);

// An IPv4 address in four decimal parts from 0 to 255 (no leading zeros:
// "010" might be read as octal elsewhere), optionally ":" and a port from
// 1 to 65535. Returns it as the request's URL names it, ":80" left out;
// nullopt for anything else (a host name, a missing part, port 0) and for
// 0.0.0.0 and 255.255.255.255, which name no one host.
std::optional<Text> ParseApiHost(std::string_view value);

// The usage, several lines each ended by "\n"; |program| is the name the
// program was started by, as the user types it. The synopsis is its first
// two lines, for a usage error.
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
