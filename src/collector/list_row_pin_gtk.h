// Scrolling the main window's GTK list so that a row is wholly in view at
// once, and keeping it there until the frame after it is painted.
//
// The list scrolls by itself only at its next layout, before the next
// frame; a caller that asks for a row (and a test that looks at once)
// expects it in view when the call returns. And the next layouts may
// still change the height of the list's visible part (a scroll bar comes
// or goes, the scrolled window tries sizes): until that frame is painted,
// every layout puts the row back in view.
//
// The window's thread only. The list must keep all rows one height (its
// fixed-height mode).

#ifndef FEED_COLLECTOR_COLLECTOR_LIST_ROW_PIN_GTK_H_
#define FEED_COLLECTOR_COLLECTOR_LIST_ROW_PIN_GTK_H_

#include <gtk/gtk.h>

namespace feed {

class ListRowPin {
 public:
  // |list| is a GtkTreeView inside the toplevel |window|; both must
  // outlive this object's use.
  ListRowPin(GtkWidget* list, GtkWidget* window);
  ListRowPin(const ListRowPin&) = delete;
  ListRowPin& operator=(const ListRowPin&) = delete;

  // Once the window is shown (it has a frame clock): from then on a
  // painted frame ends the pin.
  void WatchFrames();
  // Scrolls |row| (from 0) wholly into view and keeps it there until the
  // next frame is painted. A list never shown yet scrolls once it is.
  void Show(int row);

 private:
  // Scrolls so that |row| is wholly in view; false when the rows have not
  // been measured yet.
  bool KeepInView(int row);
  static void OnListAllocated(GtkWidget*, GdkRectangle*, gpointer self);
  static void OnFramePainted(GdkFrameClock*, gpointer self);

  GtkWidget* const list_;
  GtkWidget* const window_;
  int pinned_row_ = -1;  // -1 for none
};

}  // namespace feed

#endif  // FEED_COLLECTOR_COLLECTOR_LIST_ROW_PIN_GTK_H_
