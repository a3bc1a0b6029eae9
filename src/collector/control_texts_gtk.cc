/*
 * Maps the window's EditBox and Label values to GTK widgets by index and reads, sets and appends
 * the edit boxes' text and the list store's rows. The seen-id box is a text view whose text lives
 * in its buffer, while every other box is a GtkEntry. EntryOf returning null is how each text
 * function chooses between the entry path and the buffer path.
 */
#include "collector/control_texts_gtk.h"

#include <array>

namespace feed {
namespace {

// The seen-id box's widget is a text view, so its text has to be reached through the buffer behind
// it.
GtkTextBuffer* SeenIdBuffer(const MainWindowControls& c) {
  return gtk_text_view_get_buffer(
      GTK_TEXT_VIEW(c.edit_boxes[EditBoxIndex(kSeenIdBox)]));
}

}  // namespace

GtkEntry* EntryOf(const MainWindowControls& c, EditBox box) {
  // The null answer is what every caller tests to switch to the text-buffer path, since this
  // widget is not an entry.
  if (box == kSeenIdBox) return nullptr;
  return GTK_ENTRY(c.edit_boxes[EditBoxIndex(box)]);
}

gpointer TextHolderOf(const MainWindowControls& c, EditBox box) {
  if (GtkEntry* entry = EntryOf(c, box)) return entry;
  return SeenIdBuffer(c);
}

GtkWidget* LabelOf(const MainWindowControls& c, Label label) {
  return c.labels[LabelIndex(label)];
}

std::string EditBoxText(const MainWindowControls& c, EditBox box) {
  if (GtkEntry* entry = EntryOf(c, box)) return gtk_entry_get_text(entry);
  GtkTextBuffer* buffer = SeenIdBuffer(c);
  GtkTextIter start, end;
  gtk_text_buffer_get_bounds(buffer, &start, &end);
  // TRUE asks for hidden characters as well; the returned string is newly allocated, so it is
  // copied and then freed with g_free.
  char* text = gtk_text_buffer_get_text(buffer, &start, &end, TRUE);
  std::string copy(text);
  g_free(text);
  return copy;
}

void SetEditBoxText(const MainWindowControls& c, EditBox box,
                    const std::string& utf8) {
  if (GtkEntry* entry = EntryOf(c, box)) {
    gtk_entry_set_text(entry, utf8.c_str());
  } else {
    // The length is passed explicitly, so the buffer takes exactly the bytes of |utf8| and needs
    // no terminator.
    gtk_text_buffer_set_text(SeenIdBuffer(c), utf8.data(),
                             static_cast<gint>(utf8.size()));
  }
}

void AppendEditBoxText(const MainWindowControls& c, EditBox box,
                       const std::string& utf8) {
  if (GtkEntry* entry = EntryOf(c, box)) {
    GtkEditable* editable = GTK_EDITABLE(entry);
    // The position is in characters and works both ways: it starts at the current length and ends
    // up behind the inserted text.
    gint end = gtk_entry_get_text_length(entry);
    gtk_editable_set_position(editable, -1);
    gtk_editable_insert_text(editable, utf8.data(),
                             static_cast<gint>(utf8.size()), &end);
    // Moved to the end a second time, so the caret now sits behind the newly inserted text.
    gtk_editable_set_position(editable, -1);
    return;
  }
  GtkTextBuffer* buffer = SeenIdBuffer(c);
  GtkTextIter end;
  gtk_text_buffer_get_end_iter(buffer, &end);
  // The insert leaves |end| pointing behind the new text, which is where the cursor is placed
  // next.
  gtk_text_buffer_insert(buffer, &end, utf8.data(),
                         static_cast<gint>(utf8.size()));
  gtk_text_buffer_place_cursor(buffer, &end);
  // Scrolls the insert mark, which is the cursor just placed, into view.
  gtk_text_view_scroll_mark_onscreen(
      GTK_TEXT_VIEW(c.edit_boxes[EditBoxIndex(kSeenIdBox)]),
      gtk_text_buffer_get_insert(buffer));
}

void AppendListRow(const MainWindowControls& c, const DisplayRow& cells) {
  // Only the first cells.size() slots are filled, so a row must not have more cells than
  // form::kColumnCount.
  std::array<gint, form::kColumnCount> columns;
  // Zero-initialised, since g_value_init requires a GValue that holds no type yet.
  std::array<GValue, form::kColumnCount> values{};
  for (size_t i = 0; i < cells.size(); ++i) {
    columns[i] = static_cast<gint>(i);
    g_value_init(&values[i], G_TYPE_STRING);
    // The GValue points at the cell's own characters without copying them; the store takes its own
    // copy while inserting, so |cells| only needs to outlive the call.
    g_value_set_static_string(&values[i], cells[i].c_str());
  }
  GtkTreeIter iter;
  // Position -1 appends the row, and all of its columns are given in this single call.
  gtk_list_store_insert_with_valuesv(c.rows, &iter, -1, columns.data(),
                                     values.data(),
                                     static_cast<gint>(cells.size()));
  // Releases each value after the store has taken its copies.
  for (GValue& value : values) g_value_unset(&value);
}

void SetListRow(const MainWindowControls& c, int row, const DisplayRow& cells) {
  GtkTreeIter iter;
  // Finds the top-level row number |row|; the call returns false for a negative row or one past
  // the end, and the function then returns without changing anything.
  if (!gtk_tree_model_iter_nth_child(GTK_TREE_MODEL(c.rows), &iter, nullptr,
                                     row)) {
    return;
  }
  for (size_t column = 0; column < cells.size(); ++column) {
    // Each column is set on its own; the -1 ends the column and value list.
    gtk_list_store_set(c.rows, &iter, static_cast<gint>(column),
                       cells[column].c_str(), -1);
  }
}

}  // namespace feed
