#include "collector/main_window_form_win32.h"

#include <windows.h>
// After <windows.h>: it needs what that declares.
#include <commctrl.h>

#include <string>

#include "collector/main_window_form.h"
#include "text/win32_strings.h"

namespace feed::win32 {
namespace {

// Makes the controls of one window at one resolution.
struct ControlMaker {
  HWND window;
  int dpi;
  HFONT font;

  HWND Add(ControlId id, const wchar_t* className, const char* text,
           const form::Place& place, DWORD style, DWORD exStyle = 0) const {
    form::Place at = form::ScaleToDpi(place, dpi);
    HWND control = ::CreateWindowExW(
        exStyle, className, WideFromGbk(text).c_str(),
        WS_CHILD | WS_VISIBLE | style, at.left, at.top, at.width, at.height,
        window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
        ::GetModuleHandleW(nullptr), nullptr);
    if (control) {
      ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font),
                     FALSE);
    }
    return control;
  }
};

// Lets the window be as large as |size| (width in the low half, height in
// the high half) whatever the screen's size.
LRESULT CALLBACK KeepFormSizeProc(HWND window, UINT message, WPARAM wParam,
                                  LPARAM lParam, UINT_PTR, DWORD_PTR size) {
  LRESULT result = ::DefSubclassProc(window, message, wParam, lParam);
  if (message == WM_GETMINMAXINFO) {
    auto* limits = reinterpret_cast<MINMAXINFO*>(lParam);
    auto width = static_cast<LONG>(size & 0xFFFFFFFF);
    auto height = static_cast<LONG>(size >> 32);
    if (limits->ptMaxTrackSize.x < width) limits->ptMaxTrackSize.x = width;
    if (limits->ptMaxTrackSize.y < height) limits->ptMaxTrackSize.y = height;
  }
  return result;
}

void AddColumns(HWND list, int dpi) {
  for (int i = 0; i < form::kColumnCount; ++i) {
    std::wstring header = WideFromGbk(form::kColumns[i].header);
    LVCOLUMNW column{};
    column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
    column.fmt = LVCFMT_LEFT;
    column.cx = form::ScaleToDpi(form::kColumns[i].width, dpi);
    column.pszText = header.data();
    column.iSubItem = i;
    ::SendMessageW(list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(i),
                   reinterpret_cast<LPARAM>(&column));
  }
}

}  // namespace

int SystemDpi() {
  HDC screen = ::GetDC(nullptr);
  int dpi = screen ? ::GetDeviceCaps(screen, LOGPIXELSY) : 0;
  if (screen) ::ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : form::kFormDpi;
}

FormFonts::~FormFonts() {
  if (owns_text_) ::DeleteObject(text_);
  if (link_) ::DeleteObject(link_);
}

bool FormFonts::Make(int dpi) {
  // The stock font is made for the system's resolution (its height grows
  // with the system's dots per inch); other resolutions get a copy of it
  // scaled from there.
  auto* stock = static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
  int system = SystemDpi();
  if (dpi == system) {
    text_ = stock;
  } else {
    LOGFONTW font{};
    if (!::GetObjectW(stock, sizeof(font), &font)) return false;
    font.lfHeight = ::MulDiv(font.lfHeight, dpi, system);
    text_ = ::CreateFontIndirectW(&font);
    owns_text_ = text_ != nullptr;
  }
  LOGFONTW link{};
  // A character height, not a cell height.
  link.lfHeight = -form::ScaleToDpi(form::kLinkFontHeight, dpi);
  link.lfWeight = FW_BOLD;
  link.lfCharSet = GB2312_CHARSET;
  link_ = ::CreateFontIndirectW(&link);
  return text_ != nullptr && link_ != nullptr;
}

