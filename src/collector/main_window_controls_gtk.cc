#include "collector/main_window_controls_gtk.h"

#include <string>

#include "collector/program_icon_gtk.h"
#include "text/code_page.h"

namespace feed {
namespace {

// A text of the form as GTK shows it.
std::string Utf8(const char* gbk) { return GbkToUtf8(Text(gbk)); }

// The form was laid out for a 9-point font; the desktop's font family is
// kept at that size so that every text fits its control. The caption bar is
// ours (a client-side frame) so that the outer size is the same under every
// window manager; its frame adds no border of its own.
constexpr char kStyle[] = R"css(
window.feed-main-window decoration {
  border: none; padding: 0; border-radius: 0;
}
window.feed-main-window.solid-csd decoration { margin: 0; box-shadow: none; }
window.feed-main-window headerbar {
  min-height: 0; padding: 0 4px; margin: 0; border-radius: 0;
}
window.feed-main-window headerbar button.titlebutton {
  min-height: 20px; min-width: 20px; padding: 0; margin: 0 1px;
}
.feed-form { font-size: 9pt; }
.feed-form entry { min-height: 0; padding: 0 2px; border-radius: 0; }
.feed-form textview text { background-color: white; color: black; }
.feed-form button { min-height: 0; padding: 0 4px; }
.feed-form checkbutton { padding: 0; }
.feed-form checkbutton check { margin: 0 3px 0 0; }
.feed-form checkbutton label { margin: 0; }
.feed-form button.link {
  font-weight: bold;
  border: 1px solid #8a8a8a; border-radius: 0; padding: 0;
}
)css";

void InstallStyleOnce() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  std::string style = std::string(kStyle) +
                      ".feed-form button.link { font-size: " +
                      std::to_string(form::kLinkFontHeight) + "px; }\n";
  GtkCssProvider* provider = gtk_css_provider_new();
  gtk_css_provider_load_from_data(provider, style.c_str(), -1, nullptr);
  gtk_style_context_add_provider_for_screen(
      gdk_screen_get_default(), GTK_STYLE_PROVIDER(provider),
      GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(provider);
}

void Place(GtkWidget* client, GtkWidget* control, const form::Place& place) {
  gtk_widget_set_size_request(control, place.width, place.height);
  gtk_layout_put(GTK_LAYOUT(client), control, place.left, place.top);
}

GtkWidget* NewLabel(const char* captionUtf8) {
  GtkWidget* label = gtk_label_new(nullptr);
  gtk_label_set_single_line_mode(GTK_LABEL(label), TRUE);
  // Keeps the label at its own size when a caption is too long for it.
  gtk_label_set_ellipsize(GTK_LABEL(label), PANGO_ELLIPSIZE_END);
  gtk_label_set_xalign(GTK_LABEL(label), 0.0f);
  gtk_label_set_yalign(GTK_LABEL(label), 0.5f);
  SetLabelCaptionUtf8(label, captionUtf8);
  return label;
}

GtkWidget* NewEntry(const char* textUtf8) {
  GtkWidget* entry = gtk_entry_new();
  // Without this the entry asks for room for several characters.
  gtk_entry_set_width_chars(GTK_ENTRY(entry), 1);
  gtk_entry_set_text(GTK_ENTRY(entry), textUtf8);
  return entry;
}

// Enter in the seen-id box: a line typed there ends as every id of the
// list does, with CR LF.
gboolean OnSeenIdKeyPress(GtkWidget* view, GdkEventKey* event, gpointer) {
  GtkTextView* text_view = GTK_TEXT_VIEW(view);
  if (gtk_text_view_im_context_filter_keypress(text_view, event)) return TRUE;
  if (event->keyval != GDK_KEY_Return && event->keyval != GDK_KEY_KP_Enter &&
      event->keyval != GDK_KEY_ISO_Enter) {
    return FALSE;
  }
  GtkTextBuffer* buffer = gtk_text_view_get_buffer(text_view);
  gtk_text_buffer_delete_selection(buffer, TRUE, TRUE);
  gtk_text_buffer_insert_interactive_at_cursor(buffer, "\r\n", 2, TRUE);
  gtk_text_view_scroll_mark_onscreen(text_view,
                                     gtk_text_buffer_get_insert(buffer));
  return TRUE;
}

GtkWidget* NewSeenIdBox(GtkWidget** frame) {
  GtkWidget* view = gtk_text_view_new();
  gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(view), GTK_WRAP_CHAR);
  // Tab moves the focus on, as in the other boxes.
  gtk_text_view_set_accepts_tab(GTK_TEXT_VIEW(view), FALSE);
  g_signal_connect(view, "key-press-event", G_CALLBACK(OnSeenIdKeyPress),
                   nullptr);
  // Scrollable without scroll bars: the box keeps its size however long
  // the list grows, and only the lines in view are laid out.
  *frame = gtk_scrolled_window_new(nullptr, nullptr);
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(*frame),
                                 GTK_POLICY_NEVER, GTK_POLICY_EXTERNAL);
  gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(*frame),
                                      GTK_SHADOW_IN);
  gtk_container_add(GTK_CONTAINER(*frame), view);
  return view;
}

