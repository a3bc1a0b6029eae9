// The program as both entry points start it: the command line decides
// between the window, a run without one, the usage and the version.

#ifndef FEED_COLLECTOR_COLLECTOR_PROGRAM_MAIN_H_
#define FEED_COLLECTOR_COLLECTOR_PROGRAM_MAIN_H_

#include <string_view>
#include <vector>

#include "text/text_primitives.h"

namespace feed {

// |program| is the name the usage shows; |arguments| the command line
// without it (CommandLineArguments). |beforeWindow|, when given, runs only
// when the window is to open (a GUI program installs its message-box
// reporter of fatal errors there). |showUsageError|, when given, shows a
// usage error of a command line meant for the window (one without
// --headless) as well as standard error does, with the same text: a window
// program started from a desktop has no standard error anyone sees.
// Returns the exit status; the caller ends the process right after,
// without waiting for anything.
int ProgramMain(std::string_view program, const std::vector<Text>& arguments,
                void (*beforeWindow)() = nullptr,
                void (*showUsageError)(const Text& message) = nullptr);

}  // namespace feed

#endif  // FEED_COLLECTOR_COLLECTOR_PROGRAM_MAIN_H_
