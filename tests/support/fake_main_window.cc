/*
 * Keeps an in-memory copy of what a main window shows and runs each window operation under the
 * fake's threading contract. Two mutexes split the work: queue_mutex_ guards the loop's queue and
 * the running_, ended_ and quit_ flags, while state_mutex_ guards the shown values, so the
 * test-side accessors can read them without going through the loop. Control operations call Notify
 * and then HandOff, which either runs the work at once or queues it to Run and waits for it. User
 * actions go through Post, which queues without waiting. Quit ends Run's loop, and Run then drops
 * whatever is still queued.
 */
#include "tests/support/fake_main_window.h"

#include <utility>

#include "collector/main_window_form.h"

namespace feed {

// The constructing thread becomes the window thread, so HandOff runs work inline there even while
// the loop runs. Only the three boxes and three labels get starting values; each revision starts
// at 0 when it is first read through the map.
FakeMainWindow::FakeMainWindow() : window_thread_(std::this_thread::get_id()) {
  edit_texts_[EditBox::编辑框_采集次数] = form::kCountInitial;
  edit_texts_[EditBox::编辑框_采集延时] = form::kPauseInitial;
  edit_texts_[EditBox::编辑框_去重复] = "";
  captions_[Label::透明标签1] = form::kCountLabelCaption;
  captions_[Label::透明标签2] = form::kPauseLabelCaption;
  captions_[Label::透明标签3] = Text();
}

void FakeMainWindow::SetOperationHook(
    std::function<void(std::string_view)> hook) {
  hook_ = std::move(hook);
}

// The hook is called without a lock, on the caller's thread and before any hand-off, so it has to
// be set before operations start.
void FakeMainWindow::Notify(std::string_view operation) {
  if (hook_) hook_(operation);
}

// Inline runs drop the lock first because the work may itself take queue_mutex_ through Post,
// HandOff or Quit.
bool FakeMainWindow::HandOff(const std::function<void()>& work) {
  std::unique_lock<std::mutex> lock(queue_mutex_);
  if (ended_) return false;
  if (!running_ || std::this_thread::get_id() == window_thread_) {
    lock.unlock();
    work();
    return true;
  }
  bool done = false;
  // The wrapper refers to work and done on this stack frame. That holds because this call waits
  // until the wrapper has run or Run has cleared the queue. done is set under queue_mutex_ so the
  // wait's predicate cannot miss it. The loop runs work unlocked, so this relock does not block on
  // the loop itself.
  queue_.push_back([&] {
    work();
    std::lock_guard<std::mutex> relock(queue_mutex_);
    done = true;
    queue_changed_.notify_all();
  });
  queue_changed_.notify_all();
  // Returns false when the loop ended before taking the wrapper; Run clears the queue then, so the
  // work never runs.
  queue_changed_.wait(lock, [&] { return done || ended_; });
  return done;
}

// Unlike HandOff, a call from the loop's thread while the loop runs is queued too, behind anything
// already waiting. After the loop has ended, the work is dropped.
void FakeMainWindow::Post(std::function<void()> work) {
  std::unique_lock<std::mutex> lock(queue_mutex_);
  if (ended_) return;
  if (!running_) {
    lock.unlock();
    work();
    return;
  }
  queue_.push_back(std::move(work));
  queue_changed_.notify_all();
}

void FakeMainWindow::BumpRevision(EditBox box) { ++revisions_[box]; }

// After the loop has ended this returns false and leaves text as it was.
bool FakeMainWindow::ReadEditText(EditBox box, Text& text) {
  Notify("EditText");
  return HandOff([&] {
    std::lock_guard<std::mutex> lock(state_mutex_);
    text = Text(edit_texts_[box]);
  });
}

// Returns 0 after the loop has ended, since HandOff then skips the work.
uint64_t FakeMainWindow::EditTextRevision(EditBox box) {
  Notify("EditTextRevision");
  uint64_t revision = 0;
  HandOff([&] {
    std::lock_guard<std::mutex> lock(state_mutex_);
    revision = revisions_[box];
  });
  return revision;
}

void FakeMainWindow::SetEditText(EditBox box, const Text& text) {
  Notify("SetEditText");
  HandOff([&] {
    std::lock_guard<std::mutex> lock(state_mutex_);
    edit_texts_[box] = text.str();
    BumpRevision(box);
  });
}

// An empty append leaves both the text and its revision unchanged.
void FakeMainWindow::AppendEditText(EditBox box, const Text& text) {
  Notify("AppendEditText");
  HandOff([&] {
    if (text.empty()) return;
    std::lock_guard<std::mutex> lock(state_mutex_);
    edit_texts_[box] += text.view();
    BumpRevision(box);
  });
}

bool FakeMainWindow::IsChecked(CheckBox) {
  Notify("IsChecked");
  bool checked = false;
  HandOff([&] {
    std::lock_guard<std::mutex> lock(state_mutex_);
    checked = checked_;
  });
  return checked;
}

void FakeMainWindow::SetLabelCaption(Label label, const Text& caption) {
  Notify("SetLabelCaption");
  HandOff([&] {
    std::lock_guard<std::mutex> lock(state_mutex_);
    captions_[label] = caption;
  });
}

// Returns -1 when the loop has ended and no row was added.
int FakeMainWindow::InsertRow(ListBox) {
  Notify("InsertRow");
  int index = -1;
  HandOff([&] {
    std::lock_guard<std::mutex> lock(state_mutex_);
    rows_.emplace_back();
    index = static_cast<int>(rows_.size()) - 1;
  });
  return index;
}

int FakeMainWindow::RowCount(ListBox) {
  Notify("RowCount");
  int count = 0;
  HandOff([&] {
    std::lock_guard<std::mutex> lock(state_mutex_);
    count = static_cast<int>(rows_.size());
  });
  return count;
}

// A row or column outside the list is ignored; the list is not grown.
void FakeMainWindow::SetCellText(ListBox, int row, int column,
                                 const Text& text) {
  Notify("SetCellText");
  HandOff([&] {
    std::lock_guard<std::mutex> lock(state_mutex_);
    if (row < 0 || row >= static_cast<int>(rows_.size())) return;
    if (column < 0 || column >= form::kColumnCount) return;
    rows_[static_cast<size_t>(row)][static_cast<size_t>(column)] = text;
  });
}

// Scrolls by the fewest rows. With top_row_ 0 and 20 rows in view, row 25 gives top_row_ = 25 - 20
// + 1 = 6, showing rows 6 to 25; row 3 then moves the top back to 3.
void FakeMainWindow::MakeRowVisible(ListBox, int row) {
  Notify("MakeRowVisible");
  HandOff([&] {
    std::lock_guard<std::mutex> lock(state_mutex_);
    if (row < 0 || row >= static_cast<int>(rows_.size())) return;
    if (row < top_row_) top_row_ = row;
    if (row >= top_row_ + kVisibleRows) top_row_ = row - kVisibleRows + 1;
  });
}

// created runs before running_ is set, so operations it makes take effect at once. running_ is set
// and hidden_ cleared while the queue lock is held, so no other thread sees the window shown
// before its requests will be queued.
int FakeMainWindow::Run(const MainWindowEvents& events) {
  events_ = events;
  if (events_.created) events_.created();
  std::unique_lock<std::mutex> lock(queue_mutex_);
  running_ = true;
  {
    // Shown only once the loop takes what others queue.
    std::lock_guard<std::mutex> shown(state_mutex_);
    hidden_ = false;
  }
  while (true) {
    // quit_ is checked before the queue, so work still queued when Quit is called is never run.
    queue_changed_.wait(lock, [&] { return quit_ || !queue_.empty(); });
    if (quit_) break;
    std::function<void()> work = std::move(queue_.front());
    queue_.pop_front();
    // Work runs unlocked so that it can call Post, HandOff or Quit, which take queue_mutex_.
    lock.unlock();
    work();
    lock.lock();
  }
  // What the user typed into the seen-id box is not lost with the window.
  lock.unlock();
  // running_ is still true and ended_ still false here, so window operations made on this thread
  // still take effect at once.
  LeaveSeenIdBoxNow();
  lock.lock();
  running_ = false;
  ended_ = true;
  queue_.clear();  // callers waiting for these see ended_ and return
  queue_changed_.notify_all();
  return 0;
}

void FakeMainWindow::Hide() {
  std::lock_guard<std::mutex> lock(state_mutex_);
  hidden_ = true;
}

// May be called from any thread, including from work run by the loop, because that work runs
// without queue_mutex_ held.
void FakeMainWindow::Quit() {
  std::lock_guard<std::mutex> lock(queue_mutex_);
  quit_ = true;
  queue_changed_.notify_all();
}

// A box that was never set reads as empty text.
Text FakeMainWindow::CurrentEditText(EditBox box) const {
  std::lock_guard<std::mutex> lock(state_mutex_);
  auto it = edit_texts_.find(box);
  return it == edit_texts_.end() ? Text() : Text(it->second);
}

uint64_t FakeMainWindow::CurrentRevision(EditBox box) const {
  std::lock_guard<std::mutex> lock(state_mutex_);
  auto it = revisions_.find(box);
  return it == revisions_.end() ? 0 : it->second;
}

bool FakeMainWindow::CurrentlyChecked() const {
  std::lock_guard<std::mutex> lock(state_mutex_);
  return checked_;
}

Text FakeMainWindow::LabelCaption(Label label) const {
  std::lock_guard<std::mutex> lock(state_mutex_);
  auto it = captions_.find(label);
  return it == captions_.end() ? Text() : it->second;
}

std::vector<FakeMainWindow::Row> FakeMainWindow::Rows() const {
  std::lock_guard<std::mutex> lock(state_mutex_);
  return rows_;
}

int FakeMainWindow::RowsNow() const {
  std::lock_guard<std::mutex> lock(state_mutex_);
  return static_cast<int>(rows_.size());
}

int FakeMainWindow::TopRow() const {
  std::lock_guard<std::mutex> lock(state_mutex_);
  return top_row_;
}

// False for any row outside the list, so always false while the list is empty.
bool FakeMainWindow::IsRowInView(int row) const {
  std::lock_guard<std::mutex> lock(state_mutex_);
  return row >= 0 && row < static_cast<int>(rows_.size()) &&
         row >= top_row_ && row < top_row_ + kVisibleRows;
}

bool FakeMainWindow::Hidden() const {
  std::lock_guard<std::mutex> lock(state_mutex_);
  return hidden_;
}

bool FakeMainWindow::LoopRunning() const {
  std::lock_guard<std::mutex> lock(queue_mutex_);
  return running_;
}

// The seen-id box is entered before the lock is taken, because EnterSeenIdBoxNow takes
// state_mutex_ itself. The typed text is written after the fill, so it replaces what the fill
// wrote.
void FakeMainWindow::TypeEditText(EditBox box, const Text& text) {
  Post([this, box, text] {
    if (box == kSeenIdBox && !seen_id_box_.filled()) EnterSeenIdBoxNow();
    std::lock_guard<std::mutex> lock(state_mutex_);
    edit_texts_[box] = text.str();
    BumpRevision(box);
  });
}

void FakeMainWindow::EnterSeenIdBox() {
  Post([this] { EnterSeenIdBoxNow(); });
}

void FakeMainWindow::LeaveSeenIdBox() {
  Post([this] { LeaveSeenIdBoxNow(); });
}

// operator[] inserts a 0 revision for a box not yet changed, which is why this is not const.
uint64_t FakeMainWindow::SeenIdBoxRevision() {
  std::lock_guard<std::mutex> lock(state_mutex_);
  return revisions_[kSeenIdBox];
}

// The fill writes the box's text without bumping its revision. The revision therefore moves only
// through SetEditText, AppendEditText and TypeEditText.
void FakeMainWindow::EnterSeenIdBoxNow() {
  seen_id_box_.Fill(SeenIdBoxRevision(), [this](const Text& text) {
    std::lock_guard<std::mutex> lock(state_mutex_);
    edit_texts_[kSeenIdBox] = text.str();
  });
}

// Hands the box fill the current revision, a reader of the box's text and a way to empty the box.
// Emptying, like filling, leaves the revision as it was.
void FakeMainWindow::LeaveSeenIdBoxNow() {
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

// Calls the Now variants directly on the caller's thread, without going through the queue.
Text FakeMainWindow::SeenIdsShown() {
  LeaveSeenIdBoxNow();
  EnterSeenIdBoxNow();
  Text shown = CurrentEditText(EditBox::编辑框_去重复);
  LeaveSeenIdBoxNow();
  return shown;
}

// Goes straight to the box fill, with no hook call and no hand-off.
void FakeMainWindow::ShowSeenIdsFrom(SeenIdView& view) {
  seen_id_box_.ShowFrom(view);
}

void FakeMainWindow::SetChecked(bool checked) {
  Post([this, checked] {
    std::lock_guard<std::mutex> lock(state_mutex_);
    checked_ = checked;
  });
}

void FakeMainWindow::ClickCollect() {
  Post([this] {
    if (events_.collectClicked) events_.collectClicked();
  });
}

// Without a closeRequested handler, the loop's own work calls Quit, so the loop ends after this
// item.
void FakeMainWindow::RequestClose() {
  Post([this] {
    if (events_.closeRequested) {
      events_.closeRequested();
    } else {
      Quit();
    }
  });
}

}  // namespace feed
