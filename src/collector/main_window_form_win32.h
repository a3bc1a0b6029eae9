// The main window's form on Win32: the top-level window and its controls
// laid out with their initial texts, settings and fonts, nothing bound to
// the program's events yet. Windows builds only.
//
// Everything here is created on, and belongs to, the calling thread, which
// must run the window's message loop.

#ifndef FEED_COLLECTOR_COLLECTOR_MAIN_WINDOW_FORM_WIN32_H_
#define FEED_COLLECTOR_COLLECTOR_MAIN_WINDOW_FORM_WIN32_H_

#include <windows.h>

#include <array>

#include "collector/main_window.h"

namespace feed::win32 {

// Control ids, in the form's order (which is also the Tab order). None is
// IDOK or IDCANCEL, so Enter and Escape never click a control.
enum ControlId : int {
  kLinkBoxId = 101,  // 超级链接框1
  kStatusLabelId,    // 透明标签3
  kPauseBoxId,       // 编辑框_采集延时
  kPauseLabelId,     // 透明标签2
  kSeenIdBoxId,      // 编辑框_去重复
  kCheckBoxId,       // 选择框_是否去重复
  kCountLabelId,     // 透明标签1
  kCountBoxId,       // 编辑框_采集次数
  kCollectButtonId,  // 按钮_采集
  kListId,           // 超级列表框1
};

// The form's controls. The window owns them: they are destroyed with it.
struct MainWindowControls {
  HWND link = nullptr;                      // 超级链接框1
  std::array<HWND, kLabelCount> labels{};   // by LabelIndex
  std::array<HWND, kEditBoxCount> edit_boxes{};  // by EditBoxIndex
  HWND check_box = nullptr;       // 选择框_是否去重复
  HWND collect_button = nullptr;  // 按钮_采集
  HWND list = nullptr;            // 超级列表框1
};

// The resolution of the screen as this process sees it: the system's
// dots per inch when the process is DPI-aware, 96 when Windows scales it.
int SystemDpi();

// The fonts the form's controls draw with, at one resolution. They must
// outlive the controls that use them: keep this object at least as long
// as the window.
class FormFonts {
 public:
  FormFonts() = default;
  ~FormFonts();
  FormFonts(const FormFonts&) = delete;
  FormFonts& operator=(const FormFonts&) = delete;

  // Makes the fonts for |dpi|: the system's default GUI font at that
  // resolution (the stock font itself at the system's), and the link
  // box's. False when a font cannot be made.
  bool Make(int dpi);
  HFONT text() const { return text_; }
  HFONT link() const { return link_; }

 private:
  HFONT text_ = nullptr;
  bool owns_text_ = false;
  HFONT link_ = nullptr;  // owned
};

// Creates the form's top-level window, of the registered class
// |className|, with the form's caption and its outer size at |dpi|,
// centred on the screen, not shown. |param| reaches the window procedure
// as CREATESTRUCTW::lpCreateParams. Null when it cannot be created.
HWND CreateFormWindow(const wchar_t* className, int dpi, void* param);

// Creates the form's controls on |window| at |dpi| (places, column widths
// and fonts scaled from the form's 96), in the form's order (which is
// also the Tab order), with their initial texts and settings, and fills
// |controls|; |fonts| is made for |dpi|. False when a control or a font
// cannot be made; the controls that were made go with the window.
bool CreateMainWindowControls(HWND window, int dpi, FormFonts& fonts,
                              MainWindowControls& controls);

}  // namespace feed::win32

#endif  // FEED_COLLECTOR_COLLECTOR_MAIN_WINDOW_FORM_WIN32_H_
