// The Windows program's console twin, for cmd, PowerShell and scripts: the
// same program, but a console program, so that a console waits for it,
// shows its output and gets its exit status.

#include <windows.h>

#include "collector/program_main.h"
#include "text/console.h"
#include "text/fatal_error.h"
#include "web/system_entry_win32.h"

int main() {
  // As the window program: system libraries from the system folder only.
  feed::LoadLibrariesFromSystemFolderOnly();
  feed::InstallOutOfMemoryHandler();
  int code = feed::ProgramMain("feed-collector-console",
                               feed::CommandLineArguments(0, nullptr));
  // At once, as the window program ends.
  ::ExitProcess(static_cast<UINT>(code));
}
