// Entry point on Linux and other POSIX desktops.

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "collector/collector_app.h"
#include "collector/program_version.h"

int main(int argc, char** argv) {
  if (argc == 2 && std::string_view(argv[1]) == "--version") {
    std::string_view line = feed::ProgramVersionLine();
    std::printf("%.*s\n", static_cast<int>(line.size()), line.data());
    return 0;
  }
  int code = feed::RunCollectorProgram();
  // At once: a run still going after the close deadline ends with the
  // process, and no global is torn down under it (exit() would run the
  // destructors of statics that the run's thread may still be using).
  std::fflush(nullptr);
  std::_Exit(code);
}
