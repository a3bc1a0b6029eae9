// Reading and changing what the main window's GTK controls show: the edit
// boxes' texts, the labels and the list's rows, in UTF-8. Plain widget
// calls, nothing counted or kept: the window (main_window_gtk.cc) decides
// when and on which thread (the window's) they are made.

#ifndef FEED_COLLECTOR_COLLECTOR_CONTROL_TEXTS_GTK_H_
#define FEED_COLLECTOR_COLLECTOR_CONTROL_TEXTS_GTK_H_

#include <gtk/gtk.h>

#include <string>

#include "collector/display_store.h"
#include "collector/main_window.h"
#include "collector/main_window_controls_gtk.h"

namespace feed {

// The single-line entry of |box|; null for the multi-line seen-id box.
GtkEntry* EntryOf(const MainWindowControls& c, EditBox box);
// What holds |box|'s text and emits "changed" when it changes: the entry,
// or the seen-id box's text buffer.
gpointer TextHolderOf(const MainWindowControls& c, EditBox box);
GtkWidget* LabelOf(const MainWindowControls& c, Label label);

std::string EditBoxText(const MainWindowControls& c, EditBox box);
void SetEditBoxText(const MainWindowControls& c, EditBox box,
                    const std::string& utf8);
// Puts the caret behind the last character, inserts |utf8| there and
// scrolls it into view.
void AppendEditBoxText(const MainWindowControls& c, EditBox box,
                       const std::string& utf8);

// Appends a row to the list, all its cells at once (the list hears of the
// row once).
void AppendListRow(const MainWindowControls& c, const DisplayRow& cells);
// Replaces the cells of the list's row |row|; nothing when it has no such
// row.
void SetListRow(const MainWindowControls& c, int row, const DisplayRow& cells);

}  // namespace feed

#endif  // FEED_COLLECTOR_COLLECTOR_CONTROL_TEXTS_GTK_H_
