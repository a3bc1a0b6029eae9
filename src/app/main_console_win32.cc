// The Windows program's console twin, for cmd, PowerShell and scripts: the
// same program, but a console program, so that a console waits for it,
// shows its output and gets its exit status.

#include <windows.h>

#include "collector/program_main.h"
#include "text/console.h"
#include "text/fatal_error.h"

int main() {
  feed::InstallOutOfMemoryHandler();
  int code = feed::ProgramMain("feed-collector-console",
                               feed::CommandLineArguments(0, nullptr));
  // At once, as the window program ends.
  ::ExitProcess(static_cast<UINT>(code));
}
