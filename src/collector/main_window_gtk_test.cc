/*
 * Tests of the GTK main window on a real X display, skipped when DISPLAY is unset or the window
 * cannot be built. They check the form's geometry and starting texts, focus order, keys in the
 * hidden seen-id box, Escape and close, header clicks, scrolling, the cut status line, and calls
 * made from other threads, during the loop and after it ends. Most checks run inside RunShown's
 * callback on the window thread once the window has been drawn, and end with Quit so that Run
 * returns. Key presses come either as events built inside GDK (SendKey) or from the X server
 * through XTest (RealKeyboard). The direct widget readers below may be used only on the window
 * thread: the test thread, which created the window, either inside a callback or after Run has
 * returned.
 */
#include "collector/main_window_gtk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "collector/status_line.h"
#include "text/code_page.h"

// Last: Xlib's macros (None, Bool, Status) would clash with names above.
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>

namespace feed {
namespace {

// Turns a UTF-8 literal from this source into the GBK Text that the window's interface takes and
// returns.
Text Gbk(const char* utf8) { return Utf8ViewToGbk(utf8); }

// Builds events whose only set handler is created, for tests that act as soon as Run has made the
// window.
MainWindowEvents OnCreated(std::function<void()> created) {
  MainWindowEvents events;
  events.created = std::move(created);
  return events;
}

// Returns GTK's UTF-8 text unchanged, so blanks come back as the en spaces the window puts in
// their place.
std::string LabelText(GtkWidget* label) {
  return gtk_label_get_text(GTK_LABEL(label));
}

// A row past the end gives "<no row>", so a missing row cannot pass for an empty cell; a null cell
// gives "". gtk_tree_model_get hands back a copy that must be freed with g_free.
std::string CellText(GtkListStore* rows, int row, int column) {
  GtkTreeIter iter;
  if (!gtk_tree_model_iter_nth_child(GTK_TREE_MODEL(rows), &iter, nullptr,
                                     row)) {
    return "<no row>";
  }
  char* text = nullptr;
  gtk_tree_model_get(GTK_TREE_MODEL(rows), &iter, column, &text, -1);
  std::string copy = text ? text : "";
  g_free(text);
  return copy;
}

// Sends a key press and release to the window as if typed.
void SendKey(GtkWidget* window, guint keyval) {
  // When the keymap has no entry for |keyval|, the hardware keycode and group stay zero and only
  // the keyval is set.
  GdkWindow* target = gtk_widget_get_window(window);
  GdkDisplay* display = gdk_window_get_display(target);
  GdkDevice* keyboard =
      gdk_seat_get_keyboard(gdk_display_get_default_seat(display));
  GdkKeymapKey* keys = nullptr;
  gint key_count = 0;
  gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display),
                                    keyval, &keys, &key_count);
  for (GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
    GdkEvent* event = gdk_event_new(type);
    // The event owns a reference to its window, which gdk_event_free drops.
    event->key.window = GDK_WINDOW(g_object_ref(target));
    event->key.time = GDK_CURRENT_TIME;
    event->key.keyval = keyval;
    if (key_count > 0) {
      event->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
      event->key.group = static_cast<guint8>(keys[0].group);
    }
    gdk_event_set_device(event, keyboard);
    // Dispatches the event at once on this thread, so the focused widget has handled it before
    // SendKey returns.
    gtk_main_do_event(event);
    gdk_event_free(event);
  }
  g_free(keys);
}

