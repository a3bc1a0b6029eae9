#include "collector/usage_error_notice.h"

#include <windows.h>

#include <string>

#include "text/win32_strings.h"

namespace feed {

void ShowUsageErrorNotice(const Text& message) {
  // The edit-free box shows "\n" as a line break; "\r\n" is not needed.
  std::wstring text = WideFromGbk(message);
  std::wstring title = WideFromGbk(Text(kUsageErrorTitle));
  ::MessageBoxW(nullptr, text.c_str(), title.c_str(),
                MB_OK | MB_ICONERROR | MB_TASKMODAL | MB_SETFOREGROUND);
}

}  // namespace feed
