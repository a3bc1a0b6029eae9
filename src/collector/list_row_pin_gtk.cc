#include "collector/list_row_pin_gtk.h"

namespace feed {

ListRowPin::ListRowPin(GtkWidget* list, GtkWidget* window)
    : list_(list), window_(window) {
  g_signal_connect_after(list_, "size-allocate", G_CALLBACK(OnListAllocated),
                         this);
}

void ListRowPin::WatchFrames() {
  g_signal_connect(gtk_widget_get_frame_clock(window_), "after-paint",
                   G_CALLBACK(OnFramePainted), this);
}

void ListRowPin::Show(int row) {
  GtkTreeView* view = GTK_TREE_VIEW(list_);
  if (!KeepInView(row)) {
    // Rows added before the list was first measured have no height yet;
    // a full layout measures them.
    gtk_widget_queue_resize(list_);
    gtk_container_check_resize(GTK_CONTAINER(window_));
    if (!KeepInView(row)) {
      // Never shown: the list scrolls once it is.
      GtkTreePath* path = gtk_tree_path_new_from_indices(row, -1);
      gtk_tree_view_scroll_to_cell(view, path, nullptr, FALSE, 0.0f, 0.0f);
      gtk_tree_path_free(path);
      return;
    }
  }
  pinned_row_ = row;
}

bool ListRowPin::KeepInView(int row) {
  // All rows are one height, so a measured row's place follows from its
  // index.
  GtkTreeView* view = GTK_TREE_VIEW(list_);
  GtkAdjustment* scroll = gtk_scrollable_get_vadjustment(GTK_SCROLLABLE(view));
  GtkTreePath* path = gtk_tree_path_new_from_indices(row, -1);
  GdkRectangle area;
  gtk_tree_view_get_background_area(view, path, nullptr, &area);
  gtk_tree_path_free(path);
  int value = static_cast<int>(gtk_adjustment_get_value(scroll));
  int top = value + area.y;  // |area| counts from the first row in view
  if (area.height <= 0 || top != row * area.height) return false;
  int bottom = top + area.height;
  int page = static_cast<int>(gtk_adjustment_get_page_size(scroll));
  // The scroll range, too, grows with the rows only at the next layout,
  // which will set the same value.
  if (bottom > gtk_adjustment_get_upper(scroll)) {
    gtk_adjustment_set_upper(scroll, bottom);
  }
  if (top < value) {
    gtk_adjustment_set_value(scroll, top);
  } else if (bottom > value + page) {
    gtk_adjustment_set_value(scroll, bottom - page);
  }
  return true;
}

void ListRowPin::OnListAllocated(GtkWidget*, GdkRectangle*, gpointer self) {
  auto* pin = static_cast<ListRowPin*>(self);
  if (pin->pinned_row_ >= 0) pin->KeepInView(pin->pinned_row_);
}

void ListRowPin::OnFramePainted(GdkFrameClock*, gpointer self) {
  static_cast<ListRowPin*>(self)->pinned_row_ = -1;
}

}  // namespace feed
