#include "collector/main_window_gtk.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "collector/control_texts_gtk.h"
#include "collector/display_store.h"
#include "collector/seen_id_box_fill.h"
#include "collector/list_row_pin_gtk.h"
#include "collector/main_window_controls_gtk.h"
#include "collector/status_line.h"
#include "collector/window_thread_handoff_gtk.h"
#include "text/code_page.h"

namespace feed {
namespace {

class GtkMainWindowImpl final : public GtkMainWindow {
 public:
  GtkMainWindowImpl();
  ~GtkMainWindowImpl() override;

  const MainWindowControls& controls() const override { return c_; }
  bool LoopEnded() const override { return handoff_.closed(); }

  bool ReadEditText(EditBox box, Text& text) override;
  uint64_t EditTextRevision(EditBox box) override;
  void SetEditText(EditBox box, const Text& text) override;
  void AppendEditText(EditBox box, const Text& text) override;
  bool IsChecked(CheckBox box) override;
  void SetLabelCaption(Label label, const Text& caption) override;
  int InsertRow(ListBox list) override;
  int RowCount(ListBox list) override;
  void SetCellText(ListBox list, int row, int column,
                   const Text& text) override;
  void MakeRowVisible(ListBox list, int row) override;
  void ShowSeenIdsFrom(SeenIdView& view) override {
    seen_id_box_.ShowFrom(view);
  }

  int Run(const MainWindowEvents& events) override;
  void Hide() override;
  void Quit() override;

 private:
  // Shows the display state in the widgets: at once on the window's
  // thread, otherwise soon, on it.
  void DisplayChanged();
  void ScheduleDisplayUpdateLocked();
  // Brings a batch of the display store to the widgets; true when more is
  // left for the next update (already scheduled).
  bool ShowDisplayState();
  // Removes an update still to come.
  void DropDisplayUpdate();
  // Makes the program's change of |box|'s text; bumps its revision once.
  void ChangeText(EditBox box, const std::function<void()>& change);

  // The user asked to close (close button, Escape). Window thread.
  void CloseRequested();
  static gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean OnKeyPress(GtkWidget*, GdkEventKey* event, gpointer self);
  static gboolean OnSeenIdFocusIn(GtkWidget* view, GdkEventFocus*,
                                  gpointer self);
  static gboolean OnSeenIdFocusOut(GtkWidget*, GdkEventFocus*, gpointer self);
  // The seen-id box takes the list from its view, and hands it back.
  void FillSeenIdBox();
  void EmptySeenIdBox();
  // Sets the seen-id box's text without counting it as a change.
  void ReplaceSeenIdsQuietly(const std::string& utf8);
  uint64_t SeenIdBoxRevision() const;
  static void OnCollectClicked(GtkButton*, gpointer self);
  static void OnTextChanged(gpointer, gpointer revision);
  static void OnToggled(GtkToggleButton* box, gpointer checked);

