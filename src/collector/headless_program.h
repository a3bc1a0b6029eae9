// The whole program without a window, as --headless starts it: one
// HeadlessCollection (headless_collection.h) over the program's real files,
// feed and console.

#ifndef FEED_COLLECTOR_COLLECTOR_HEADLESS_PROGRAM_H_
#define FEED_COLLECTOR_COLLECTOR_HEADLESS_PROGRAM_H_

#include "collector/program_settings.h"

namespace feed {

// Interrupts handled, the data folder (DataDirectory) made current, the
// product's feed access as |settings| say (ProductFeedAccess), one line on
// standard error telling the request and the proxy
// (DescribeProgramSettings), progress on standard error and the summary on
// standard output; the form's settings are |settings|.headless. Returns
// the exit status (HeadlessExitStatus); when interrupts cannot be handled
// it says so on standard error and runs all the same. The caller ends the
// process right after.
int RunHeadlessProgram(const ProgramSettings& settings);

}  // namespace feed

#endif  // FEED_COLLECTOR_COLLECTOR_HEADLESS_PROGRAM_H_