// Runs the default main context until |condition| holds; false after 5 s.
bool PumpUntil(const std::function<bool()>& condition) {
  // The deadline is counted from the call, so each PumpUntil gets a full 5 s.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    // With FALSE the iteration never blocks; when nothing was ready it sleeps 1 ms instead of
    // spinning. It must run on the thread that owns the default context, and from a callback it
    // nests inside the running loop.
    if (!g_main_context_iteration(nullptr, FALSE)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  return true;
}

// Key presses as the keyboard makes them: XTest has the X server generate
// them, and they reach the window that has the X input focus through the
// same path as a user's typing (no event made up inside GTK).
class RealKeyboard {
 public:
  // |x_| stays null on a display that is not X11 or lacks XTest; Press may be used only when
  // available() is true.
  explicit RealKeyboard(GtkWidget* window) : window_(window) {
    GdkDisplay* display = gtk_widget_get_display(window);
    if (!GDK_IS_X11_DISPLAY(display)) return;
    Display* x = gdk_x11_display_get_xdisplay(display);
    // One variable takes all four outputs, since only the yes or no answer is used.
    int unused = 0;
    if (XTestQueryExtension(x, &unused, &unused, &unused, &unused)) x_ = x;
  }
  bool available() const { return x_ != nullptr; }

  // Gives the window the X input focus (there is no window manager to do
  // it) and waits until GTK knows. Window thread, window shown.
  bool TakeFocus() {
    // Presenting asks for the focus; PumpUntil then waits until GTK reports toplevel focus, and
    // gives false after 5 s.
    gtk_window_present(GTK_WINDOW(window_));
    return PumpUntil(
        [&] { return gtk_window_has_toplevel_focus(GTK_WINDOW(window_)); });
  }

  // Presses and releases |key|, with |modifier| held when it is given.
  void Press(KeySym key, KeySym modifier = NoSymbol) {
    // A keycode of zero means no modifier is pressed or released.
    KeyCode held = modifier == NoSymbol ? 0 : XKeysymToKeycode(x_, modifier);
    KeyCode code = XKeysymToKeycode(x_, key);
    if (held) XTestFakeKeyEvent(x_, held, True, CurrentTime);
    XTestFakeKeyEvent(x_, code, True, CurrentTime);
    XTestFakeKeyEvent(x_, code, False, CurrentTime);
    if (held) XTestFakeKeyEvent(x_, held, False, CurrentTime);
    // XSync waits until the server has processed the fake events; GTK still has to be pumped
    // before a widget sees them.
    XSync(x_, False);
  }

 private:
  GtkWidget* window_;
  Display* x_ = nullptr;
};

// Runs the window until it quits; |shown| runs on the window thread once the
// window has been drawn (before that, focus moves can still go astray).
// Fails instead of hanging after 20 s.
int RunShown(GtkMainWindow& window, std::function<void()> shown,
             MainWindowEvents events = {}) {
  // Lives on RunShown's stack and is read by both the draw handler and the poll; both are
  // disconnected or removed before it goes out of scope.
  struct Watch {
    GtkMainWindow* window;
    std::function<void()> shown;
    bool drawn = false;
    bool done = false;
  } watch{&window, std::move(shown)};
  // Connected after the window's own draw handlers; returning FALSE lets every other handler still
  // run.
  gulong draw_id = g_signal_connect_after(window.controls().window, "draw",
                         G_CALLBACK(+[](GtkWidget*, cairo_t*, gpointer data) {
                           static_cast<Watch*>(data)->drawn = true;
                           return FALSE;
                         }),
                         &watch);
  // Checked every 10 ms: |shown| runs once, on the first poll after a draw, and the source then
  // removes itself.
  auto poll = +[](gpointer data) -> gboolean {
    auto* w = static_cast<Watch*>(data);
    if (w->done || !w->drawn) return G_SOURCE_CONTINUE;
    w->done = true;
    w->shown();
    return G_SOURCE_REMOVE;
  };
  // Reports the failure and quits, so a window that never quits ends the test instead of hanging
  // it.
  auto timeout = +[](gpointer data) -> gboolean {
    ADD_FAILURE() << "the window did not quit within 20 s";
    static_cast<GtkMainWindow*>(data)->Quit();
    return G_SOURCE_REMOVE;
  };
  // The unary plus on the lambdas gives plain function pointers, which is the form GLib takes.
  guint poll_id = g_timeout_add(10, poll, &watch);
  guint timeout_id = g_timeout_add(20000, timeout, &window);
  // Blocks until the loop ends; |shown| and the guard run from inside it.
  int code = window.Run(events);
  // The window outlives this call, so a later draw must not reach |watch| on a finished stack
  // frame.
  g_signal_handler_disconnect(window.controls().window, draw_id);
  // When the loop ended before the first draw the poll source still exists and still points at
  // |watch|; after |shown| ran, the source has already removed itself.
  if (!watch.done) g_source_remove(poll_id);
  // The guard points at the window and must not fire into a later run.
  g_source_remove(timeout_id);
  return code;
}

class GtkMainWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    // The window needs a display; without one the test is skipped, not failed.
    if (std::getenv("DISPLAY") == nullptr) {
      GTEST_SKIP() << "no X display: run under Xvfb (scripts/test does)";
    }
    // Building the window initialises GTK on this thread, which makes the test thread the window
    // thread.
    window_ = CreateGtkMainWindow();
    if (!window_) GTEST_SKIP() << "cannot open the display " << std::getenv("DISPLAY");
  }
  // The widgets, for the window thread only: the test thread, in a callback or after Run has
  // returned.
  const MainWindowControls& c() const { return window_->controls(); }

  std::unique_ptr<GtkMainWindow> window_;
};

// The defaulted equality compares all four fields; the stream operator lets gtest print a mismatch
// as "left,top widthxheight".
struct Rect {
  int left, top, width, height;
  friend bool operator==(const Rect&, const Rect&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Rect& r) {
    return out << r.left << "," << r.top << " " << r.width << "x" << r.height;
  }
};

// The control's origin in |client|'s coordinates, with its allocated size; both are set only after
// layout, which is why the geometry test runs once the window has been drawn.
Rect PlaceOnClient(GtkWidget* control, GtkWidget* client) {
  Rect r{};
  gtk_widget_translate_coordinates(control, client, 0, 0, &r.left, &r.top);
  r.width = gtk_widget_get_allocated_width(control);
  r.height = gtk_widget_get_allocated_height(control);
  return r;
}

