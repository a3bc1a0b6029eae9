// The main window on native Win32 controls. Reading an edit box's text and
// replacing it run on the window's thread: from another thread they are
// sent there (SendMessage) and waited for. What a collection run does for
// every record costs no thread switch (each costs milliseconds under Wine):
// the check box's state and the boxes' revisions are kept current by the
// window's thread for any thread to read, and text appended from another
// thread is kept by the window and put into the box when something looks
// at it (see pending_appends_): the box's text and revision, as every
// operation and every message to the box sees them, already include it.
//
// The list is a virtual list view over the window's display store
// (display_store.h), so that appending rows costs the same however many
// there are; the list and label operations change the store from whichever
// thread calls them. The controls that show it are brought up to date on
// the window's thread before they handle any message (so whatever asks
// them gets the new state) and by a timer a few times a second. A row and
// a status line cost no thread switch, which keeps a run's records from
// waiting on the window's thread while it paints.

#include "collector/main_window_win32.h"

#include <windows.h>
// After <windows.h>: they need what that declares.
#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "collector/control_texts_win32.h"
#include "collector/display_store.h"
#include "collector/seen_id_box_fill.h"
#include "collector/main_window.h"
#include "collector/main_window_form.h"
#include "collector/main_window_form_win32.h"
#include "text/win32_strings.h"

namespace feed {
namespace {

// Runs the std::function<void()> at lParam on the window's thread.
constexpr UINT kRunHere = WM_APP + 1;
// Ends the message loop.
constexpr UINT kEndLoop = WM_APP + 2;
// The timer that brings the list view up to date with the display store, and
// its period: short enough to look immediate.
constexpr UINT_PTR kDisplayTimer = 1;
constexpr UINT kDisplayTimerMilliseconds = 40;

class Win32MainWindow : public MainWindow {
 public:
  explicit Win32MainWindow(int dpi)
      : thread_id_(::GetCurrentThreadId()), dpi_(dpi) {}
  ~Win32MainWindow() override;

  // Creates the window and its controls; false when it cannot.
  bool Create();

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

  HWND handle() const { return loop_ended_ ? nullptr : window_; }

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam,
                                     LPARAM lParam);
  static LRESULT CALLBACK DisplayProc(HWND control, UINT message,
                                      WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                      DWORD_PTR self);
  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
  // The seen-id box's own answers, on top of the edit control's.
  LRESULT SeenIdBoxProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam);
  // Window thread: the seen-id box takes the list from its view, and hands
  // it back.
  void FillSeenIdBox();
  void EmptySeenIdBox();
  // Sets the seen-id box's text without counting it as a change.
  void ReplaceSeenIdsQuietly(const std::wstring& text);

  // Runs |work| on the window's thread and waits for it; false (without
  // running it) once the loop has ended.
  bool OnWindowThread(const std::function<void()>& work);

  HWND EditHandle(EditBox box) const;
  void RequestClose();
  bool IsEscapeForThisWindow(const MSG& message) const;
  void OnGetDisplayInfo(NMLVDISPINFOW* info);
  // Shows the display store at once on the window's thread; elsewhere
  // leaves it to the timer and to the controls' next message.
  void DisplayChanged();
  // Window thread: gives the list view the store's row count, redraws the
  // rows changed since, sets the captions set since, and scrolls.
  void ApplyDisplayChanges();
  uint64_t SeenIdBoxRevision() const;
  // Window thread: puts the text appended since into the edit boxes.
  void ApplyPendingAppends();

  const DWORD thread_id_;
  const int dpi_;  // the resolution the form is laid out for
  HWND window_ = nullptr;
  win32::MainWindowControls c_;
  win32::FormFonts fonts_;

  MainWindowEvents events_;
  std::atomic<bool> loop_ended_{false};
  std::atomic<bool> quit_{false};

  // Changed by the window's thread (and revisions_ by AppendEditText from
  // any thread), read by any.
  std::array<std::atomic<uint64_t>, kEditBoxCount> revisions_{};
  std::atomic<bool> checked_{true};

