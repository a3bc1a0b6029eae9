// Reading and changing what the main window's Win32 controls show: the
// edit boxes' texts, the labels and the list's cells, and the edit boxes'
// own manners. Plain window calls, nothing counted or kept: the window
// (main_window_win32.cc) decides when they are made, on its own thread.
// Windows builds only.

#ifndef FEED_COLLECTOR_COLLECTOR_CONTROL_TEXTS_WIN32_H_
#define FEED_COLLECTOR_COLLECTOR_CONTROL_TEXTS_WIN32_H_

#include <windows.h>
// After <windows.h>: it needs what that declares.
#include <commctrl.h>

#include <string>

#include "collector/main_window_form_win32.h"
#include "text/text_primitives.h"

namespace feed::win32 {

// A control's whole text, in code page 936.
Text ControlText(HWND control);
// Puts the caret behind the last character of the edit box |edit|,
// scrolls it into view and inserts |text| there.
void AppendToEditBox(HWND edit, const std::wstring& text);
// Puts the caret behind the last character, with nothing selected: typing
// adds to the end.
void PutCaretAtEnd(HWND edit);
// What the seen-id box answers WM_GETDLGCODE for |key| (the message's
// lParam), given the edit control's own answer |result|: Tab never selects
// its whole text (the next key would replace the list) and moves the focus
// on instead of going into the box.
LRESULT SeenIdBoxDialogCode(LRESULT result, LPARAM key);

// Sets a transparent label's caption on |window| and has the window
// repaint what lies beneath, or the old text stays.
void SetLabelText(HWND window, HWND label, const Text& caption);
// |line|, a status line (status_line.h), cut to the width of |label| as
// measured on the label's own device context with its font.
Text FitStatusLabel(HWND label, const Text& line);
// Answers the list's request for a cell's text (LVN_GETDISPINFOW) with
// |cell|, cut to the room it gives.
void AnswerCellRequest(NMLVDISPINFOW* request, const std::wstring& cell);
// The brush and colours a static control or the check box of |c| draws
// with (WM_CTLCOLORSTATIC): labels and the link box let the window show
// through around their text.
LRESULT ColourControl(const MainWindowControls& c, HDC dc, HWND control);

}  // namespace feed::win32

#endif  // FEED_COLLECTOR_COLLECTOR_CONTROL_TEXTS_WIN32_H_
