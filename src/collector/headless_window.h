// A main window without a screen, for collecting where there is no display
// (a scheduler, a server). No toolkit is involved: it keeps the boxes'
// texts and revisions and the check box in memory under one lock, and the
// list and captions in a display store, so every control operation takes
// effect at once on any thread and never waits for the loop.
//
// Its loop serves what the window's user does; here that comes from the
// program, not from a mouse: a press of the collect button, a request to
// close (a signal), and, like any window, the seen-id box taking and
// losing the keyboard focus. Each runs its handler on the loop's thread,
// in the order asked.
//
// The list shows one row at a time: the last one made visible (at first
// the first row). Nobody reads its cells, so it keeps only the newest
// row's (what a test looks at): its memory does not grow with the rows.

#ifndef FEED_COLLECTOR_COLLECTOR_HEADLESS_WINDOW_H_
#define FEED_COLLECTOR_COLLECTOR_HEADLESS_WINDOW_H_

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "collector/headless_settings.h"
#include "collector/display_store.h"
#include "collector/seen_id_box_fill.h"
#include "collector/main_window.h"

namespace feed {

class HeadlessWindow : public MainWindow {
 public:
  // The boxes and the check box start as |settings| say; the window's
  // thread is the one that calls Run.
  explicit HeadlessWindow(const HeadlessSettings& settings = {});

  // MainWindow.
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
  void ShowSeenIdsFrom(SeenIdView& view) override;
  int Run(const MainWindowEvents& events) override;  // returns 0
  void Hide() override;
  void Quit() override;

  // The user's side. Any thread, never waits: each is queued to the loop
  // (also before Run starts; dropped once the loop has ended, and when Quit
  // comes first).
  // The collect button: events.collectClicked.
  void ClickCollect();
  // The close button: events.closeRequested, or the loop ends when that is
  // not handled.
  void RequestClose();
  // The check box, clicked.
  void ToggleCheckBox();
  // The keyboard focus comes to the seen-id box (filled from its view),
  // and leaves it (the user's edits handed back, the box emptied).
  void FocusSeenIdBox();
  void LeaveSeenIdBox();
  // Replaces the focused seen-id box's whole text, as typing over its
  // selection does (taking the focus there first).
  void TypeOverSeenIdBox(const Text& text);
  // Waits until the loop has taken everything queued before, or has ended;
  // returns at once while the loop is not running.
  void WaitUntilServed();

  // What the window shows. Any thread, never waits; unaffected by the
  // loop's end.
  // Empty for any row but the newest (see above).
  Text CellText(int row, int column) const;
  Text LabelCaption(Label label) const;
  int RowsShown() const;
  bool IsRowInView(int row) const;
  bool IsShown() const;

 private:
  void Post(std::function<void()> work);
  // On the loop's thread.
  void FocusSeenIdBoxNow();
  void LeaveSeenIdBoxNow();
  uint64_t SeenIdBoxRevision();

  // The loop's queue: what the user asked for, not yet taken.
  mutable std::mutex queue_mutex_;
  std::condition_variable queue_changed_;
  std::deque<std::function<void()>> queue_;
  bool serving_ = false;  // the loop is running a queued action
  bool running_ = false;
  bool ended_ = false;
  bool quit_ = false;
  MainWindowEvents events_;
  SeenIdBoxFill seen_id_box_;  // the loop's thread

  // What the window shows. Never held while a handler or the view runs.
  mutable std::mutex state_mutex_;
  bool closed_ = false;  // the loop has ended: operations do nothing
  std::map<EditBox, std::string> edit_texts_;
  std::map<EditBox, uint64_t> revisions_;
  bool checked_ = true;
  bool shown_ = false;
  DisplayStore display_{DisplayStore::CellsKept::kNewestRowOnly};
};

}  // namespace feed

#endif  // FEED_COLLECTOR_COLLECTOR_HEADLESS_WINDOW_H_