  // Window thread only.
  bool program_is_editing_ = false;
  SeenIdBoxFill seen_id_box_;
  int rows_shown_ = 0;  // the list view's item count
  // Text appended to each edit box from another thread and not yet put
  // into it. The edit control spends time in proportion to its whole text
  // on every insertion, which for a seen-id list of a million ids is more
  // than a record may take. The text goes in when something looks at the
  // box: EditText, or any message to the box (the user tabbing into it or
  // typing, a read of its text). The box lies outside the client area, so
  // nothing shows the delay. Under pending_mutex_.
  std::mutex pending_mutex_;
  std::array<std::wstring, kEditBoxCount> pending_appends_;
  bool applying_appends_ = false;
  bool applying_display_ = false;
  std::wstring display_buffer_;

  // Cells and captions in GBK. Any thread.
  DisplayStore display_;
  std::atomic<bool> display_changed_{false};
};

Win32MainWindow::~Win32MainWindow() {
  if (window_ && ::IsWindow(window_)) ::DestroyWindow(window_);
}

bool Win32MainWindow::Create() {
  INITCOMMONCONTROLSEX controls{sizeof(controls),
                                ICC_LISTVIEW_CLASSES | ICC_STANDARD_CLASSES};
  ::InitCommonControlsEx(&controls);

  HINSTANCE instance = ::GetModuleHandleW(nullptr);
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof(windowClass);
  windowClass.lpfnWndProc = &WindowProc;
  windowClass.hInstance = instance;
  windowClass.hIcon = ::LoadIconW(instance, MAKEINTRESOURCEW(1));
  if (!windowClass.hIcon) windowClass.hIcon = ::LoadIconW(nullptr, IDI_APPLICATION);
  windowClass.hIconSm = static_cast<HICON>(::LoadImageW(
      instance, MAKEINTRESOURCEW(1), IMAGE_ICON, ::GetSystemMetrics(SM_CXSMICON),
      ::GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
  windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  windowClass.lpszClassName = win32::kMainWindowClass;
  // A second window of the process finds the class already registered.
  if (!::RegisterClassExW(&windowClass) &&
      ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    return false;
  }

  window_ = win32::CreateFormWindow(win32::kMainWindowClass, dpi_, this);
  if (!window_) return false;
  if (!win32::CreateMainWindowControls(window_, dpi_, fonts_, c_)) {
    return false;
  }
  for (HWND shows : {c_.list, c_.labels[0], c_.labels[1], c_.labels[2],
                     c_.edit_boxes[0], c_.edit_boxes[1], c_.edit_boxes[2]}) {
    ::SetWindowSubclass(shows, &DisplayProc, 1, reinterpret_cast<DWORD_PTR>(this));
  }
  ::SetTimer(window_, kDisplayTimer, kDisplayTimerMilliseconds, nullptr);
  return true;
}

HWND Win32MainWindow::EditHandle(EditBox box) const {
  return c_.edit_boxes[static_cast<size_t>(EditBoxIndex(box))];
}

bool Win32MainWindow::OnWindowThread(const std::function<void()>& work) {
  if (loop_ended_) return false;
  if (::GetCurrentThreadId() == thread_id_) {
    work();
    return true;
  }
  // A window destroyed meanwhile makes the send fail at once.
  return ::SendMessageW(window_, kRunHere, 0,
                        reinterpret_cast<LPARAM>(&work)) == 1;
}

bool Win32MainWindow::ReadEditText(EditBox box, Text& text) {
  return OnWindowThread([&] {
    ApplyPendingAppends();
    text = win32::ControlText(EditHandle(box));
  });
}

uint64_t Win32MainWindow::EditTextRevision(EditBox box) {
  if (loop_ended_) return 0;
  return revisions_[static_cast<size_t>(EditBoxIndex(box))].load();
}

void Win32MainWindow::SetEditText(EditBox box, const Text& text) {
  OnWindowThread([&] {
    size_t i = static_cast<size_t>(EditBoxIndex(box));
    {
      std::lock_guard<std::mutex> lock(pending_mutex_);
      pending_appends_[i].clear();  // replaced with the rest of the text
    }
    program_is_editing_ = true;
    ::SetWindowTextW(EditHandle(box), WideFromGbk(text).c_str());
    program_is_editing_ = false;
    ++revisions_[i];
  });
}

void Win32MainWindow::AppendEditText(EditBox box, const Text& text) {
  if (loop_ended_ || text.empty()) return;
  std::wstring wide = WideFromGbk(text);
  size_t i = static_cast<size_t>(EditBoxIndex(box));
  {
    std::lock_guard<std::mutex> lock(pending_mutex_);
    pending_appends_[i] += wide;
    ++revisions_[i];
  }
  if (::GetCurrentThreadId() == thread_id_) ApplyPendingAppends();
}

void Win32MainWindow::ApplyPendingAppends() {
  if (applying_appends_) return;  // the boxes' own messages come back here
  applying_appends_ = true;
  for (size_t i = 0; i < c_.edit_boxes.size(); ++i) {
    std::wstring text;
    {
      std::lock_guard<std::mutex> lock(pending_mutex_);
      text.swap(pending_appends_[i]);
    }
    if (text.empty()) continue;
    program_is_editing_ = true;
    win32::AppendToEditBox(c_.edit_boxes[i], text);
    program_is_editing_ = false;
  }
  applying_appends_ = false;
}

bool Win32MainWindow::IsChecked(CheckBox) {
  return !loop_ended_ && checked_.load();
}

void Win32MainWindow::SetLabelCaption(Label label, const Text& caption) {
  if (loop_ended_) return;
  display_.SetCaption(label, caption.str());
  DisplayChanged();
}

int Win32MainWindow::InsertRow(ListBox) {
  if (loop_ended_) return -1;
  int index = display_.AddRow();
  DisplayChanged();
  return index;
}

int Win32MainWindow::RowCount(ListBox) {
  return loop_ended_ ? 0 : display_.RowCount();
}

void Win32MainWindow::SetCellText(ListBox, int row, int column,
                                  const Text& text) {
  if (!loop_ended_ && display_.SetCell(row, column, text.str())) {
    DisplayChanged();
  }
}

void Win32MainWindow::MakeRowVisible(ListBox, int row) {
  if (!loop_ended_ && display_.ShowRow(row)) DisplayChanged();
}

void Win32MainWindow::DisplayChanged() {
  if (::GetCurrentThreadId() == thread_id_) {
    ApplyDisplayChanges();
  } else {
    display_changed_ = true;
  }
}

void Win32MainWindow::ApplyDisplayChanges() {
  if (applying_display_) return;  // the controls' own messages come back here
  applying_display_ = true;
  display_changed_ = false;
  DisplayUpdate update = display_.TakeUpdate(rows_shown_);
  if (update.rows != rows_shown_) {
    ::SendMessageW(c_.list, LVM_SETITEMCOUNT, static_cast<WPARAM>(update.rows),
                   LVSICF_NOINVALIDATEALL | LVSICF_NOSCROLL);
    rows_shown_ = update.rows;
  }
  if (update.first_changed >= 0) {
    // Only rows the list shows need drawing again: it asks for the others'
    // texts when they come into view. (Redrawing every changed row of a
    // run far ahead costs the window's thread in proportion to them.)
    int top = static_cast<int>(::SendMessageW(c_.list, LVM_GETTOPINDEX, 0, 0));
    int page =
        static_cast<int>(::SendMessageW(c_.list, LVM_GETCOUNTPERPAGE, 0, 0));
    int from = std::max(update.first_changed, top);
    int to = std::min(update.last_changed, top + page);
    if (from <= to) {
      ::SendMessageW(c_.list, LVM_REDRAWITEMS, static_cast<WPARAM>(from), to);
    }
  }
  if (update.row_to_show >= 0) {
    ::SendMessageW(c_.list, LVM_ENSUREVISIBLE,
                   static_cast<WPARAM>(update.row_to_show), FALSE);
  }
  for (size_t i = 0; i < update.captions.size(); ++i) {
    if (!update.captions[i]) continue;
    Text caption(std::move(*update.captions[i]));
    // Cut here, where the label's font and width are known.
    if (i == static_cast<size_t>(LabelIndex(kStatusLabel))) {
      caption = win32::FitStatusLabel(c_.labels[i], caption);
    }
    win32::SetLabelText(window_, c_.labels[i], caption);
  }
  applying_display_ = false;
}

void Win32MainWindow::Hide() {
  OnWindowThread([&] { ::ShowWindow(window_, SW_HIDE); });
}

void Win32MainWindow::Quit() {
  quit_ = true;
  ::PostMessageW(window_, kEndLoop, 0, 0);
}

bool Win32MainWindow::IsEscapeForThisWindow(const MSG& message) const {
  return message.message == WM_KEYDOWN && message.wParam == VK_ESCAPE &&
         (message.hwnd == window_ || ::IsChild(window_, message.hwnd));
}

int Win32MainWindow::Run(const MainWindowEvents& events) {
  events_ = events;
  if (events_.created) events_.created();
  ::ShowWindow(window_, SW_SHOW);
  ::UpdateWindow(window_);

  MSG message;
  while (!quit_ && ::GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (message.message == kEndLoop) break;
    // Escape closes the window whichever control has the focus; no edit
    // box gets to claim it.
    if (IsEscapeForThisWindow(message)) {
      RequestClose();
      continue;
    }
    // Tab moves the focus between controls; Enter only reaches the
    // multi-line box, which wants it.
    if (::IsDialogMessageW(window_, &message)) continue;
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }

  // From here on operations return at once. A sender that got past that
  // test before it was set is answered by the drain below; a later one
  // finds the window gone and its send fails at once.
  // What the user typed into the seen-id box is not lost with the window.
  EmptySeenIdBox();
  loop_ended_ = true;
  ::DestroyWindow(window_);
  while (::PeekMessageW(&message, nullptr, 0, 0,
                        PM_NOREMOVE | PM_QS_SENDMESSAGE)) {
  }
  return 0;
}

void Win32MainWindow::RequestClose() {
  if (events_.closeRequested) {
    events_.closeRequested();
  } else {
    Quit();
  }
}

void Win32MainWindow::OnGetDisplayInfo(NMLVDISPINFOW* info) {
  const LVITEMW& item = info->item;
  // Asked while the list paints: only a text request costs a conversion.
  if (!(item.mask & LVIF_TEXT) || item.cchTextMax <= 0) return;
  display_buffer_ = WideFromGbk(Text(display_.Cell(item.iItem, item.iSubItem)));
  win32::AnswerCellRequest(info, display_buffer_);
}

LRESULT CALLBACK Win32MainWindow::WindowProc(HWND window, UINT message,
                                             WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
    ::SetWindowLongPtrW(window, GWLP_USERDATA,
                        reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* self = reinterpret_cast<Win32MainWindow*>(
      ::GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!self || !self->window_) {
    return ::DefWindowProcW(window, message, wParam, lParam);
  }
  return self->Handle(message, wParam, lParam);
}

LRESULT Win32MainWindow::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case kRunHere:
      if (loop_ended_) return 0;
      (*reinterpret_cast<const std::function<void()>*>(lParam))();
      return 1;
    case kEndLoop:
      quit_ = true;
      return 0;
    case WM_TIMER:
      if (wParam == kDisplayTimer && display_changed_) ApplyDisplayChanges();
      return 0;
    case WM_CLOSE:
      RequestClose();
      return 0;
    case WM_COMMAND: {
      int id = LOWORD(wParam);
      int code = HIWORD(wParam);
      if (id == win32::kCheckBoxId && code == BN_CLICKED) {
        checked_ =
            ::SendMessageW(c_.check_box, BM_GETCHECK, 0, 0) == BST_CHECKED;
      } else if (id == win32::kCollectButtonId && code == BN_CLICKED) {
        if (events_.collectClicked) events_.collectClicked();
      } else if (id == win32::kLinkBoxId && code == STN_CLICKED) {
        ::ShellExecuteW(window_, L"open",
                        WideFromGbk(form::kLinkAddress).c_str(), nullptr,
                        nullptr, SW_SHOWNORMAL);
      } else if (code == EN_CHANGE && !program_is_editing_) {
        // The user changed a box: its text is no longer what the program
        // last put there.
        for (size_t i = 0; i < c_.edit_boxes.size(); ++i) {
          if (reinterpret_cast<HWND>(lParam) == c_.edit_boxes[i])
            ++revisions_[i];
        }
      }
      return 0;
    }
    case WM_NOTIFY: {
      auto* header = reinterpret_cast<NMHDR*>(lParam);
      if (header->hwndFrom == c_.list && header->code == LVN_GETDISPINFOW) {
        OnGetDisplayInfo(reinterpret_cast<NMLVDISPINFOW*>(lParam));
      }
      // Header clicks (LVN_COLUMNCLICK) are left alone: rows keep their
      // order.
      return 0;
    }
    case WM_CTLCOLORSTATIC:
      return win32::ColourControl(c_, reinterpret_cast<HDC>(wParam),
                                  reinterpret_cast<HWND>(lParam));
    case WM_SETCURSOR:
      if (reinterpret_cast<HWND>(wParam) == c_.link) {
        ::SetCursor(::LoadCursorW(nullptr, IDC_HAND));
        return TRUE;
      }
      break;
    default:
      break;
  }
  return ::DefWindowProcW(window_, message, wParam, lParam);
}

LRESULT CALLBACK Win32MainWindow::DisplayProc(HWND control, UINT message,
                                              WPARAM wParam, LPARAM lParam,
                                              UINT_PTR, DWORD_PTR self) {
  // Whatever the list, a label or an edit box is asked, it answers from the
  // display state as it stands.
  auto* window = reinterpret_cast<Win32MainWindow*>(self);
  if (::GetDlgCtrlID(control) == win32::kListId ||
      std::find(window->c_.labels.begin(), window->c_.labels.end(), control) !=
          window->c_.labels.end()) {
    window->ApplyDisplayChanges();
  } else {
    window->ApplyPendingAppends();
  }
  if (control == window->EditHandle(kSeenIdBox)) {
    return window->SeenIdBoxProc(control, message, wParam, lParam);
  }
  return ::DefSubclassProc(control, message, wParam, lParam);
}

void Win32MainWindow::ReplaceSeenIdsQuietly(const std::wstring& text) {
  program_is_editing_ = true;
  ::SetWindowTextW(EditHandle(kSeenIdBox), text.c_str());
  program_is_editing_ = false;
}

uint64_t Win32MainWindow::SeenIdBoxRevision() const {
  return revisions_[static_cast<size_t>(EditBoxIndex(kSeenIdBox))];
}

void Win32MainWindow::FillSeenIdBox() {
  seen_id_box_.Fill(SeenIdBoxRevision(), [this](const Text& text) {
    ReplaceSeenIdsQuietly(WideFromGbk(text));
  });
}

void Win32MainWindow::EmptySeenIdBox() {
  seen_id_box_.Leave(
      SeenIdBoxRevision(),
      [this] { return win32::ControlText(EditHandle(kSeenIdBox)); },
      [this] { ReplaceSeenIdsQuietly(std::wstring()); });
}

LRESULT Win32MainWindow::SeenIdBoxProc(HWND box, UINT message, WPARAM wParam,
                                       LPARAM lParam) {
  // The box holds the list before the edit control handles the focus.
  if (message == WM_SETFOCUS) FillSeenIdBox();
  LRESULT result = ::DefSubclassProc(box, message, wParam, lParam);
  switch (message) {
    case WM_GETDLGCODE:
      return win32::SeenIdBoxDialogCode(result, lParam);
    case WM_KILLFOCUS:
      EmptySeenIdBox();
      break;
    case WM_SETFOCUS:
      // However the focus comes here, typing adds to the end of the list:
      // never in front of its first id, never over a selection.
      win32::PutCaretAtEnd(box);
      break;
    default:
      break;
  }
  return result;
}

}  // namespace

std::unique_ptr<MainWindow> CreateMainWindow() {
  return win32::CreateMainWindowAtDpi(win32::SystemDpi());
}

namespace win32 {

std::unique_ptr<MainWindow> CreateMainWindowAtDpi(int dpi) {
  auto window = std::make_unique<Win32MainWindow>(dpi);
  if (!window->Create()) return nullptr;
  return window;
}

HWND WindowHandle(MainWindow& window) {
  return static_cast<Win32MainWindow&>(window).handle();
}

}  // namespace win32
}  // namespace feed
