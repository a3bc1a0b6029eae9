#include "collector/control_texts_win32.h"

#include <algorithm>

#include "collector/status_line.h"
#include "text/win32_strings.h"

namespace feed::win32 {

Text ControlText(HWND control) {
  int length = ::GetWindowTextLengthW(control);
  std::wstring wide(static_cast<size_t>(length > 0 ? length : 0) + 1, L'\0');
  int got = length > 0 ? ::GetWindowTextW(control, wide.data(), length + 1) : 0;
  wide.resize(static_cast<size_t>(got > 0 ? got : 0));
  return GbkFromWide(wide);
}

void AppendToEditBox(HWND edit, const std::wstring& text) {
  WPARAM end = static_cast<WPARAM>(::GetWindowTextLengthW(edit));
  ::SendMessageW(edit, EM_SETSEL, end, static_cast<LPARAM>(end));
  ::SendMessageW(edit, EM_SCROLLCARET, 0, 0);
  ::SendMessageW(edit, EM_REPLACESEL, FALSE,
                 reinterpret_cast<LPARAM>(text.c_str()));
}

void PutCaretAtEnd(HWND edit) {
  LPARAM end = ::GetWindowTextLengthW(edit);
  ::SendMessageW(edit, EM_SETSEL, static_cast<WPARAM>(end), end);
  ::SendMessageW(edit, EM_SCROLLCARET, 0, 0);
}

LRESULT SeenIdBoxDialogCode(LRESULT result, LPARAM key) {
  // Tab selects the whole text of a box that answers DLGC_HASSETSEL.
  result &= ~static_cast<LRESULT>(DLGC_HASSETSEL);
  // A multi-line box wants every key, Tab too, and then asks its parent to
  // move the focus, which only a dialog does: leave Tab to the window's
  // dialog keys, or the focus could never leave the box.
  auto* message = reinterpret_cast<const MSG*>(key);
  if (message && message->message == WM_KEYDOWN && message->wParam == VK_TAB) {
    result &= ~static_cast<LRESULT>(DLGC_WANTALLKEYS | DLGC_WANTTAB |
                                    DLGC_WANTMESSAGE);
  }
  return result;
}

void SetLabelText(HWND window, HWND label, const Text& caption) {
  ::SetWindowTextW(label, WideFromGbk(caption).c_str());
  // The label draws no background: the window repaints what lies beneath
  // it (and the link box it overlaps).
  RECT area;
  ::GetWindowRect(label, &area);
  ::MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&area), 2);
  ::RedrawWindow(window, &area, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

Text FitStatusLabel(HWND label, const Text& line) {
  RECT client;
  if (!::GetClientRect(label, &client)) return line;
  HDC dc = ::GetDC(label);
  if (!dc) return line;
  // A label without a font of its own (null) draws with the DC's.
  auto font = reinterpret_cast<HFONT>(::SendMessageW(label, WM_GETFONT, 0, 0));
  HGDIOBJ before = font ? ::SelectObject(dc, font) : nullptr;
  Text fitted =
      FitStatusLine(line, client.right - client.left, [dc](const Text& text) {
        std::wstring wide = WideFromGbk(text);
        SIZE size{};
        ::GetTextExtentPoint32W(dc, wide.c_str(), static_cast<int>(wide.size()),
                                &size);
        return static_cast<int>(size.cx);
      });
  if (before) ::SelectObject(dc, before);
  ::ReleaseDC(label, dc);
  return fitted;
}

void AnswerCellRequest(NMLVDISPINFOW* request, const std::wstring& cell) {
  LVITEMW& item = request->item;
  if (!(item.mask & LVIF_TEXT) || item.cchTextMax <= 0) return;
  size_t count =
      std::min(cell.size(), static_cast<size_t>(item.cchTextMax) - 1);
  cell.copy(item.pszText, count);
  item.pszText[count] = L'\0';
}

LRESULT ColourControl(const MainWindowControls& c, HDC dc, HWND control) {
  if (control == c.check_box) {
    ::SetBkColor(dc, ::GetSysColor(COLOR_BTNFACE));
    return reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_BTNFACE));
  }
  ::SetBkMode(dc, TRANSPARENT);
  ::SetTextColor(dc, control == c.link ? RGB(0, 0, 255) : RGB(0, 0, 0));
  return reinterpret_cast<LRESULT>(::GetStockObject(NULL_BRUSH));
}

}  // namespace feed::win32
