// The GTK widgets of the main window: the form (main_window_form.h) laid
// out with its initial texts, shown in UTF-8, and its settings (the seen-id
// box ends a line typed there with CR LF), nothing bound to the program's
// events yet.
//
// Widgets are created and used on the thread that initialised GTK. The
// toplevel owns every other widget; destroying it frees them all.

#ifndef FEED_COLLECTOR_COLLECTOR_MAIN_WINDOW_CONTROLS_GTK_H_
#define FEED_COLLECTOR_COLLECTOR_MAIN_WINDOW_CONTROLS_GTK_H_

#include <gtk/gtk.h>

#include <array>

#include "collector/main_window.h"
#include "collector/main_window_form.h"

namespace feed {

// The height of our own caption bar, part of the form's outer size; the
// client area is the rest.
inline constexpr int kCaptionBarHeight = 30;

struct MainWindowControls {
  GtkWidget* window;      // toplevel, not shown, centred on its monitor
  GtkWidget* captionBar;  // our own caption bar (client-side frame)
  GtkWidget* client;      // the client area; controls are placed on it

  // The form's controls, named as the Win32 window names them
  // (main_window_form_win32.h).
  GtkWidget* link;                             // 超级链接框1
  std::array<GtkWidget*, kLabelCount> labels;  // by LabelIndex
  // By EditBoxIndex: GtkEntry, but the seen-id box, a GtkTextView inside a
  // scrolled window without scroll bars; the scrolled window is what is
  // placed (below the visible area).
  std::array<GtkWidget*, kEditBoxCount> edit_boxes;
  GtkWidget* seen_id_frame;
  GtkWidget* check_box;       // 选择框_是否去重复, GtkCheckButton
  GtkWidget* collect_button;  // 按钮_采集, GtkButton
  // 超级列表框1: a GtkTreeView over |rows| inside a framed scrolled window
  // (placed).
  GtkWidget* list;
  GtkWidget* list_frame;
  GtkListStore* rows;  // owned by the tree view; form::kColumnCount strings
};

// Builds the window and its controls. GTK must be initialised.
MainWindowControls BuildMainWindowControls();

// Shows |captionUtf8| as a transparent label shows it: single line, blanks
// as wide as half a CJK character, like the fonts the form was laid out for.
void SetLabelCaptionUtf8(GtkWidget* label, const char* captionUtf8);

// How wide |captionUtf8| is as SetLabelCaptionUtf8 shows it in |label|, in
// pixels, rounded up: measured with a copy of the label's own Pango layout
// (its font, without its width and ellipsis).
int LabelCaptionWidth(GtkWidget* label, const char* captionUtf8);

// The width |label| has for its text, in pixels: its allocation (its size
// request before it has one) less its CSS padding and border.
int LabelRoom(GtkWidget* label);

}  // namespace feed

#endif  // FEED_COLLECTOR_COLLECTOR_MAIN_WINDOW_CONTROLS_GTK_H_