TEST_F(GtkMainWindowTest, WindowAndControlsHaveTheFormsGeometry) {
  RunShown(*window_, [&] {
    GdkRectangle outer;
    gdk_window_get_frame_extents(gtk_widget_get_window(c().window), &outer);
    GdkMonitor* monitor =
        gdk_display_get_monitor(gtk_widget_get_display(c().window), 0);
    GdkRectangle screen;
    gdk_monitor_get_geometry(monitor, &screen);
    // The frame is centred on the first monitor: on a 1920x1080 screen it starts at (1239/2,
    // 662/2) = (619, 331), using integer division.
    EXPECT_EQ((Rect{outer.x, outer.y, outer.width, outer.height}),
              (Rect{(screen.width - 681) / 2, (screen.height - 418) / 2, 681,
                    418}));
    // The client area begins just under the caption bar and fills the rest of the 418-pixel frame.
    EXPECT_EQ(PlaceOnClient(c().client, c().window),
              (Rect{0, kCaptionBarHeight, 681, 418 - kCaptionBarHeight}));

    struct {
      const char* name;
      GtkWidget* control;
      Rect place;
    } const cases[] = {
        {"超级链接框1", c().link, {8, 328, 304, 48}},
        {"透明标签3", c().labels[LabelIndex(kStatusLabel)], {16, 328, 288, 16}},
        {"编辑框_采集延时",
         c().edit_boxes[EditBoxIndex(EditBox::编辑框_采集延时)],
         {488, 362, 40, 20}},
        {"透明标签2",
         c().labels[LabelIndex(Label::透明标签2)],
         {427, 360, 141, 24}},
        {"编辑框_去重复", c().seen_id_frame, {32, 456, 240, 64}},
        {"选择框_是否去重复", c().check_box, {328, 328, 80, 24}},
        {"透明标签1",
         c().labels[LabelIndex(Label::透明标签1)],
         {424, 328, 56, 24}},
        {"编辑框_采集次数",
         c().edit_boxes[EditBoxIndex(EditBox::编辑框_采集次数)],
         {488, 330, 40, 20}},
        {"按钮_采集", c().collect_button, {568, 328, 80, 32}},
        {"超级列表框1", c().list_frame, {2, 2, 664, 312}},
    };
    // Each control must sit at its place on the form and be both visible and sensitive, including
    // the one placed beyond the client's bottom edge.
    for (const auto& each : cases) {
      EXPECT_EQ(PlaceOnClient(each.control, c().client), each.place)
          << each.name;
      EXPECT_TRUE(gtk_widget_get_visible(each.control)) << each.name;
      EXPECT_TRUE(gtk_widget_is_sensitive(each.control)) << each.name;
    }
    // The seen-id box lies wholly below what the client area shows.
    EXPECT_GE(456, gtk_widget_get_allocated_height(c().client));
    window_->Quit();
  });
}

TEST_F(GtkMainWindowTest, ControlsStartWithTheFormsTextsAndSettings) {
  // Texts and settings are checked before Run, since CreateGtkMainWindow already gives the widgets
  // their starting state.
  EXPECT_FALSE(gtk_window_get_resizable(GTK_WINDOW(c().window)));
  // The same caption and link as the Windows build shows.
  const char kCaption[] =
      "Quenlo快手采集无水印视频软件  feed-collector  "
      "https://feed-collector.example/";
  EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(c().window)), kCaption);
  EXPECT_STREQ(gtk_header_bar_get_title(GTK_HEADER_BAR(c().captionBar)),
               kCaption);
  EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(c().link)),
               "项目主页: feed-collector");
  EXPECT_STREQ(gtk_link_button_get_uri(GTK_LINK_BUTTON(c().link)),
               "https://feed-collector.example/");
  EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(
                   c().edit_boxes[EditBoxIndex(EditBox::编辑框_采集次数)])),
               "100");
  EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(
                   c().edit_boxes[EditBoxIndex(EditBox::编辑框_采集延时)])),
               "10");
  // The hidden box starts empty, read through the interface as GBK.
  EXPECT_EQ(window_->EditText(EditBox::编辑框_去重复), Text());
  // The check box starts ticked.
  EXPECT_TRUE(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(c().check_box)));
  EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(c().check_box)), "是否去重复");
  EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(c().collect_button)), "采集");
  EXPECT_FALSE(gtk_widget_has_default(c().collect_button));
  // Blanks in labels are shown as en spaces.
  EXPECT_EQ(LabelText(c().labels[LabelIndex(Label::透明标签1)]), "采集次数:");
  // Each blank in 透明标签2's caption shows as an en space, nine of them before the last word.
  EXPECT_EQ(LabelText(c().labels[LabelIndex(Label::透明标签2)]),
            "采集延时:\u2002\u2002\u2002\u2002\u2002\u2002\u2002\u2002\u2002"
            "毫秒");
  EXPECT_EQ(LabelText(c().labels[LabelIndex(kStatusLabel)]), "");

  GtkTreeView* list = GTK_TREE_VIEW(c().list);
  const struct {
    const char* header;
    int width;
  } columns[] = {{"ID", 50},        {"用户名", 100},   {"用户ID", 100},
                 {"作品ID", 100},   {"标题", 100},     {"发表时间", 100},
                 {"在线地址", 100}};
  // Seven columns, each with its title, fixed width and a clickable header.
  ASSERT_EQ(gtk_tree_view_get_n_columns(list), std::size(columns));
  for (int i = 0; i < static_cast<int>(std::size(columns)); ++i) {
    GtkTreeViewColumn* column = gtk_tree_view_get_column(list, i);
    EXPECT_STREQ(gtk_tree_view_column_get_title(column), columns[i].header);
    EXPECT_EQ(gtk_tree_view_column_get_fixed_width(column), columns[i].width);
    EXPECT_TRUE(gtk_tree_view_column_get_clickable(column));
  }
  EXPECT_EQ(gtk_tree_view_get_grid_lines(list), GTK_TREE_VIEW_GRID_LINES_BOTH);
  EXPECT_EQ(gtk_tree_selection_get_mode(gtk_tree_view_get_selection(list)),
            GTK_SELECTION_SINGLE);
  EXPECT_EQ(window_->RowCount(ListBox::超级列表框1), 0);

  // Character wrapping lets a long id break anywhere in the hidden box.
  EXPECT_EQ(gtk_text_view_get_wrap_mode(
                GTK_TEXT_VIEW(c().edit_boxes[EditBoxIndex(kSeenIdBox)])),
            GTK_WRAP_CHAR);
}