GtkWidget* NewCheckBox(const char* captionUtf8, bool checked) {
  GtkWidget* box = gtk_check_button_new_with_label(captionUtf8);
  GtkWidget* label = gtk_bin_get_child(GTK_BIN(box));
  gtk_label_set_ellipsize(GTK_LABEL(label), PANGO_ELLIPSIZE_END);
  gtk_label_set_xalign(GTK_LABEL(label), 0.0f);
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(box), checked);
  return box;
}

GtkWidget* NewLink() {
  GtkWidget* link = gtk_link_button_new_with_label(
      Utf8(form::kLinkAddress).c_str(), Utf8(form::kLinkCaption).c_str());
  gtk_widget_set_can_focus(link, FALSE);
  // No tooltip with the address: the caption is all the box shows.
  gtk_widget_set_has_tooltip(link, FALSE);
  return link;
}

GtkWidget* NewList(GtkListStore** rows, GtkWidget** frame) {
  GType types[form::kColumnCount];
  for (GType& type : types) type = G_TYPE_STRING;
  *rows = gtk_list_store_newv(form::kColumnCount, types);
  GtkWidget* view = gtk_tree_view_new_with_model(GTK_TREE_MODEL(*rows));
  g_object_unref(*rows);  // the view holds the store from here on
  GtkTreeView* tree = GTK_TREE_VIEW(view);
  for (int i = 0; i < form::kColumnCount; ++i) {
    GtkCellRenderer* cell = gtk_cell_renderer_text_new();
    g_object_set(cell, "ellipsize", PANGO_ELLIPSIZE_END, nullptr);
    GtkTreeViewColumn* column = gtk_tree_view_column_new_with_attributes(
        Utf8(form::kColumns[i].header).c_str(), cell, "text", i, nullptr);
    gtk_tree_view_column_set_sizing(column, GTK_TREE_VIEW_COLUMN_FIXED);
    gtk_tree_view_column_set_fixed_width(column, form::kColumns[i].width);
    gtk_tree_view_column_set_resizable(column, TRUE);
    // The header is a button, but no sort column is set: a click on it
    // changes nothing and the rows keep their order.
    gtk_tree_view_column_set_clickable(column, TRUE);
    gtk_tree_view_append_column(tree, column);
  }
  // Every row is one text line high: rows need not be measured one by one,
  // which keeps appending fast however long the list grows.
  gtk_tree_view_set_fixed_height_mode(tree, TRUE);
  gtk_tree_view_set_grid_lines(tree, GTK_TREE_VIEW_GRID_LINES_BOTH);
  gtk_tree_view_set_enable_search(tree, FALSE);
  gtk_tree_view_set_hover_selection(tree, FALSE);
  gtk_tree_view_set_reorderable(tree, FALSE);
  gtk_tree_selection_set_mode(gtk_tree_view_get_selection(tree),
                              GTK_SELECTION_SINGLE);
  *frame = gtk_scrolled_window_new(nullptr, nullptr);
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(*frame),
                                 GTK_POLICY_AUTOMATIC, GTK_POLICY_AUTOMATIC);
  gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(*frame),
                                      GTK_SHADOW_IN);
  gtk_scrolled_window_set_overlay_scrolling(GTK_SCROLLED_WINDOW(*frame),
                                            FALSE);
  gtk_container_add(GTK_CONTAINER(*frame), view);
  return view;
}

GtkWidget* NewCaptionBar() {
  GtkWidget* bar = gtk_header_bar_new();
  gtk_header_bar_set_title(GTK_HEADER_BAR(bar),
                           Utf8(form::kWindowCaption).c_str());
  gtk_header_bar_set_has_subtitle(GTK_HEADER_BAR(bar), FALSE);
  gtk_header_bar_set_show_close_button(GTK_HEADER_BAR(bar), TRUE);
  // A fixed frame: minimise and close, no maximise.
  gtk_header_bar_set_decoration_layout(GTK_HEADER_BAR(bar),
                                       "icon:minimize,close");
  gtk_widget_set_size_request(bar, -1, kCaptionBarHeight);
  // Tab stays among the controls: the caption bar's buttons are for the
  // mouse, as a window frame's are.
  g_signal_connect(bar, "focus", G_CALLBACK(+[](GtkWidget* widget,
                                               GtkDirectionType, gpointer) {
                     g_signal_stop_emission_by_name(widget, "focus");
                     return FALSE;
                   }),
                   nullptr);
  return bar;
}

void CentreOnMonitor(GtkWidget* window) {
  GdkDisplay* display = gtk_widget_get_display(window);
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  if (monitor == nullptr) monitor = gdk_display_get_monitor(display, 0);
  GdkRectangle screen = {0, 0, form::kWindowWidth, form::kWindowHeight};
  if (monitor != nullptr) gdk_monitor_get_geometry(monitor, &screen);
  gtk_window_move(GTK_WINDOW(window),
                  screen.x + (screen.width - form::kWindowWidth) / 2,
                  screen.y + (screen.height - form::kWindowHeight) / 2);
}

