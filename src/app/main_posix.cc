// Entry point on Linux and other POSIX desktops.

#include <cstdio>
#include <cstdlib>

#include "collector/collector_app.h"

int main() {
  int code = feed::RunCollectorProgram();
  // At once: a run still going after the close deadline ends with the
  // process, and no global is torn down under it (exit() would run the
  // destructors of statics that the run's thread may still be using).
  std::fflush(nullptr);
  std::_Exit(code);
}
