#include "collector/headless_window.h"

#include <utility>

namespace feed {
namespace {

constexpr EditBox kSeenIdBox = EditBox::编辑框_去重复;

}  // namespace

HeadlessWindow::HeadlessWindow(const HeadlessSettings& settings) {
  edit_texts_[EditBox::编辑框_采集次数] = settings.fetchCount.str();
  edit_texts_[EditBox::编辑框_采集延时] = settings.pauseMs.str();
  checked_ = settings.suppressDuplicates;
  captions_[Label::透明标签1] = Text(form::kCountLabelCaption);
  captions_[Label::透明标签2] = Text(form::kPauseLabelCaption);
}

bool HeadlessWindow::ReadEditText(EditBox box, Text& text) {
  std::lock_guard<std::mutex> lock(state_mutex_);
  if (closed_) return false;
  text = Text(edit_texts_[box]);
  return true;
}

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
  if (closed_ || text.empty()) return;
  edit_texts_[box] += text.view();
  ++revisions_[box];
}

bool HeadlessWindow::IsChecked(CheckBox) {
  std::lock_guard<std::mutex> lock(state_mutex_);
  if (closed_) return false;
  return checked_;
}

void HeadlessWindow::SetLabelCaption(Label label, const Text& caption) {
  std::lock_guard<std::mutex> lock(state_mutex_);
  if (closed_) return;
  captions_[label] = caption;
}

int HeadlessWindow::InsertRow(ListBox) {
  std::lock_guard<std::mutex> lock(state_mutex_);
  if (closed_) return -1;
  rows_.emplace_back();
  return static_cast<int>(rows_.size()) - 1;
}

int HeadlessWindow::RowCount(ListBox) {
  std::lock_guard<std::mutex> lock(state_mutex_);
  return closed_ ? 0 : static_cast<int>(rows_.size());
}

void HeadlessWindow::SetCellText(ListBox, int row, int column,
                                 const Text& text) {
  std::lock_guard<std::mutex> lock(state_mutex_);
  if (closed_ || row < 0 || row >= static_cast<int>(rows_.size()) ||
      column < 0 || column >= form::kColumnCount) {
    return;
  }
  rows_[static_cast<size_t>(row)][static_cast<size_t>(column)] = text;
}

void HeadlessWindow::MakeRowVisible(ListBox, int row) {
  std::lock_guard<std::mutex> lock(state_mutex_);
  if (closed_ || row < 0 || row >= static_cast<int>(rows_.size())) return;
  row_in_view_ = row;
}

void HeadlessWindow::ShowSeenIdsFrom(SeenIdView& view) { view_ = &view; }

int HeadlessWindow::Run(const MainWindowEvents& events) {
  events_ = events;
  if (events_.created) events_.created();
  std::unique_lock<std::mutex> lock(queue_mutex_);
  running_ = true;
  {
    std::lock_guard<std::mutex> state(state_mutex_);
    shown_ = true;
  }
  while (true) {
    queue_changed_.wait(lock, [&] { return quit_ || !queue_.empty(); });
    if (quit_) break;
    std::function<void()> work = std::move(queue_.front());
    queue_.pop_front();
    serving_ = true;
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
  if (ended_) return;
  queue_.push_back(std::move(work));
  queue_changed_.notify_all();
}

void HeadlessWindow::ClickCollect() {
  Post([this] {
    if (events_.collectClicked) events_.collectClicked();
  });
}

void HeadlessWindow::RequestClose() {
  Post([this] {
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
    FocusSeenIdBoxNow();
    std::lock_guard<std::mutex> lock(state_mutex_);
    edit_texts_[kSeenIdBox] = text.str();
    ++revisions_[kSeenIdBox];
  });
}

void HeadlessWindow::WaitUntilServed() {
  std::unique_lock<std::mutex> lock(queue_mutex_);
  queue_changed_.wait(lock, [&] {
    return ended_ || !running_ || (queue_.empty() && !serving_);
  });
}

void HeadlessWindow::FocusSeenIdBoxNow() {
  if (!view_ || box_filled_) return;
  // The view may call back into the window: no lock of ours is held.
  Text text = view_->TextForBox();
  std::lock_guard<std::mutex> lock(state_mutex_);
  edit_texts_[kSeenIdBox] = text.str();
  filled_revision_ = revisions_[kSeenIdBox];
  box_filled_ = true;
}

void HeadlessWindow::LeaveSeenIdBoxNow() {
  if (!view_ || !box_filled_) return;
  Text text;
  bool edited = false;
  {
    std::lock_guard<std::mutex> lock(state_mutex_);
    text = Text(edit_texts_[kSeenIdBox]);
    edited = revisions_[kSeenIdBox] != filled_revision_;
  }
  view_->BoxLeft(edited ? &text : nullptr);
  std::lock_guard<std::mutex> lock(state_mutex_);
  edit_texts_[kSeenIdBox].clear();
  box_filled_ = false;
}

Text HeadlessWindow::CellText(int row, int column) const {
  std::lock_guard<std::mutex> lock(state_mutex_);
  if (row < 0 || row >= static_cast<int>(rows_.size()) || column < 0 ||
      column >= form::kColumnCount) {
    return Text();
  }
  return rows_[static_cast<size_t>(row)][static_cast<size_t>(column)];
}

Text HeadlessWindow::LabelCaption(Label label) const {
  std::lock_guard<std::mutex> lock(state_mutex_);
  auto it = captions_.find(label);
  return it == captions_.end() ? Text() : it->second;
}

int HeadlessWindow::RowsShown() const {
  std::lock_guard<std::mutex> lock(state_mutex_);
  return static_cast<int>(rows_.size());
}

bool HeadlessWindow::IsRowInView(int row) const {
  std::lock_guard<std::mutex> lock(state_mutex_);
  return row >= 0 && row < static_cast<int>(rows_.size()) &&
         row == row_in_view_;
}

bool HeadlessWindow::IsShown() const {
  std::lock_guard<std::mutex> lock(state_mutex_);
  return shown_;
}

}  // namespace feed
