// The main window as the collector sees it: its controls, the operations on
// them, and the events the program handles.
//
// Every control operation may be called from any thread, and the caller
// sees its own change at once: a read after a change gives the changed
// value, and whatever looks at the controls through the window's loop finds
// them up to date. How a window gets there is its own affair: a synchronous
// hand-off to the window's thread, or (for what a run does for every
// record: rows, captions, the check box, revisions, appending) state the
// window keeps under a lock and shows on its thread soon after. The
// window's thread never waits for another thread, so operations cannot
// block each other. Once the message loop has ended, operations return at
// once (reads give empty values) instead of waiting.
//
// Implementations: Win32 controls (main_window_win32.cc), GTK 3
// (main_window_gtk.cc), a window without a screen for headless runs
// (headless_window.h), and an in-memory fake for tests. The real windows
// keep their list and captions in a display store (display_store.h).

#ifndef FEED_COLLECTOR_COLLECTOR_MAIN_WINDOW_H_
#define FEED_COLLECTOR_COLLECTOR_MAIN_WINDOW_H_

#include <cstdint>
#include <functional>
#include <memory>

#include "collector/seen_id_view.h"
#include "text/text_primitives.h"

namespace feed {

// The controls, by their form names.
enum class EditBox { 编辑框_采集次数, 编辑框_采集延时, 编辑框_去重复 };
enum class CheckBox { 选择框_是否去重复 };
enum class Label { 透明标签1, 透明标签2, 透明标签3 };
enum class ListBox { 超级列表框1 };

// The controls the program's code names most, by what they hold.
inline constexpr EditBox kSeenIdBox = EditBox::编辑框_去重复;
inline constexpr CheckBox kSuppressBox = CheckBox::选择框_是否去重复;
inline constexpr ListBox kRecordList = ListBox::超级列表框1;
inline constexpr Label kStatusLabel = Label::透明标签3;

// Each control's place, from 0, in tables kept per control of a kind.
inline constexpr int kEditBoxCount = 3;
inline constexpr int kLabelCount = 3;
constexpr int EditBoxIndex(EditBox box) { return static_cast<int>(box); }
constexpr int LabelIndex(Label label) { return static_cast<int>(label); }

// Handlers of the events the program binds. Each runs on the window's
// thread; an empty function means the event is not handled.
struct MainWindowEvents {
  // The window and all its controls exist; it is not shown yet and the
  // message loop has not started.
  std::function<void()> created;
  // 按钮_采集 was clicked.
  std::function<void()> collectClicked;
  // The user asked to close the window (close button, system menu, Escape).
  // When unhandled, the window closes and Run returns.
  std::function<void()> closeRequested;
};

class MainWindow {
 public:
  virtual ~MainWindow() = default;

  // Control operations (any thread; see above).
  // Puts the box's whole current text into |text|. Once the loop has
  // ended it returns false and leaves |text| alone, so that a caller never
  // takes the empty value of a window that is gone for the box's text.
  virtual bool ReadEditText(EditBox box, Text& text) = 0;
  // The box's whole current text; empty once the loop has ended.
  Text EditText(EditBox box) {
    Text text;
    ReadEditText(box, text);
    return text;
  }
  // A number that changes whenever the box's text changes, whether the
  // program or the user changed it. Lets a caller keep an index of a large
  // text and notice when it has to be rebuilt. A change made through
  // SetEditText or AppendEditText advances it by exactly one, so that a
  // caller can tell its own change from one made meanwhile by the user.
  virtual uint64_t EditTextRevision(EditBox box) = 0;
  // Replaces the box's whole text.
  virtual void SetEditText(EditBox box, const Text& text) = 0;
  // Puts the caret behind the last character, scrolls it into view and
  // inserts |text| there; the text before it is unchanged.
  virtual void AppendEditText(EditBox box, const Text& text) = 0;
  virtual bool IsChecked(CheckBox box) = 0;
  // Replaces the caption; the window shows through around the text.
  virtual void SetLabelCaption(Label label, const Text& caption) = 0;
  // Appends a row with empty cells; returns its index, counted from 0.
  virtual int InsertRow(ListBox list) = 0;
  virtual int RowCount(ListBox list) = 0;
  // |row| from 0, |column| 0 to 6.
  virtual void SetCellText(ListBox list, int row, int column,
                           const Text& text) = 0;
  // Scrolls so that the row (from 0) is in view.
  virtual void MakeRowVisible(ListBox list, int row) = 0;

  // Makes 编辑框_去重复 a view of |view|, which must outlive the window's
  // loop: the box is filled from it as it takes the keyboard focus and
  // hands the user's changes back and is emptied as it loses it. While it
  // has the focus, EditText and EditTextRevision tell its text and the
  // user's changes as for any box; filling and emptying it are not changes.
  // Before Run, on the thread that made the window.
  virtual void ShowSeenIdsFrom(SeenIdView& view) = 0;

  // Lifecycle.
  // Window thread only: calls events.created, shows the window, runs the
  // message loop until Quit, and returns the process's exit code.
  virtual int Run(const MainWindowEvents& events) = 0;
  // Any thread: hides the window at once (it keeps serving operations).
  virtual void Hide() = 0;
  // Any thread: ends the message loop; Run then returns.
  virtual void Quit() = 0;
};

// The hidden box 编辑框_去重复 of |window|, as the seen-id list reads it.
class WindowSeenIdBox final : public SeenIdBox {
 public:
  // |window| must outlive the object.
  explicit WindowSeenIdBox(MainWindow& window) : window_(window) {}
  uint64_t Revision() override { return window_.EditTextRevision(kSeenIdBox); }
  bool Read(Text& text) override {
    return window_.ReadEditText(kSeenIdBox, text);
  }

 private:
  MainWindow& window_;
};

// Creates the real window of this platform with all its controls, centred
// and not yet shown, owned by the calling thread (which then calls Run).
// Null when the window cannot be created.
std::unique_ptr<MainWindow> CreateMainWindow();

}  // namespace feed

#endif  // FEED_COLLECTOR_COLLECTOR_MAIN_WINDOW_H_
