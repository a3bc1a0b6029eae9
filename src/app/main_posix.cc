// Entry point on Linux and other POSIX desktops.

#include <cstdio>
#include <cstdlib>

#include "collector/program_main.h"
#include "collector/usage_error_notice.h"
#include "text/console.h"
#include "text/fatal_error.h"

int main(int argc, char** argv) {
  feed::InstallOutOfMemoryHandler();
  int code = feed::ProgramMain("feed-collector",
                               feed::CommandLineArguments(argc, argv), nullptr,
                               &feed::ShowUsageErrorNotice);
  // At once: a run still going after the close deadline ends with the
  // process, and no global is torn down under it (exit() would run the
  // destructors of statics that the run's thread may still be using).
  std::fflush(nullptr);
  std::_Exit(code);
}
