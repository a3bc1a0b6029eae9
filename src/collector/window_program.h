// The whole program with its window, as it starts unless the command line
// asks for a run without one, the usage or the version: this platform's
// window (CreateMainWindow, main_window.h) and the app (collector_app.h)
// over the program's real files and feed. Built where CreateMainWindow
// exists.

#ifndef FEED_COLLECTOR_COLLECTOR_WINDOW_PROGRAM_H_
#define FEED_COLLECTOR_COLLECTOR_WINDOW_PROGRAM_H_

#include "collector/program_settings.h"

namespace feed {

// The folder of the program's files (DataDirectory) becomes the current
// directory, the window is created and the app runs with the product's
// feed access as |settings| say (ProductFeedAccess). Returns the exit
// code: 1, said on standard error, when the window cannot be created. The
// caller ends the process right after, without waiting for anything.
int RunWindowProgram(const ProgramSettings& settings);

}  // namespace feed

#endif  // FEED_COLLECTOR_COLLECTOR_WINDOW_PROGRAM_H_