// Tab visits the edit boxes (the hidden one too), the check box, the button
// and the list, and never a label or the hyperlink box.
TEST_F(GtkMainWindowTest, TabReachesEveryInputControlAndTheHiddenBox) {
  RunShown(*window_, [&] {
    // The walk starts and ends at the button, which is not itself recorded.
    gtk_widget_grab_focus(c().collect_button);
    std::vector<GtkWidget*> visited;
    // Twelve steps bound the walk in case the focus never comes back to the button.
    for (int i = 0; i < 12; ++i) {
      // What Tab does, without a synthetic key event: those are lost now
      // and then while other test windows come and go on the display.
      g_signal_emit_by_name(c().window, "move-focus", GTK_DIR_TAB_FORWARD);
      GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(c().window));
      if (focus == c().collect_button) break;
      visited.push_back(focus);
    }
    auto visits = [&](GtkWidget* w) {
      return std::count(visited.begin(), visited.end(), w) == 1;
    };
    // Five entries, each control counted exactly once, means no label or link took the focus and
    // nothing was visited twice.
    EXPECT_EQ(visited.size(), 5u);
    EXPECT_TRUE(visits(c().edit_boxes[EditBoxIndex(EditBox::编辑框_采集次数)]));
    EXPECT_TRUE(visits(c().edit_boxes[EditBoxIndex(EditBox::编辑框_采集延时)]));
    EXPECT_TRUE(visits(c().edit_boxes[EditBoxIndex(kSeenIdBox)]));
    EXPECT_TRUE(visits(c().check_box));
    EXPECT_TRUE(visits(c().list));
    window_->Quit();
  });
}

TEST_F(GtkMainWindowTest, TypingIntoTheHiddenBoxChangesTheSeenIdList) {
  RunShown(*window_, [&] {
    // Setting the text first gives the box a known start, so the typed keys must land behind
    // "7\r\n".
    window_->SetEditText(EditBox::编辑框_去重复, Text("7\r\n"));
    uint64_t before = window_->EditTextRevision(EditBox::编辑框_去重复);
    gtk_widget_grab_focus(c().edit_boxes[EditBoxIndex(kSeenIdBox)]);
    for (guint key : {GDK_KEY_4, GDK_KEY_2, GDK_KEY_Return}) {
      SendKey(c().window, key);
    }
    // Return in the box comes back through the interface as "\r\n".
    EXPECT_EQ(window_->EditText(EditBox::编辑框_去重复), Text("7\r\n42\r\n"));
    // Only an increase is required, since each key may count as a separate change.
    EXPECT_GT(window_->EditTextRevision(EditBox::编辑框_去重复), before);
    window_->Quit();
  });
}

