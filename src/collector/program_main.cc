/*
 * Starts the program from its parsed command line. Settings are loaded only for the window and
 * headless modes, and a settings error is turned into a usage error, so it takes the same path as
 * a bad option. The chosen mode then runs the window program or the headless program, or prints
 * the help or the version. A usage error is written to standard error, and it is also handed to
 * the caller's reporter when the command line was meant for the window.
 */
#include "collector/program_main.h"

#include <algorithm>
#include <string>

#include "collector/command_line.h"
#include "collector/headless_program.h"
#include "collector/program_settings.h"
#include "collector/program_version.h"
#include "collector/window_program.h"
#include "text/console.h"
#include "text/environment.h"
#include "text/file_store.h"
#include "text/large_blocks.h"

namespace feed {

int ProgramMain(std::string_view program, const std::vector<Text>& arguments,
                void (*beforeWindow)(),
                void (*showUsageError)(const Text& message)) {
  GiveLargeBlocksBackWhenFreed();
  CommandLine line = ParseCommandLine(arguments);
  SettingsLoad load;
  // Help and version read no files, so a broken settings file cannot stop them.
  if (line.mode == ProgramMode::kWindow || line.mode == ProgramMode::kHeadless) {
    // Before anything is fetched or written: a setting that cannot be used
    // ends the start as a bad option does.
    load = LoadProgramSettings(line, DataDirectory(), DiskFiles());
    // When loading fails, load.settings holds only defaults and is never used: the mode switches
    // away from both runs.
    if (!load.error.empty()) {
      line.mode = ProgramMode::kUsageError;
      line.error = std::move(load.error);
    }
  }
  switch (line.mode) {
    case ProgramMode::kWindow:
      if (beforeWindow) beforeWindow();
      return RunWindowProgram(load.settings);
    case ProgramMode::kHeadless:
      return RunHeadlessProgram(load.settings);
    case ProgramMode::kHelp:
      WriteStandardOutput(Text(UsageText(program)));
      WriteStandardOutput(Text("Files are kept in " + DataDirectory().str() +
                               "\n"));
      return 0;
    case ProgramMode::kVersion:
      WriteStandardOutput(Text(std::string(ProgramVersionLine()) + "\n"));
      return 0;
    case ProgramMode::kUsageError:
      break;
  }
  Text message(std::string(program) + ": " + line.error + "\n" +
               UsageSynopsis(program) + "Run \"" + std::string(program) +
               " --help\" for more.\n");
  WriteStandardError(message);
  // This is decided from the raw arguments by an exact "--headless" item, since after a usage
  // error the parsed mode no longer tells which program was meant.
  bool forWindow = std::find(arguments.begin(), arguments.end(),
                             Text("--headless")) == arguments.end();
  if (showUsageError && forWindow) showUsageError(message);
  return kExitUsage;
}

}  // namespace feed