// |captionUtf8| as a label shows it. U+2002 EN SPACE is half an em wide,
// as a blank is beside CJK text in the form's fonts: "采集延时:         毫秒"
// then leaves the gap that the edit box between its words needs.
std::string ShownCaption(const char* captionUtf8) {
  std::string shown;
  for (const char* p = captionUtf8; *p != '\0'; ++p) {
    if (*p == ' ') {
      shown += "\xE2\x80\x82";
    } else {
      shown += *p;
    }
  }
  return shown;
}

}  // namespace

void SetLabelCaptionUtf8(GtkWidget* label, const char* captionUtf8) {
  gtk_label_set_text(GTK_LABEL(label), ShownCaption(captionUtf8).c_str());
}

int LabelCaptionWidth(GtkWidget* label, const char* captionUtf8) {
  PangoLayout* layout =
      pango_layout_copy(gtk_label_get_layout(GTK_LABEL(label)));
  pango_layout_set_width(layout, -1);
  pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_NONE);
  pango_layout_set_text(layout, ShownCaption(captionUtf8).c_str(), -1);
  int width = 0;
  pango_layout_get_pixel_size(layout, &width, nullptr);
  g_object_unref(layout);
  return width;
}

int LabelRoom(GtkWidget* label) {
  int width = gtk_widget_get_allocated_width(label);
  if (!gtk_widget_get_realized(label) || width <= 1) {
    gtk_widget_get_size_request(label, &width, nullptr);
  }
  GtkStyleContext* style = gtk_widget_get_style_context(label);
  GtkStateFlags state = gtk_style_context_get_state(style);
  GtkBorder padding{}, border{};
  gtk_style_context_get_padding(style, state, &padding);
  gtk_style_context_get_border(style, state, &border);
  return width - padding.left - padding.right - border.left - border.right;
}

MainWindowControls BuildMainWindowControls() {
  InstallStyleOnce();
  MainWindowControls c{};
  c.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* window = GTK_WINDOW(c.window);
  gtk_style_context_add_class(gtk_widget_get_style_context(c.window),
                              "feed-main-window");
  gtk_window_set_resizable(window, FALSE);
  c.captionBar = NewCaptionBar();
  gtk_window_set_titlebar(window, c.captionBar);
  gtk_window_set_title(window, gtk_header_bar_get_title(
                                   GTK_HEADER_BAR(c.captionBar)));
  SetProgramIcon(window);

  c.client = gtk_layout_new(nullptr, nullptr);
  gtk_style_context_add_class(gtk_widget_get_style_context(c.client),
                              "feed-form");
  gtk_widget_set_size_request(c.client, form::kWindowWidth,
                              form::kWindowHeight - kCaptionBarHeight);
  // Room below the visible area for the hidden box.
  const form::Place& hidden = form::EditBoxPlace(EditBox::编辑框_去重复);
  gtk_layout_set_size(GTK_LAYOUT(c.client), form::kWindowWidth,
                      static_cast<guint>(hidden.top + hidden.height));
  gtk_container_add(GTK_CONTAINER(c.window), c.client);

  // In the form's order; later controls are drawn over earlier ones.
  c.link = NewLink();
  Place(c.client, c.link, form::kLinkBox);
  // Each label and edit box where it comes in the form.
  auto label = [&c](Label which) {
    GtkWidget*& widget = c.labels[LabelIndex(which)];
    widget = NewLabel(Utf8(form::LabelCaption(which)).c_str());
    Place(c.client, widget, form::LabelPlace(which));
  };
  auto entry = [&c](EditBox which) {
    GtkWidget*& widget = c.edit_boxes[EditBoxIndex(which)];
    widget = NewEntry(Utf8(form::EditBoxInitialText(which)).c_str());
    Place(c.client, widget, form::EditBoxPlace(which));
  };
  label(Label::透明标签3);
  entry(EditBox::编辑框_采集延时);
  label(Label::透明标签2);
  c.edit_boxes[EditBoxIndex(kSeenIdBox)] = NewSeenIdBox(&c.seen_id_frame);
  Place(c.client, c.seen_id_frame, form::EditBoxPlace(kSeenIdBox));
  c.check_box = NewCheckBox(Utf8(form::kCheckBoxCaption).c_str(), true);
  Place(c.client, c.check_box, form::kCheckBox);
  label(Label::透明标签1);
  entry(EditBox::编辑框_采集次数);
  c.collect_button =
      gtk_button_new_with_label(Utf8(form::kCollectCaption).c_str());
  Place(c.client, c.collect_button, form::kCollectButton);
  c.list = NewList(&c.rows, &c.list_frame);
  Place(c.client, c.list_frame, form::kList);

  gtk_widget_show_all(c.client);
  gtk_widget_show_all(c.captionBar);
  CentreOnMonitor(c.window);
  return c;
}

}  // namespace feed