HWND CreateFormWindow(const wchar_t* className, int dpi, void* param) {
  int width = form::ScaleToDpi(form::kWindowWidth, dpi);
  int height = form::ScaleToDpi(form::kWindowHeight, dpi);
  int left = (::GetSystemMetrics(SM_CXSCREEN) - width) / 2;
  int top = (::GetSystemMetrics(SM_CYSCREEN) - height) / 2;
  // Fixed frame: no sizing border, no maximise box. Not clipping its
  // children lets the transparent labels show the window through them.
  HWND window = ::CreateWindowExW(
      WS_EX_APPWINDOW, className, WideFromGbk(form::kWindowCaption).c_str(),
      WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, left, top,
      width, height, nullptr, nullptr, ::GetModuleHandleW(nullptr), param);
  // A window is kept no larger than the screen; the form is shown whole,
  // at the size its resolution gives it, even on a smaller screen.
  if (window) {
    ::SetWindowSubclass(window, &KeepFormSizeProc, 1,
                        static_cast<DWORD_PTR>(height) << 32 |
                            static_cast<DWORD_PTR>(width));
    ::SetWindowPos(window, nullptr, 0, 0, width, height,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  return window;
}

bool CreateMainWindowControls(HWND window, int dpi, FormFonts& fonts,
                              MainWindowControls& c) {
  if (!fonts.Make(dpi)) return false;
  const ControlMaker make{window, dpi, fonts.text()};

  // Labels give way to the edit boxes they lie under (透明标签2 around
  // 编辑框_采集延时) instead of painting their text over them.
  const DWORD kLabel = SS_LEFT | SS_CENTERIMAGE | SS_NOPREFIX | WS_CLIPSIBLINGS;
  const DWORD kSingleLine = WS_TABSTOP | ES_LEFT | ES_AUTOHSCROLL;
  auto label = [&](ControlId id, Label name) {
    return make.Add(id, L"Static", form::LabelCaption(name),
                    form::LabelPlace(name), kLabel);
  };
  auto edit_box = [&](ControlId id, EditBox name, DWORD style) {
    return make.Add(id, L"Edit", form::EditBoxInitialText(name),
                    form::EditBoxPlace(name), style, WS_EX_CLIENTEDGE);
  };
  HWND& status_label = c.labels[LabelIndex(Label::透明标签3)];
  HWND& pause_label = c.labels[LabelIndex(Label::透明标签2)];
  HWND& count_label = c.labels[LabelIndex(Label::透明标签1)];
  HWND& pause_box = c.edit_boxes[EditBoxIndex(EditBox::编辑框_采集延时)];
  HWND& seen_id_box = c.edit_boxes[EditBoxIndex(EditBox::编辑框_去重复)];
  HWND& count_box = c.edit_boxes[EditBoxIndex(EditBox::编辑框_采集次数)];
  c.link = make.Add(kLinkBoxId, L"Static", form::kLinkCaption, form::kLinkBox,
                    SS_CENTER | SS_CENTERIMAGE | SS_NOTIFY | SS_NOPREFIX |
                        WS_BORDER);
  status_label = label(kStatusLabelId, Label::透明标签3);
  pause_box = edit_box(kPauseBoxId, EditBox::编辑框_采集延时, kSingleLine);
  pause_label = label(kPauseLabelId, Label::透明标签2);
  seen_id_box = edit_box(
      kSeenIdBoxId, EditBox::编辑框_去重复,
      WS_TABSTOP | ES_LEFT | ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL);
  c.check_box = make.Add(kCheckBoxId, L"Button", form::kCheckBoxCaption,
                         form::kCheckBox,
                         WS_TABSTOP | BS_AUTOCHECKBOX | BS_LEFT | BS_VCENTER);
  count_label = label(kCountLabelId, Label::透明标签1);
  count_box = edit_box(kCountBoxId, EditBox::编辑框_采集次数, kSingleLine);
  c.collect_button =
      make.Add(kCollectButtonId, L"Button", form::kCollectCaption,
               form::kCollectButton,
               WS_TABSTOP | BS_PUSHBUTTON | BS_CENTER | BS_VCENTER);
  c.list = make.Add(kListId, WC_LISTVIEWW, "", form::kList,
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
  ::SendMessageW(c.link, WM_SETFONT, reinterpret_cast<WPARAM>(fonts.link()),
                 FALSE);
  for (HWND box : c.edit_boxes) {
    ::SendMessageW(box, EM_SETLIMITTEXT, 0, 0);
  }
  ::SendMessageW(c.check_box, BM_SETCHECK, BST_CHECKED, 0);
  ::SendMessageW(c.list, LVM_SETEXTENDEDLISTVIEWSTYLE,
                 LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT,
                 LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
  AddColumns(c.list, dpi);
  return true;
}

}  // namespace feed::win32
