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
  HWND& status_label = c.labels[LabelIndex(Label::透明标签3)];
  HWND& pause_label = c.labels[LabelIndex(Label::透明标签2)];
  HWND& count_label = c.labels[LabelIndex(Label::透明标签1)];
  HWND& pause_box = c.edit_boxes[EditBoxIndex(EditBox::编辑框_采集延时)];
  HWND& seen_id_box = c.edit_boxes[EditBoxIndex(EditBox::编辑框_去重复)];
  HWND& count_box = c.edit_boxes[EditBoxIndex(EditBox::编辑框_采集次数)];
  c.link = AddControl(window, kLinkBoxId, L"Static", form::kLinkCaption,
                      form::kLinkBox,
                      SS_CENTER | SS_CENTERIMAGE | SS_NOTIFY | SS_NOPREFIX |
                          WS_BORDER);
  status_label =
      AddControl(window, kStatusLabelId, L"Static",
                 form::LabelCaption(Label::透明标签3),
                 form::LabelPlace(Label::透明标签3), kLabel);
  pause_box = AddControl(window, kPauseBoxId, L"Edit",
                         form::EditBoxInitialText(EditBox::编辑框_采集延时),
                         form::EditBoxPlace(EditBox::编辑框_采集延时),
                         kSingleLine, WS_EX_CLIENTEDGE);
  pause_label =
      AddControl(window, kPauseLabelId, L"Static",
                 form::LabelCaption(Label::透明标签2),
                 form::LabelPlace(Label::透明标签2), kLabel);
  seen_id_box = AddControl(
      window, kSeenIdBoxId, L"Edit",
      form::EditBoxInitialText(EditBox::编辑框_去重复),
      form::EditBoxPlace(EditBox::编辑框_去重复),
      WS_TABSTOP | ES_LEFT | ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL,
      WS_EX_CLIENTEDGE);
  c.check_box = AddControl(window, kCheckBoxId, L"Button",
                           form::kCheckBoxCaption, form::kCheckBox,
                           WS_TABSTOP | BS_AUTOCHECKBOX | BS_LEFT | BS_VCENTER);
  count_label =
      AddControl(window, kCountLabelId, L"Static",
                 form::LabelCaption(Label::透明标签1),
                 form::LabelPlace(Label::透明标签1), kLabel);
  count_box = AddControl(window, kCountBoxId, L"Edit",
                         form::EditBoxInitialText(EditBox::编辑框_采集次数),
                         form::EditBoxPlace(EditBox::编辑框_采集次数),
                         kSingleLine, WS_EX_CLIENTEDGE);
  c.collect_button = AddControl(
      window, kCollectButtonId, L"Button", form::kCollectCaption,
      form::kCollectButton, WS_TABSTOP | BS_PUSHBUTTON | BS_CENTER | BS_VCENTER);
  c.list = AddControl(window, kListId, WC_LISTVIEWW, "", form::kList,
                      WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_OWNERDATA,
                      WS_EX_CLIENTEDGE);
  for (HWND control : {c.link, status_label, pause_box, pause_label,
                       seen_id_box, c.check_box, count_label, count_box,
                       c.collect_button, c.list}) {
    if (!control) return false;
  }

  // The status line lies over the link box and must show above it.
  ::SetWindowPos(status_label, HWND_TOP, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  ::SendMessageW(c.link, WM_SETFONT, reinterpret_cast<WPARAM>(fonts.link),
                 FALSE);
  for (HWND box : c.edit_boxes) {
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