// The user left the cursor at the top of the seen-id list and the box;
// however the focus comes back, what is typed next goes behind the last
// id, with real key presses all the way.
TEST_F(GtkMainWindowTest,
       TypingAfterTheFocusReturnsToTheHiddenBoxAddsToTheList) {
  RealKeyboard keyboard(c().window);
  // Without XTest no real keys can be made, so the test is skipped.
  if (!keyboard.available()) GTEST_SKIP() << "no XTest on this display";
  using Pick = GtkWidget* (*)(const MainWindowControls&);
  struct Case {
    const char* how;
    Pick from;        // the control the focus comes from
    KeySym modifier;  // held while Tab is pressed
    int tabs;  // how many presses reach the box; none: the program moves it
  };
  const Case cases[] = {
      {"Tab from 编辑框_采集延时",
       [](const MainWindowControls& w) {
         return w.edit_boxes[EditBoxIndex(EditBox::编辑框_采集延时)];
       },
       NoSymbol, 1},
      // Backwards the list's column headers come first.
      {"Shift+Tab from 超级列表框1",
       [](const MainWindowControls& w) { return w.list; }, XK_Shift_L, 2},
      {"focus given by the program",
       [](const MainWindowControls& w) { return w.collect_button; }, NoSymbol,
       0},
  };
  // Each case starts from these three ids, and the expected result is them followed by "42", with
  // no line break after it.
  const Text ids("11\r\n22\r\n33\r\n");
  GtkWidget* box = c().edit_boxes[EditBoxIndex(kSeenIdBox)];
  GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(box));
  auto focus = [&] { return gtk_window_get_focus(GTK_WINDOW(c().window)); };
  auto cursor_at_start = [&] {
    GtkTextIter cursor;
    gtk_text_buffer_get_iter_at_mark(buffer, &cursor,
                                     gtk_text_buffer_get_insert(buffer));
    return gtk_text_iter_is_start(&cursor) != FALSE;
  };
  auto text = [&] { return window_->EditText(EditBox::编辑框_去重复); };
  // The steps sit in their own lambda so that a failed ASSERT returns only from it, and the shown
  // callback still calls Quit.
  auto run = [&] {
    ASSERT_TRUE(keyboard.TakeFocus());
    for (const Case& each : cases) {
      SCOPED_TRACE(each.how);
      window_->SetEditText(EditBox::编辑框_去重复, ids);
      gtk_widget_grab_focus(box);
      // Ctrl+Home puts the cursor at the start of the text, the place a user might leave it;
      // PumpUntil waits until the real key has been handled.
      keyboard.Press(XK_Home, XK_Control_L);
      ASSERT_TRUE(PumpUntil(cursor_at_start));
      gtk_widget_grab_focus(each.from(c()));
      for (int i = 0; i < each.tabs; ++i) {
        GtkWidget* before = focus();
        keyboard.Press(XK_Tab, each.modifier);
        // Waiting for the focus to move keeps each Tab from being sent before GTK has handled the
        // one before it.
        ASSERT_TRUE(PumpUntil([&] { return focus() != before; }));
      }
      // With no Tab count, the program moves the focus itself.
      if (each.tabs == 0) gtk_widget_grab_focus(box);
      ASSERT_EQ(focus(), box) << "the focus is on "
                              << (focus() ? G_OBJECT_TYPE_NAME(focus()) : "-");
      keyboard.Press(XK_4);
      keyboard.Press(XK_2);
      // XTest keys arrive through the server later, so the test waits for "42" to show up in the
      // text.
      EXPECT_TRUE(PumpUntil(
          [&] { return text().view().find("42") != std::string::npos; }));
      // Despite the cursor at the start, the digits go behind the last id.
      EXPECT_EQ(text(), ConcatText(ids, "42"));
    }
  };
  RunShown(*window_, [&] {
    run();
    window_->Quit();
  });
}

// Each control gets a window of its own, so that one close cannot hide
// another.
TEST_F(GtkMainWindowTest, EscapeClosesTheWindowFromEveryControl) {
  using Pick = GtkWidget* (*)(const MainWindowControls&);
  const std::pair<const char*, Pick> cases[] = {
      {"编辑框_采集次数",
       [](const MainWindowControls& w) {
         return w.edit_boxes[EditBoxIndex(EditBox::编辑框_采集次数)];
       }},
      {"编辑框_采集延时",
       [](const MainWindowControls& w) {
         return w.edit_boxes[EditBoxIndex(EditBox::编辑框_采集延时)];
       }},
      {"编辑框_去重复",
       [](const MainWindowControls& w) {
         return w.edit_boxes[EditBoxIndex(kSeenIdBox)];
       }},
      {"选择框_是否去重复",
       [](const MainWindowControls& w) { return w.check_box; }},
      {"按钮_采集",
       [](const MainWindowControls& w) { return w.collect_button; }},
      {"超级列表框1", [](const MainWindowControls& w) { return w.list; }},
  };
  // Each pass replaces |window_|, which destroys the window from the pass before.
  for (const auto& [name, pick] : cases) {
    window_ = CreateGtkMainWindow();
    ASSERT_TRUE(window_);
    int requests = 0;
    MainWindowEvents events;
    // Counts the requests and ends the loop; each control must give exactly one request for a
    // single Escape.
    events.closeRequested = [&] {
      ++requests;
      window_->Quit();
    };
    RunShown(
        *window_,
        [&] {
          GtkWidget* control = pick(c());
          gtk_widget_grab_focus(control);
          // If the focus did not move, the callback returns without sending Escape; RunShown's
          // guard then quits and the count of zero is reported.
          ASSERT_EQ(gtk_window_get_focus(GTK_WINDOW(c().window)), control);
          SendKey(c().window, GDK_KEY_Escape);
        },
        events);
    EXPECT_EQ(requests, 1) << name;
  }
}

// Without a handler, Escape and the close button end the loop themselves.
TEST_F(GtkMainWindowTest, UnhandledCloseEndsRunAndHidesTheWindow) {
  // Both ways run with no closeRequested handler; if the loop did not end by itself, RunShown's 20
  // s guard would report a failure.
  for (bool escape : {true, false}) {
    window_ = CreateGtkMainWindow();
    ASSERT_TRUE(window_);
    RunShown(*window_, [&] {
      if (escape) {
        gtk_widget_grab_focus(
            c().edit_boxes[EditBoxIndex(EditBox::编辑框_采集次数)]);
        SendKey(c().window, GDK_KEY_Escape);
      } else {
        gtk_window_close(GTK_WINDOW(c().window));
      }
    });
    EXPECT_FALSE(gtk_widget_get_visible(c().window)) << "escape " << escape;
  }
}

