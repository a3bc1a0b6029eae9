/*
 * Stands in for the main window with no screen: edit texts, the one check state, label captions
 * and list rows live in memory under state_mutex_. Run serves work given to Post one item at a
 * time, in order, on the calling thread until Quit. Actions such as ClickCollect, RequestClose or
 * TypeOverSeenIdBox are posted so they run on that loop thread like window events, and
 * WaitUntilServed lets a caller wait for the queue to drain. Once Run ends, posts are dropped,
 * reads fail and writes are ignored.
 */
#include "collector/headless_window.h"

#include <algorithm>
#include <utility>

namespace feed {

HeadlessWindow::HeadlessWindow(const HeadlessSettings& settings) {
  edit_texts_[EditBox::编辑框_采集次数] = settings.fetchCount.str();
  edit_texts_[EditBox::编辑框_采集延时] = settings.pauseMs.str();
  checked_ = settings.suppressDuplicates;
  display_.SetCaption(Label::透明标签1, form::kCountLabelCaption);
  display_.SetCaption(Label::透明标签2, form::kPauseLabelCaption);
}

bool HeadlessWindow::ReadEditText(EditBox box, Text& text) {
  std::lock_guard<std::mutex> lock(state_mutex_);
  // After Run has ended the box reads as unavailable and text is left unchanged.
  if (closed_) return false;
  text = Text(edit_texts_[box]);
  return true;
}

// Counts changes made by SetEditText, AppendEditText and TypeOverSeenIdBox; it stays readable
// after close.
uint64_t HeadlessWindow::EditTextRevision(EditBox box) {
  std::lock_guard<std::mutex> lock(state_mutex_);
  return revisions_[box];
}

void HeadlessWindow::SetEditText(EditBox box, const Text& text) {
  std::lock_guard<std::mutex> lock(state_mutex_);
  if (closed_) return;
  edit_texts_[box] = text.str();
  ++revisions_[box];
}

void HeadlessWindow::AppendEditText(EditBox box, const Text& text) {
  std::lock_guard<std::mutex> lock(state_mutex_);
  // Appending nothing leaves the revision as it is.
  if (closed_ || text.empty()) return;
  edit_texts_[box] += text.view();
  ++revisions_[box];
}

// Which box is asked is ignored: there is one check state, and it reads false after close.
bool HeadlessWindow::IsChecked(CheckBox) {
  std::lock_guard<std::mutex> lock(state_mutex_);
  if (closed_) return false;
  return checked_;
}

void HeadlessWindow::SetLabelCaption(Label label, const Text& caption) {
  std::lock_guard<std::mutex> lock(state_mutex_);
  if (closed_) return;
  display_.SetCaption(label, caption.str());
}

int HeadlessWindow::InsertRow(ListBox) {
  std::lock_guard<std::mutex> lock(state_mutex_);
  // -1 once closed; otherwise whatever display_.AddRow returns.
  if (closed_) return -1;
  return display_.AddRow();
}

int HeadlessWindow::RowCount(ListBox) {
  std::lock_guard<std::mutex> lock(state_mutex_);
  return closed_ ? 0 : display_.RowCount();
}

void HeadlessWindow::SetCellText(ListBox, int row, int column,
                                 const Text& text) {
  std::lock_guard<std::mutex> lock(state_mutex_);
  if (!closed_) display_.SetCell(row, column, text.str());
}

void HeadlessWindow::MakeRowVisible(ListBox, int row) {
  std::lock_guard<std::mutex> lock(state_mutex_);
  if (!closed_) display_.ShowRow(row);
}

void HeadlessWindow::ShowSeenIdsFrom(SeenIdView& view) {
  seen_id_box_.ShowFrom(view);
}

int HeadlessWindow::Run(const MainWindowEvents& events) {
  events_ = events;
  // Called before the loop starts, with no lock held.
  if (events_.created) events_.created();
  std::unique_lock<std::mutex> lock(queue_mutex_);
  running_ = true;
  {
    std::lock_guard<std::mutex> state(state_mutex_);
    shown_ = true;
  }
  while (true) {
    queue_changed_.wait(lock, [&] { return quit_ || !queue_.empty(); });
    // quit_ is checked before the queue, so work still queued at Quit is never run.
    if (quit_) break;
    std::function<void()> work = std::move(queue_.front());
    queue_.pop_front();
    serving_ = true;
    // The lock is released while the work runs, so it may Post or Quit without deadlock; serving_
    // keeps WaitUntilServed waiting meanwhile.
    lock.unlock();
    work();
    lock.lock();
    serving_ = false;
    queue_changed_.notify_all();
  }
  // What the user typed into the seen-id box is not lost with the loop.
  lock.unlock();
  LeaveSeenIdBoxNow();
  lock.lock();
  {
    std::lock_guard<std::mutex> state(state_mutex_);
    closed_ = true;
  }
  running_ = false;
  // ended_ makes later Posts drop their work and, with the notify below, releases any
  // WaitUntilServed.
  ended_ = true;
  queue_.clear();
  queue_changed_.notify_all();
  return 0;
}

void HeadlessWindow::Hide() {
  std::lock_guard<std::mutex> lock(state_mutex_);
  shown_ = false;
}

void HeadlessWindow::Quit() {
  std::lock_guard<std::mutex> lock(queue_mutex_);
  quit_ = true;
  queue_changed_.notify_all();
}

void HeadlessWindow::Post(std::function<void()> work) {
  std::unique_lock<std::mutex> lock(queue_mutex_);
  // Before Run starts, work is queued and served once the loop begins.
  if (ended_) return;
  queue_.push_back(std::move(work));
  queue_changed_.notify_all();
}

void HeadlessWindow::ClickCollect() {
  Post([this] {
    // events_ is read when the work runs, so a click posted before Run uses the events Run stores.
    if (events_.collectClicked) events_.collectClicked();
  });
}

void HeadlessWindow::RequestClose() {
  Post([this] {
    // Without a close handler, a close request ends the loop directly.
    if (events_.closeRequested) {
      events_.closeRequested();
    } else {
      Quit();
    }
  });
}

void HeadlessWindow::ToggleCheckBox() {
  Post([this] {
    std::lock_guard<std::mutex> lock(state_mutex_);
    checked_ = !checked_;
  });
}

void HeadlessWindow::FocusSeenIdBox() {
  Post([this] { FocusSeenIdBoxNow(); });
}

void HeadlessWindow::LeaveSeenIdBox() {
  Post([this] { LeaveSeenIdBoxNow(); });
}

void HeadlessWindow::TypeOverSeenIdBox(const Text& text) {
  Post([this, text] {
    // Focusing first fills the box from the view; the typed text then replaces it and counts as a
    // change, as a user's typing would.
    FocusSeenIdBoxNow();
    std::lock_guard<std::mutex> lock(state_mutex_);
    edit_texts_[kSeenIdBox] = text.str();
    ++revisions_[kSeenIdBox];
  });
}

void HeadlessWindow::WaitUntilServed() {
  std::unique_lock<std::mutex> lock(queue_mutex_);
  queue_changed_.wait(lock, [&] {
    // Returns when the loop has ended, is not running, or has nothing queued or in progress.
    return ended_ || !running_ || (queue_.empty() && !serving_);
  });
}

uint64_t HeadlessWindow::SeenIdBoxRevision() {
  std::lock_guard<std::mutex> lock(state_mutex_);
  return revisions_[kSeenIdBox];
}

void HeadlessWindow::FocusSeenIdBoxNow() {
  // The view may call back into the window: no lock of ours is held
  // while it runs.
  seen_id_box_.Fill(SeenIdBoxRevision(), [this](const Text& text) {
    // Filling leaves the revision unchanged, unlike TypeOverSeenIdBox, so a fill is not counted as
    // an edit.
    std::lock_guard<std::mutex> lock(state_mutex_);
    edit_texts_[kSeenIdBox] = text.str();
  });
}

void HeadlessWindow::LeaveSeenIdBoxNow() {
  seen_id_box_.Leave(
      SeenIdBoxRevision(),
      [this] {
        std::lock_guard<std::mutex> lock(state_mutex_);
        return Text(edit_texts_[kSeenIdBox]);
      },
      [this] {
        std::lock_guard<std::mutex> lock(state_mutex_);
        edit_texts_[kSeenIdBox].clear();
      });
}

Text HeadlessWindow::CellText(int row, int column) const {
  return Text(display_.Cell(row, column));
}

Text HeadlessWindow::LabelCaption(Label label) const {
  return Text(display_.Caption(label));
}

int HeadlessWindow::RowsShown() const { return display_.RowCount(); }

bool HeadlessWindow::IsRowInView(int row) const {
  // A negative last-shown row counts as row 0, so exactly one row, if it exists, is reported in
  // view.
  int in_view = std::max(display_.LastRowShown(), 0);
  return row >= 0 && row < display_.RowCount() && row == in_view;
}

bool HeadlessWindow::IsShown() const {
  std::lock_guard<std::mutex> lock(state_mutex_);
  return shown_;
}

}  // namespace feed
