#include "collector/main_window_form_win32.h"

#include <windows.h>
#include <commctrl.h>

#include <string>

#include "collector/main_window_form.h"
#include "collector/main_window_win32.h"
#include "text/win32_strings.h"

namespace feed::win32 {
namespace {

HWND AddControl(HWND window, ControlId id, const wchar_t* className,
                const char* text, const form::Place& place, DWORD style,
                DWORD exStyle = 0) {
  HWND control = ::CreateWindowExW(
      exStyle, className, WideFromGbk(text).c_str(),
      WS_CHILD | WS_VISIBLE | style, place.left, place.top, place.width,
      place.height, window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
      ::GetModuleHandleW(nullptr), nullptr);
  if (control) {
    ::SendMessageW(control, WM_SETFONT,
                   reinterpret_cast<WPARAM>(::GetStockObject(DEFAULT_GUI_FONT)),
                   FALSE);
  }
  return control;
}

void AddColumns(HWND list) {
  for (int i = 0; i < form::kColumnCount; ++i) {
    std::wstring header = WideFromGbk(form::kColumns[i].header);
    LVCOLUMNW column{};
    column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
    column.fmt = LVCFMT_LEFT;
    column.cx = form::kColumns[i].width;
    column.pszText = header.data();
    column.iSubItem = i;
    ::SendMessageW(list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(i),
                   reinterpret_cast<LPARAM>(&column));
  }
}

}  // namespace

FormFonts::~FormFonts() {
  if (link) ::DeleteObject(link);
}

HWND CreateFormWindow(const wchar_t* className, void* param) {
  int left = (::GetSystemMetrics(SM_CXSCREEN) - form::kWindowWidth) / 2;
  int top = (::GetSystemMetrics(SM_CYSCREEN) - form::kWindowHeight) / 2;
  // Fixed frame: no sizing border, no maximise box. Not clipping its
  // children lets the transparent labels show the window through them.
  return ::CreateWindowExW(
      WS_EX_APPWINDOW, className, WideFromGbk(form::kWindowCaption).c_str(),
      WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, left, top,
      form::kWindowWidth, form::kWindowHeight, nullptr, nullptr,
      ::GetModuleHandleW(nullptr), param);
}

bool CreateFormControls(HWND window, FormFonts& fonts, FormControls& c) {
  LOGFONTW linkFont{};
  linkFont.lfHeight = -form::kLinkFontHeight;  // character height, not cell
  linkFont.lfWeight = FW_BOLD;
  linkFont.lfCharSet = GB2312_CHARSET;
  fonts.link = ::CreateFontIndirectW(&linkFont);

  // Labels give way to the edit boxes they lie under (透明标签2 around
  // 编辑框_采集延时) instead of painting their text over them.
  const DWORD kLabel = SS_LEFT | SS_CENTERIMAGE | SS_NOPREFIX | WS_CLIPSIBLINGS;
  const DWORD kSingleLine = WS_TABSTOP | ES_LEFT | ES_AUTOHSCROLL;
  c.link = AddControl(window, kLinkBoxId, L"Static", form::kLinkCaption,
                      form::kLinkBox,
                      SS_CENTER | SS_CENTERIMAGE | SS_NOTIFY | SS_NOPREFIX |
                          WS_BORDER);
  c.status_label = AddControl(window, kStatusLabelId, L"Static", "",
                              form::kStatusLabel, kLabel);
  c.pause_box = AddControl(window, kPauseBoxId, L"Edit", form::kPauseInitial,
                           form::kPauseBox, kSingleLine, WS_EX_CLIENTEDGE);
  c.pause_label = AddControl(window, kPauseLabelId, L"Static",
                             form::kPauseLabelCaption, form::kPauseLabel,
                             kLabel);
  c.seen_id_box = AddControl(
      window, kSeenIdBoxId, L"Edit", "", form::kSeenIdBox,
      WS_TABSTOP | ES_LEFT | ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL,
      WS_EX_CLIENTEDGE);
  c.check_box = AddControl(window, kCheckBoxId, L"Button",
                           form::kCheckBoxCaption, form::kCheckBox,
                           WS_TABSTOP | BS_AUTOCHECKBOX | BS_LEFT | BS_VCENTER);
  c.count_label = AddControl(window, kCountLabelId, L"Static",
                             form::kCountLabelCaption, form::kCountLabel,
                             kLabel);
  c.count_box = AddControl(window, kCountBoxId, L"Edit", form::kCountInitial,
                           form::kCountBox, kSingleLine, WS_EX_CLIENTEDGE);
  c.collect_button = AddControl(
      window, kCollectButtonId, L"Button", form::kCollectCaption,
      form::kCollectButton, WS_TABSTOP | BS_PUSHBUTTON | BS_CENTER | BS_VCENTER);
  c.list = AddControl(window, kListId, WC_LISTVIEWW, "", form::kList,
                      WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_OWNERDATA,
                      WS_EX_CLIENTEDGE);
  for (HWND control : {c.link, c.status_label, c.pause_box, c.pause_label,
                       c.seen_id_box, c.check_box, c.count_label, c.count_box,
                       c.collect_button, c.list}) {
    if (!control) return false;
  }

  // The status line lies over the link box and must show above it.
  ::SetWindowPos(c.status_label, HWND_TOP, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  ::SendMessageW(c.link, WM_SETFONT, reinterpret_cast<WPARAM>(fonts.link),
                 FALSE);
  for (HWND box : {c.pause_box, c.seen_id_box, c.count_box}) {
    ::SendMessageW(box, EM_SETLIMITTEXT, 0, 0);
  }
  ::SendMessageW(c.check_box, BM_SETCHECK, BST_CHECKED, 0);
  ::SendMessageW(c.list, LVM_SETEXTENDEDLISTVIEWSTYLE,
                 LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT,
                 LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
  AddColumns(c.list);
  return true;
}

}  // namespace feed::win32