TEST_F(GtkMainWindowTest, HeaderClicksKeepRowsInInsertionOrder) {
  // Rows go in as b, a, c, with the same name in all seven cells, so any sort would change the
  // order.
  const char* const names[] = {"b", "a", "c"};
  for (const char* name : names) {
    // Rows are added before Run; the store passes them to the widgets once the loop runs.
    int row = window_->InsertRow(ListBox::超级列表框1);
    for (int column = 0; column < 7; ++column) {
      window_->SetCellText(ListBox::超级列表框1, row, column, Text(name));
    }
  }
  RunShown(*window_, [&] {
    GtkTreeView* list = GTK_TREE_VIEW(c().list);
    // Two clicks on every header would give ascending and then descending order on a sortable
    // column.
    for (int round = 0; round < 2; ++round) {
      for (int column = 0; column < 7; ++column) {
        gtk_tree_view_column_clicked(gtk_tree_view_get_column(list, column));
      }
    }
    window_->Quit();
  });
  // Read after Run has returned, on the thread that was the window thread.
  for (int row = 0; row < 3; ++row) {
    EXPECT_EQ(CellText(c().rows, row, 1), names[row]);
  }
  gint sort_column;
  GtkSortType order;
  // False means the store has no sort column set, so the clicks sorted nothing.
  EXPECT_FALSE(gtk_tree_sortable_get_sort_column_id(
      GTK_TREE_SORTABLE(c().rows), &sort_column, &order));
}

// False when the list shows no rows at all, for instance when it is empty.
bool RowInView(GtkWidget* list, int row) {
  GtkTreePath* first = nullptr;
  GtkTreePath* last = nullptr;
  if (!gtk_tree_view_get_visible_range(GTK_TREE_VIEW(list), &first, &last)) {
    return false;
  }
  bool in_view = gtk_tree_path_get_indices(first)[0] <= row &&
                 row <= gtk_tree_path_get_indices(last)[0];
  gtk_tree_path_free(first);
  gtk_tree_path_free(last);
  return in_view;
}

// The list has scrolled by the time the operation returns, also right
// after rows were added.
TEST_F(GtkMainWindowTest, MakeRowVisibleScrollsBeforeItReturns) {
  RunShown(*window_, [&] {
    // The rows are added on the window thread just before scrolling, so MakeRowVisible has to
    // bring pending rows and layout up to date before it returns.
    for (int i = 0; i < 200; ++i) {
      int row = window_->InsertRow(ListBox::超级列表框1);
      window_->SetCellText(ListBox::超级列表框1, row, 0, NumberToText(row));
    }
    window_->MakeRowVisible(ListBox::超级列表框1, 199);
    EXPECT_TRUE(RowInView(c().list, 199));
    // With 200 rows the 312-pixel frame cannot show both ends, so scrolling to the last row must
    // push the first out of view.
    EXPECT_FALSE(RowInView(c().list, 0));
    window_->MakeRowVisible(ListBox::超级列表框1, 3);
    EXPECT_TRUE(RowInView(c().list, 3));
    EXPECT_FALSE(RowInView(c().list, 199));
    window_->Quit();
  });
}

// Every control operation from a thread other than the window's, checked
// against the widgets afterwards.
// The status line is cut by the window, measured in the label's font:
// the counts stay whole, a cut reason ends in "…)", and Pango never has to
// put an ellipsis of its own anywhere.
TEST_F(GtkMainWindowTest, TheStatusLineIsCutToTheLabelAndNoFurther) {
  std::string wide_characters;
  for (int i = 0; i < 300; ++i) wide_characters += "操";
  struct Case {
    const char* what;
    RunTally failures;
    bool cut;
  } cases[] = {
      {"a reason that fits",
       {.fetchesFailed = 2, .lastFetchShortFailure = Gbk("操作太快了")},
       false},
      {"three failures and a long reason",
       {.unstored = 12,
        .seenIdsUnstored = true,
        .fetchesFailed = 3,
        .lastFetchShortFailure =
            Gbk("711 127.0.0.1:9 发送请求失败! 发送请求失败!")},
       true},
      {"300 wide letters",
       {.fetchesFailed = 1,
        .lastFetchShortFailure = Text(std::string(300, 'W'))},
       true},
      {"300 double-byte characters",
       {.fetchesFailed = 1,
        .lastFetchShortFailure = Gbk(wide_characters.c_str())},
       true},
  };
  // As the label shows blanks.
  auto shownAs = [](const Text& gbk) {
    // Changes each ASCII blank to U+2002; no byte of a multi-byte UTF-8 character equals a blank,
    // so only real blanks change.
    std::string shown;
    for (char ch : GbkToUtf8(gbk)) {
      shown += ch == ' ' ? std::string("\u2002") : std::string(1, ch);
    }
    return shown;
  };
  auto has = [](const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
  };
  RunShown(*window_, [&] {
    GtkWidget* label = c().labels[LabelIndex(kStatusLabel)];
    for (const Case& t : cases) {
      SCOPED_TRACE(t.what);
      // The caption is set on the window thread and read back at once, so it must reach the label
      // before SetLabelCaption returns.
      Text line = StatusLine(35, t.failures);
      window_->SetLabelCaption(kStatusLabel, line);
      std::string shown = LabelText(label);
      if (!t.cut) {
        // A line that fits is shown whole, apart from the en spaces.
        EXPECT_EQ(shown, shownAs(line));
      } else {
        // Every count, in one form or another, then a cut reason.
        EXPECT_EQ(shown.rfind(shownAs(Gbk("采集到:35 条")), 0), 0u) << shown;
        if (t.failures.unstored > 0) {
          EXPECT_TRUE(has(shown, ":12")) << shown;
        }
        if (t.failures.seenIdsUnstored) {
          EXPECT_TRUE(has(shown, "去重")) << shown;
        }
        // The fetch failure count follows a colon.
        EXPECT_TRUE(has(shown, ":" + std::to_string(t.failures.fetchesFailed)))
            << shown;
        // The last four bytes are the three-byte UTF-8 ellipsis and the closing parenthesis.
        EXPECT_EQ(shown.substr(shown.size() - 4), "\u2026)") << shown;
      }
      // Pango's own ellipsis would mean the window left text wider than the label.
      EXPECT_FALSE(
          pango_layout_is_ellipsized(gtk_label_get_layout(GTK_LABEL(label))))
          << shown;
    }
    window_->Quit();
  });
}

