// The Win32 main window's own names, for the entry point and for tests that
// look at the real controls (their ids are the form's,
// main_window_form_win32.h). Windows builds only.

#ifndef FEED_COLLECTOR_COLLECTOR_MAIN_WINDOW_WIN32_H_
#define FEED_COLLECTOR_COLLECTOR_MAIN_WINDOW_WIN32_H_

#include <windows.h>

#include <memory>

#include "collector/main_window.h"
#include "collector/main_window_form_win32.h"

namespace feed::win32 {

inline constexpr wchar_t kMainWindowClass[] = L"FeedCollectorMainWindow";

// CreateMainWindow with the form laid out for |dpi| dots per inch instead
// of the screen's (96 is the form's own size): places, fonts and column
// widths are scaled by |dpi| / 96. Null when the window cannot be created.
std::unique_ptr<MainWindow> CreateMainWindowAtDpi(int dpi);

// The top-level window of a window that CreateMainWindow made here; null
// once its loop has ended.
HWND WindowHandle(MainWindow& window);

}  // namespace feed::win32

#endif  // FEED_COLLECTOR_COLLECTOR_MAIN_WINDOW_WIN32_H_