  MainWindowControls c_;
  WindowThreadHandoff handoff_;
  MainWindowEvents events_;
  std::atomic<bool> quit_{false};
  // Kept current by the window thread as it changes the controls, so that
  // reading them costs no hand-off: indexed by EditBox, bumped by every
  // change of the box's text; the check box's state.
  std::array<std::atomic<uint64_t>, kEditBoxCount> revisions_{};
  std::array<gpointer, kEditBoxCount>
      text_owners_{};  // the entry or the text buffer
  std::array<gulong, kEditBoxCount> changed_handlers_{};
  std::atomic<bool> checked_{false};
  // The rows and label captions as the program set them (UTF-8), brought
  // to the widgets on the window's thread: at once when set there,
  // otherwise in one update a little later for everything set meanwhile,
  // so that a row or a status line costs no wait for the window's thread.
  // The caller sees its own change at once (RowCount), and whatever reads
  // the widgets through the window's loop finds them up to date.
  DisplayStore display_;
  std::mutex source_mutex_;
  guint display_source_ = 0;  // the update to come, if any; source_mutex_
  // The rows the list store has. Window thread.
  int rows_shown_ = 0;
  ListRowPin row_pin_;         // window thread
  SeenIdBoxFill seen_id_box_;  // window thread
};

GtkMainWindowImpl::GtkMainWindowImpl()
    : c_(BuildMainWindowControls()), row_pin_(c_.list, c_.window) {
  g_signal_connect(c_.window, "delete-event", G_CALLBACK(OnDelete), this);
  g_signal_connect(c_.window, "key-press-event", G_CALLBACK(OnKeyPress), this);
  g_signal_connect(c_.edit_boxes[EditBoxIndex(kSeenIdBox)], "focus-in-event",
                   G_CALLBACK(OnSeenIdFocusIn), this);
  g_signal_connect(c_.edit_boxes[EditBoxIndex(kSeenIdBox)], "focus-out-event",
                   G_CALLBACK(OnSeenIdFocusOut), this);
  g_signal_connect(c_.collect_button, "clicked", G_CALLBACK(OnCollectClicked),
                   this);
  for (EditBox box :
       {EditBox::编辑框_采集次数, EditBox::编辑框_采集延时, kSeenIdBox}) {
    size_t i = static_cast<size_t>(box);
    text_owners_[i] = TextHolderOf(c_, box);
    changed_handlers_[i] =
        g_signal_connect(text_owners_[i], "changed",
                         G_CALLBACK(OnTextChanged), &revisions_[i]);
  }
  checked_ = gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(c_.check_box));
  g_signal_connect(c_.check_box, "toggled", G_CALLBACK(OnToggled), &checked_);
}

GtkMainWindowImpl::~GtkMainWindowImpl() {
  handoff_.Close();
  DropDisplayUpdate();
  gtk_widget_destroy(c_.window);
}

void GtkMainWindowImpl::DropDisplayUpdate() {
  std::lock_guard<std::mutex> lock(source_mutex_);
  if (display_source_ == 0) return;
  if (GSource* source = g_main_context_find_source_by_id(nullptr, display_source_)) {
    g_source_destroy(source);
  }
  display_source_ = 0;
}

bool GtkMainWindowImpl::ReadEditText(EditBox box, Text& text) {
  std::string utf8;
  if (!handoff_.Call([&] { utf8 = EditBoxText(c_, box); })) return false;
  text = Utf8ViewToGbk(utf8);
  return true;
}

uint64_t GtkMainWindowImpl::EditTextRevision(EditBox box) {
  if (handoff_.closed()) return 0;
  return revisions_[static_cast<size_t>(box)].load();
}

void GtkMainWindowImpl::ChangeText(EditBox box,
                                   const std::function<void()>& change) {
  // GTK reports a replacement as a deletion and an insertion; the program's
  // own change counts once, so that a caller can tell it from the user's.
  size_t i = static_cast<size_t>(box);
  g_signal_handler_block(text_owners_[i], changed_handlers_[i]);
  change();
  g_signal_handler_unblock(text_owners_[i], changed_handlers_[i]);
  ++revisions_[i];
}

void GtkMainWindowImpl::SetEditText(EditBox box, const Text& text) {
  std::string utf8 = GbkToUtf8(text);
  handoff_.Call(
      [&] { ChangeText(box, [&] { SetEditBoxText(c_, box, utf8); }); });
}

void GtkMainWindowImpl::AppendEditText(EditBox box, const Text& text) {
  std::string utf8 = GbkToUtf8(text);
  handoff_.Call(
      [&] { ChangeText(box, [&] { AppendEditBoxText(c_, box, utf8); }); });
}

bool GtkMainWindowImpl::IsChecked(CheckBox) {
  return !handoff_.closed() && checked_.load();
}

void GtkMainWindowImpl::SetLabelCaption(Label label, const Text& caption) {
  if (handoff_.closed()) return;
  display_.SetCaption(label, GbkToUtf8(caption));
  DisplayChanged();
}

int GtkMainWindowImpl::InsertRow(ListBox) {
  if (handoff_.closed()) return -1;
  int index = display_.AddRow();
  DisplayChanged();
  return index;
}

int GtkMainWindowImpl::RowCount(ListBox) {
  return handoff_.closed() ? 0 : display_.RowCount();
}

void GtkMainWindowImpl::SetCellText(ListBox, int row, int column,
                                    const Text& text) {
  if (!handoff_.closed() && display_.SetCell(row, column, GbkToUtf8(text))) {
    DisplayChanged();
  }
}

void GtkMainWindowImpl::MakeRowVisible(ListBox, int row) {
  if (!handoff_.closed() && display_.ShowRow(row)) DisplayChanged();
}

void GtkMainWindowImpl::DisplayChanged() {
  if (handoff_.OnOwningThread()) {
    while (ShowDisplayState()) {
    }
    return;
  }
  std::lock_guard<std::mutex> lock(source_mutex_);
  ScheduleDisplayUpdateLocked();
}

void GtkMainWindowImpl::ScheduleDisplayUpdateLocked() {
  // One update brings all changes; none once the loop is over (its end
  // showed them).
  if (display_source_ != 0 || handoff_.closed()) return;
  GSource* source = g_idle_source_new();
  // Before anything else the loop does next, drawing included.
  g_source_set_priority(source, G_PRIORITY_HIGH_IDLE);
  g_source_set_callback(
      source,
      [](gpointer self) -> gboolean {
        static_cast<GtkMainWindowImpl*>(self)->ShowDisplayState();
        return G_SOURCE_REMOVE;
      },
      this, nullptr);
  display_source_ = g_source_attach(source, nullptr);
  g_source_unref(source);
}

bool GtkMainWindowImpl::ShowDisplayState() {
  // Rows go into the list a batch at a time, so that the window's loop is
  // never held up long by a run far ahead of it.
  constexpr int kRowsPerUpdate = 500;
  DisplayUpdate update;
  {
    // A change made after this update was taken schedules the next one.
    std::lock_guard<std::mutex> lock(source_mutex_);
    display_source_ = 0;
    update = display_.TakeUpdate(rows_shown_, kRowsPerUpdate);
    if (update.more) ScheduleDisplayUpdateLocked();
  }
  if (update.first_changed >= 0) {
    int row = update.first_changed;
    for (const DisplayRow& cells :
         display_.Rows(update.first_changed, update.last_changed + 1)) {
      SetListRow(c_, row++, cells);
    }
  }
  for (const DisplayRow& cells : display_.Rows(rows_shown_, update.rows)) {
    AppendListRow(c_, cells);
  }
  rows_shown_ = update.rows;
  for (Label label : {Label::透明标签1, Label::透明标签2, Label::透明标签3}) {
    const auto& caption =
        update.captions[static_cast<size_t>(LabelIndex(label))];
    if (!caption) continue;
    GtkWidget* widget = LabelOf(c_, label);
    if (label == kStatusLabel) {
      // Cut here, where the label's font and width are known; Pango's own
      // ellipsis would cut the failure counts before the reason.
      Text fitted = FitStatusLine(
          Utf8ViewToGbk(*caption), LabelRoom(widget), [&](const Text& line) {
            return LabelCaptionWidth(widget, GbkToUtf8(line).c_str());
          });
      SetLabelCaptionUtf8(widget, GbkToUtf8(fitted).c_str());
    } else {
      SetLabelCaptionUtf8(widget, caption->c_str());
    }
  }
  if (update.row_to_show >= 0) row_pin_.Show(update.row_to_show);
  return update.more;
}

int GtkMainWindowImpl::Run(const MainWindowEvents& events) {
  events_ = events;
  if (events_.created) events_.created();
  if (!quit_.load()) {
    gtk_widget_show(c_.window);
    row_pin_.WatchFrames();
    // Quit raises the flag and wakes the context, so no request to end is
    // lost, not even one made before the loop started.
    while (!quit_.load()) g_main_context_iteration(nullptr, TRUE);
  }
  // What the user typed into the seen-id box is not lost with the window,
  // and the widgets show the last changes.
  EmptySeenIdBox();
  handoff_.Close();
  DropDisplayUpdate();
  while (ShowDisplayState()) {
  }
  DropDisplayUpdate();
  gtk_widget_hide(c_.window);
  return 0;
}

void GtkMainWindowImpl::Hide() {
  handoff_.Call([&] { gtk_widget_hide(c_.window); });
}

void GtkMainWindowImpl::Quit() {
  quit_.store(true);
  g_main_context_wakeup(nullptr);
}

void GtkMainWindowImpl::CloseRequested() {
  if (events_.closeRequested) {
    events_.closeRequested();
    return;
  }
  gtk_widget_hide(c_.window);
  Quit();
}

gboolean GtkMainWindowImpl::OnDelete(GtkWidget*, GdkEvent*, gpointer self) {
  static_cast<GtkMainWindowImpl*>(self)->CloseRequested();
  return TRUE;  // the widgets live as long as this object
}

gboolean GtkMainWindowImpl::OnKeyPress(GtkWidget*, GdkEventKey* event,
                                       gpointer self) {
  // Seen here before any control: no control can claim Escape.
  if (event->keyval != GDK_KEY_Escape) return FALSE;
  static_cast<GtkMainWindowImpl*>(self)->CloseRequested();
  return TRUE;
}

void GtkMainWindowImpl::ReplaceSeenIdsQuietly(const std::string& utf8) {
  size_t i = static_cast<size_t>(kSeenIdBox);
  g_signal_handler_block(text_owners_[i], changed_handlers_[i]);
  SetEditBoxText(c_, kSeenIdBox, utf8);
  g_signal_handler_unblock(text_owners_[i], changed_handlers_[i]);
}

uint64_t GtkMainWindowImpl::SeenIdBoxRevision() const {
  return revisions_[static_cast<size_t>(kSeenIdBox)];
}

void GtkMainWindowImpl::FillSeenIdBox() {
  seen_id_box_.Fill(SeenIdBoxRevision(), [this](const Text& text) {
    ReplaceSeenIdsQuietly(GbkToUtf8(text));
  });
}

void GtkMainWindowImpl::EmptySeenIdBox() {
  seen_id_box_.Leave(
      SeenIdBoxRevision(),
      [this] { return Utf8ViewToGbk(EditBoxText(c_, kSeenIdBox)); },
      [this] { ReplaceSeenIdsQuietly(std::string()); });
}

gboolean GtkMainWindowImpl::OnSeenIdFocusOut(GtkWidget*, GdkEventFocus*,
                                             gpointer self) {
  static_cast<GtkMainWindowImpl*>(self)->EmptySeenIdBox();
  return FALSE;
}

gboolean GtkMainWindowImpl::OnSeenIdFocusIn(GtkWidget* view, GdkEventFocus*,
                                            gpointer self) {
  static_cast<GtkMainWindowImpl*>(self)->FillSeenIdBox();
  // Whatever brings the focus here, typing adds to the end of the list:
  // never in front of its first id or in the middle of one, however the
  // cursor was left.
  GtkTextView* text_view = GTK_TEXT_VIEW(view);
  GtkTextBuffer* buffer = gtk_text_view_get_buffer(text_view);
  GtkTextIter end;
  gtk_text_buffer_get_end_iter(buffer, &end);
  gtk_text_buffer_place_cursor(buffer, &end);  // no selection either
  gtk_text_view_scroll_mark_onscreen(text_view,
                                     gtk_text_buffer_get_insert(buffer));
  return FALSE;  // the view still shows its cursor and starts its input
}

void GtkMainWindowImpl::OnCollectClicked(GtkButton*, gpointer self) {
  auto* window = static_cast<GtkMainWindowImpl*>(self);
  if (window->events_.collectClicked) window->events_.collectClicked();
}

void GtkMainWindowImpl::OnTextChanged(gpointer, gpointer revision) {
  ++*static_cast<std::atomic<uint64_t>*>(revision);
}

void GtkMainWindowImpl::OnToggled(GtkToggleButton* box, gpointer checked) {
  *static_cast<std::atomic<bool>*>(checked) =
      gtk_toggle_button_get_active(box);
}

}  // namespace

std::unique_ptr<GtkMainWindow> CreateGtkMainWindow() {
  if (!gtk_init_check(nullptr, nullptr)) return nullptr;
  return std::make_unique<GtkMainWindowImpl>();
}

std::unique_ptr<MainWindow> CreateMainWindow() { return CreateGtkMainWindow(); }

}  // namespace feed