TEST_F(GtkMainWindowTest, OperationsFromAnotherThreadReachTheWidgets) {
  const Text long_id(std::string(300, '9'));
  std::thread worker;
  MainWindowEvents events;
  // created runs on the window thread before the window is shown; the worker then uses only the
  // interface, while the window thread serves it.
  events.created = [&] {
    EXPECT_FALSE(gtk_widget_get_visible(c().window));
    worker = std::thread([&] {
      MainWindow& w = *window_;
      EXPECT_EQ(w.EditText(EditBox::编辑框_采集次数), Text("100"));
      EXPECT_EQ(w.EditText(EditBox::编辑框_采集延时), Text("10"));
      EXPECT_TRUE(w.IsChecked(CheckBox::选择框_是否去重复));

      // The program's own change advances the revision by exactly one,
      // though GTK sees a deletion and an insertion.
      uint64_t revision = w.EditTextRevision(EditBox::编辑框_采集延时);
      w.SetEditText(EditBox::编辑框_采集延时, Gbk("五十"));
      EXPECT_EQ(w.EditText(EditBox::编辑框_采集延时), Gbk("五十"));
      // One call counts as one revision, although the buffer sees a deletion and then an
      // insertion.
      EXPECT_EQ(w.EditTextRevision(EditBox::编辑框_采集延时), revision + 1);
      w.AppendEditText(EditBox::编辑框_采集次数, Text("7"));
      // Appending "7" to "100" gives "1007".
      EXPECT_EQ(w.EditText(EditBox::编辑框_采集次数), Text("1007"));

      revision = w.EditTextRevision(EditBox::编辑框_去重复);
      w.SetEditText(EditBox::编辑框_去重复, Text("1\r\n"));
      w.SetEditText(EditBox::编辑框_去重复, Text("1\r\n"));
      w.AppendEditText(EditBox::编辑框_去重复, ConcatText(long_id, "\r\n"));
      EXPECT_EQ(w.EditText(EditBox::编辑框_去重复),
                ConcatText("1\r\n", long_id, "\r\n"));
      // Two sets of the same text and one append add three, so every call counts even when the
      // text does not change.
      EXPECT_EQ(w.EditTextRevision(EditBox::编辑框_去重复), revision + 3);

      w.SetLabelCaption(Label::透明标签3, Gbk("采集到:2 条"));
      // New rows get indices in order, starting at zero.
      EXPECT_EQ(w.InsertRow(ListBox::超级列表框1), 0);
      EXPECT_EQ(w.InsertRow(ListBox::超级列表框1), 1);
      EXPECT_EQ(w.RowCount(ListBox::超级列表框1), 2);
      for (int column = 0; column < 7; ++column) {
        w.SetCellText(ListBox::超级列表框1, 1, column,
                      ConcatText(Gbk("列"), NumberToText(column)));
      }
      // Out of range: ignored.
      w.SetCellText(ListBox::超级列表框1, 2, 0, Text("x"));
      // Row 2 is past the two rows and column 7 is past the seven columns, so neither call changes
      // any cell.
      w.SetCellText(ListBox::超级列表框1, 0, 7, Text("x"));
      w.MakeRowVisible(ListBox::超级列表框1, 1);
      // Row 5 does not exist; the test only needs the call to return.
      w.MakeRowVisible(ListBox::超级列表框1, 5);
      w.Hide();
      // The window keeps answering calls after Hide.
      EXPECT_EQ(w.RowCount(ListBox::超级列表框1), 2) << "serves while hidden";
      w.Quit();
    });
  };
  // The shown callback does nothing; the worker's Quit ends the loop, and Run's exit code must be
  // 0.
  EXPECT_EQ(RunShown(*window_, [] {}, events), 0);
  worker.join();

  EXPECT_FALSE(gtk_widget_get_visible(c().window));
  // The blank in the caption reaches the label as an en space.
  EXPECT_EQ(LabelText(c().labels[LabelIndex(kStatusLabel)]),
            "采集到:2\u2002条");
  for (int column = 0; column < 7; ++column) {
    // Row 0 was never filled, so every one of its cells is empty.
    EXPECT_EQ(CellText(c().rows, 0, column), "");
    EXPECT_EQ(CellText(c().rows, 1, column),
              "列" + std::to_string(column));
  }
}

