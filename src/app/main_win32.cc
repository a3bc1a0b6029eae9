// The Windows program: WinMain and nothing else.

#include <windows.h>

#include <string>
#include <string_view>

#include "collector/program_main.h"
#include "collector/usage_error_notice.h"
#include "text/console.h"
#include "text/fatal_error.h"
#include "text/win32_strings.h"
#include "web/system_entry_win32.h"

namespace {

// A program without a console shows what ends it in a message box.
void ShowFatalError(std::string_view message) {
  std::wstring text = feed::WideFromGbk(feed::Text(message));
  ::MessageBoxW(nullptr, text.c_str(), L"feed-collector",
                MB_OK | MB_ICONERROR | MB_TASKMODAL | MB_SETFOREGROUND);
}

void BeforeWindow() { feed::SetFatalReporter(&ShowFatalError); }

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  // Before anything loads a library: a downloads folder may hold a planted
  // DLL named like a system one.
  feed::LoadLibrariesFromSystemFolderOnly();
  feed::InstallOutOfMemoryHandler();
  int code = feed::ProgramMain(
      "feed-collector", feed::CommandLineArguments(0, nullptr), &BeforeWindow,
      &feed::ShowUsageErrorNotice);
  // At once: a run still going after the close deadline ends with the
  // process, and nothing is torn down under it.
  ::ExitProcess(static_cast<UINT>(code));
}