TEST_F(GtkMainWindowTest, OperationsAfterTheLoopEndedReturnEmptyAtOnce) {
  window_->InsertRow(ListBox::超级列表框1);
  // Quitting from created ends the loop almost as soon as it starts.
  window_->Run(OnCreated([&] { window_->Quit(); }));
  // Every read answers empty, zero, false or -1, and every change does nothing, without waiting
  // for a loop that no longer runs.
  auto check = [&] {
    MainWindow& w = *window_;
    EXPECT_EQ(w.EditText(EditBox::编辑框_采集次数), Text());
    EXPECT_EQ(w.EditTextRevision(EditBox::编辑框_去重复), 0u);
    EXPECT_FALSE(w.IsChecked(CheckBox::选择框_是否去重复));
    EXPECT_EQ(w.RowCount(ListBox::超级列表框1), 0);
    EXPECT_EQ(w.InsertRow(ListBox::超级列表框1), -1);
    w.SetEditText(EditBox::编辑框_去重复, Text("1"));
    w.AppendEditText(EditBox::编辑框_去重复, Text("1"));
    w.SetLabelCaption(Label::透明标签3, Text("1"));
    w.SetCellText(ListBox::超级列表框1, 0, 0, Text("1"));
    w.MakeRowVisible(ListBox::超级列表框1, 0);
    w.Hide();
  };
  check();
  // The same calls from another thread must also return at once.
  std::thread(check).join();
  // The row added before Run reached the store, while RowCount above gave 0: after the end,
  // answers come from neither the store nor the widgets.
  EXPECT_EQ(gtk_tree_model_iter_n_children(GTK_TREE_MODEL(c().rows), nullptr),
            1);
  // SetCellText after the end left the cell empty.
  EXPECT_EQ(CellText(c().rows, 0, 0), "");
}

// Callers waiting for the window's thread when its loop ends are released
// without their work being done, and later callers return at once.
TEST_F(GtkMainWindowTest, EndOfLoopReleasesWaitingCallers) {
  struct Caller {
    std::thread thread;
    std::atomic<bool> returned{false};
    // Starts true, so false can only come from ReadEditText's answer.
    bool read = true;  // what ReadEditText answered
  };
  std::array<Caller, 3> callers;
  Text read_text("untouched");
  window_->Run(OnCreated([&] {
    // The window's thread is busy here, so every call waits for it.
    for (size_t i = 0; i < callers.size(); ++i) {
      Caller& caller = callers[i];
      // |i| is copied per thread; |caller| refers to an element of |callers|, which outlives every
      // join.
      caller.thread = std::thread([&, i] {
        if (i == 0) {
          caller.read = window_->ReadEditText(EditBox::编辑框_采集次数,
                                              read_text);
        } else {
          window_->SetEditText(EditBox::编辑框_采集延时, Text("55"));
        }
        caller.returned = true;
      });
    }
    // The window thread sleeps inside created, so no hand-off can run and none of the callers may
    // have returned.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    for (const Caller& caller : callers) EXPECT_FALSE(caller.returned);
    // The loop ends with the three hand-offs still undone.
    window_->Quit();
  }));
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  bool all_returned = false;
  // Polls every 5 ms for up to 5 s until every caller has returned.
  while (!all_returned && std::chrono::steady_clock::now() < deadline) {
    all_returned = std::all_of(callers.begin(), callers.end(),
                               [](const Caller& c) { return c.returned.load(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (!all_returned) {
    ADD_FAILURE() << "a caller still waits after the loop ended";
    // Nothing may be torn down under it.
    for (Caller& caller : callers) caller.thread.detach();
    (void)window_.release();
    return;
  }
  for (Caller& caller : callers) caller.thread.join();
  // The waiting read answered false and left its output as it was.
  EXPECT_FALSE(callers[0].read);
  EXPECT_EQ(read_text, Text("untouched"));
  // The waiting sets never ran, so the box still holds its starting text.
  EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(
                   c().edit_boxes[EditBoxIndex(EditBox::编辑框_采集延时)])),
               "10");
  // After the end, at once.
  Text after("untouched");
  // A read after the end answers false at once and leaves its output untouched.
  EXPECT_FALSE(window_->ReadEditText(EditBox::编辑框_采集次数, after));
  EXPECT_EQ(after, Text("untouched"));
}

}  // namespace
}  // namespace feed
