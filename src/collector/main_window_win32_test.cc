/*
 * Runs the shared collector and main-window contract suites against the Win32 window, and checks
 * the real window's frame, controls, list, keyboard handling, status-line cutting and DPI scaling.
 * Win32Probe reads and drives controls through window messages addressed by the form's control
 * ids, converting between wide strings and GBK Text. Win32Contract pairs a factory with that
 * probe, so the parameterized suites can drive this window. Win32MainWindowTest starts the window
 * with FEED_START_WINDOW_OR_SKIP and reaches the top-level HWND through win32::WindowHandle; the
 * keyboard tests poll with WaitFor because the window's own thread handles the input. The DPI test
 * builds its own windows, one per resolution.
 */
#include "collector/main_window_win32.h"

#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <iterator>
#include <string>
#include <thread>

#include "collector/collector_app_test.h"
#include "collector/main_window_contract_test.h"
#include "collector/status_line.h"
#include "tests/support/form_layout_win32.h"
#include "text/code_page.h"
#include "text/win32_strings.h"

namespace feed {
namespace {

// GetDlgItem returns null when no child of |window| carries |id|, so a wrong id shows up later as
// a null HWND.
HWND Control(HWND window, int id) { return ::GetDlgItem(window, id); }

// Moves the keyboard focus to |control| from a thread other than its
// window's, as the user's click would.
void FocusFromHere(HWND control) {
  // SetFocus works only for windows tied to the calling thread's input state, so this thread joins
  // the window thread's state first. It detaches only when the attach succeeded; if it failed,
  // SetFocus is still tried.
  DWORD thread = ::GetWindowThreadProcessId(control, nullptr);
  bool attached = ::AttachThreadInput(::GetCurrentThreadId(), thread, TRUE);
  ::SetFocus(control);
  if (attached) ::AttachThreadInput(::GetCurrentThreadId(), thread, FALSE);
}

// Holds only the top-level HWND and looks up each control on every call, so it owns nothing and
// can be created and thrown away at will.
class Win32Probe : public MainWindowProbe {
 public:
  explicit Win32Probe(HWND window) : window_(window) {}

  // LVM_GETITEMTEXTW with iSubItem set to |column| reads one cell of |row|. The zeroed buffer
  // makes a failed read come back as empty Text, and text longer than 1023 characters comes back
  // cut.
  Text CellText(int row, int column) override {
    wchar_t buffer[1024] = {};
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = buffer;
    item.cchTextMax = 1024;
    ::SendMessageW(Control(window_, win32::kListId), LVM_GETITEMTEXTW,
                   static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    return GbkFromWide(buffer);
  }
  Text LabelCaption(Label label) override {
    // Maps each Label to its control id by the label's index; only the three transparent labels
    // get ids here.
    int ids[kLabelCount] = {};
    ids[LabelIndex(Label::透明标签1)] = win32::kCountLabelId;
    ids[LabelIndex(Label::透明标签2)] = win32::kPauseLabelId;
    ids[LabelIndex(Label::透明标签3)] = win32::kStatusLabelId;
    wchar_t buffer[256] = {};
    ::GetWindowTextW(Control(window_, ids[LabelIndex(label)]), buffer, 256);
    return GbkFromWide(buffer);
  }
  bool IsRowInView(int row) override {
    HWND list = Control(window_, win32::kListId);
    int top = static_cast<int>(::SendMessageW(list, LVM_GETTOPINDEX, 0, 0));
    int page = static_cast<int>(::SendMessageW(list, LVM_GETCOUNTPERPAGE, 0, 0));
    // A row counts as in view when it lies in the half-open range of fully shown rows: with top 5
    // and a page of 13, rows 5 through 17.
    return row >= top && row < top + page;
  }
  bool IsShown() override { return ::IsWindowVisible(window_) != 0; }
  // SendMessageW from the test thread waits until the window's thread has handled the click, so
  // the click's effects have happened when this returns.
  void ClickCheckBox() override {
    ::SendMessageW(Control(window_, win32::kCheckBoxId), BM_CLICK, 0, 0);
  }
  void ClickCollect() override {
    ::SendMessageW(Control(window_, win32::kCollectButtonId), BM_CLICK, 0, 0);
  }
  // Goes through WM_SYSCOMMAND with SC_CLOSE, the same route as the caption's close button, so the
  // window's own close handling runs.
  void PressClose() override {
    ::SendMessageW(window_, WM_SYSCOMMAND, SC_CLOSE, 0);
  }
  void FocusSeenIdBox() override {
    FocusFromHere(Control(window_, win32::kSeenIdBoxId));
  }
  void FocusCountBox() override {
    FocusFromHere(Control(window_, win32::kCountBoxId));
  }
  // EM_SETSEL from 0 to -1 selects all the text, and EM_REPLACESEL puts |text| in its place as an
  // undoable edit, so the box sees a user's edit rather than a program's SetWindowText.
  void TypeOverSeenIdBox(const Text& text) override {
    HWND box = Control(window_, win32::kSeenIdBoxId);
    std::wstring wide = WideFromGbk(text);
    ::SendMessageW(box, EM_SETSEL, 0, -1);
    ::SendMessageW(box, EM_REPLACESEL, TRUE,
                   reinterpret_cast<LPARAM>(wide.c_str()));
  }

 private:
  HWND window_;
};

// With a display the window must come up; without one the tests skip.
std::unique_ptr<MainWindow> CreateOrReport() {
  // A missing window counts as a failure only when DISPLAY is set; otherwise null is returned and
  // the tests that use it skip.
  std::unique_ptr<MainWindow> window = CreateMainWindow();
  wchar_t display[64] = {};
  if (!window && ::GetEnvironmentVariableW(L"DISPLAY", display, 64) > 0) {
    ADD_FAILURE() << "the window could not be created although DISPLAY is set";
  }
  return window;
}

// The name "Win32" becomes the suffix of every instantiated test's name. The probe maker wraps the
// HWND of whichever window the factory made.
MainWindowContract Win32Contract() {
  return MainWindowContract{
      "Win32", [] { return CreateOrReport(); },
      [](MainWindow& window) -> std::unique_ptr<MainWindowProbe> {
        return std::make_unique<Win32Probe>(win32::WindowHandle(window));
      }};
}

// Runs the shared collector-app tests against this window.
INSTANTIATE_TEST_SUITE_P(
    Win32, CollectorAppTest, testing::Values(Win32Contract()),
    [](const testing::TestParamInfo<MainWindowContract>& info) {
      return info.param.name;
    });

// Runs the shared main-window contract tests against this window.
INSTANTIATE_TEST_SUITE_P(
    Win32, MainWindowContractTest, testing::Values(Win32Contract()),
    [](const testing::TestParamInfo<MainWindowContract>& info) {
      return info.param.name;
    });

// The real window's looks, checked on the window while its loop runs.
class Win32MainWindowTest : public MainWindowContractTest {
 protected:
  // Hides the base class's window(), which returns the MainWindow, and returns its top-level HWND
  // instead.
  HWND window() { return win32::WindowHandle(MainWindowContractTest::window()); }
  HWND control(int id) { return Control(window(), id); }
};

// The class name is read into 64 characters, so a longer name would compare cut.
std::wstring ClassOf(HWND control) {
  wchar_t name[64] = {};
  ::GetClassNameW(control, name, 64);
  return name;
}

// MapWindowPoints with a count of two converts both corners of the rectangle from screen
// coordinates to the parent's client coordinates.
RECT PlaceInClientArea(HWND control) {
  RECT rect;
  ::GetWindowRect(control, &rect);
  ::MapWindowPoints(nullptr, ::GetParent(control),
                    reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

// The frame has a fixed size: no maximize box and no sizing border. It is 681 by 418 pixels and
// centred with integer division, so on a 1024 by 768 screen it sits at left 171 and top 175.
TEST_P(Win32MainWindowTest, WindowFrameSizeAndPlace) {
  FEED_START_WINDOW_OR_SKIP();
  wchar_t className[64] = {};
  ::GetClassNameW(window(), className, 64);
  EXPECT_STREQ(className, win32::kMainWindowClass);
  // The same caption as the Linux build shows.
  wchar_t caption[256] = {};
  ::GetWindowTextW(window(), caption, 256);
  EXPECT_STREQ(caption,
               L"Quenlo快手采集无水印视频软件  feed-collector  "
               L"https://feed-collector.example/");

  LONG style = ::GetWindowLongW(window(), GWL_STYLE);
  EXPECT_TRUE(style & WS_CAPTION);
  EXPECT_TRUE(style & WS_SYSMENU);
  EXPECT_TRUE(style & WS_MINIMIZEBOX);
  EXPECT_FALSE(style & WS_MAXIMIZEBOX);
  EXPECT_FALSE(style & WS_THICKFRAME);
  LONG exStyle = ::GetWindowLongW(window(), GWL_EXSTYLE);
  EXPECT_TRUE(exStyle & WS_EX_APPWINDOW);
  EXPECT_FALSE(exStyle & WS_EX_TOPMOST);
  EXPECT_EQ(::GetWindow(window(), GW_OWNER), nullptr);
  // A class background brush given as a system colour index plus one; here it is the button-face
  // colour.
  EXPECT_EQ(::GetClassLongPtrW(window(), GCLP_HBRBACKGROUND),
            static_cast<ULONG_PTR>(COLOR_BTNFACE + 1));

  RECT rect;
  ::GetWindowRect(window(), &rect);
  EXPECT_EQ(rect.right - rect.left, 681);
  EXPECT_EQ(rect.bottom - rect.top, 418);
  EXPECT_EQ(rect.left, (::GetSystemMetrics(SM_CXSCREEN) - 681) / 2);
  EXPECT_EQ(rect.top, (::GetSystemMetrics(SM_CYSCREEN) - 418) / 2);
}

// For every control, all bits of styleOn must be set and all bits of styleOff clear. Tab stop,
// visibility, enabled state, sunken edge and font are checked for each control as well.
TEST_P(Win32MainWindowTest, ControlsAsTheFormHasThem) {
  FEED_START_WINDOW_OR_SKIP();
  struct Expected {
    int id;
    const wchar_t* className;
    ControlPlace place;
    const wchar_t* text;
    DWORD styleOn;
    DWORD styleOff;
    bool tabStop;
  };
  // Shared by the two number boxes: single-line and left-aligned, with horizontal scrolling.
  const DWORD kEdit = ES_LEFT | ES_AUTOHSCROLL;
  const Expected controls[] = {
      {win32::kLinkBoxId,
       L"Static",
       {8, 328, 304, 48},
       L"项目主页: feed-collector",
       SS_CENTER | SS_CENTERIMAGE | SS_NOTIFY | WS_BORDER,
       0,
       false},
      {win32::kStatusLabelId,
       L"Static",
       {16, 328, 288, 16},
       L"",
       SS_CENTERIMAGE,
       SS_CENTER | WS_BORDER,
       false},
      {win32::kPauseBoxId,
       L"Edit",
       {488, 362, 40, 20},
       L"10",
       kEdit,
       ES_MULTILINE | ES_PASSWORD | ES_NUMBER | ES_UPPERCASE | ES_NOHIDESEL,
       true},
      {win32::kPauseLabelId,
       L"Static",
       {427, 360, 141, 24},
       L"采集延时:         毫秒",
       SS_CENTERIMAGE,
       SS_CENTER,
       false},
      {win32::kSeenIdBoxId,
       L"Edit",
       {32, 456, 240, 64},
       L"",
       ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL,
       ES_AUTOHSCROLL | WS_HSCROLL | WS_VSCROLL | ES_NOHIDESEL,
       true},
      {win32::kCheckBoxId,
       L"Button",
       {328, 328, 80, 24},
       L"是否去重复",
       BS_AUTOCHECKBOX | BS_VCENTER,
       BS_LEFTTEXT,
       true},
      {win32::kCountLabelId,
       L"Static",
       {424, 328, 56, 24},
       L"采集次数:",
       SS_CENTERIMAGE,
       SS_CENTER,
       false},
      {win32::kCountBoxId,
       L"Edit",
       {488, 330, 40, 20},
       L"100",
       kEdit,
       ES_MULTILINE | ES_PASSWORD | ES_NUMBER,
       true},
      {win32::kCollectButtonId,
       L"Button",
       {568, 328, 80, 32},
       L"采集",
       BS_CENTER | BS_VCENTER,
       BS_DEFPUSHBUTTON,
       true},
      {win32::kListId,
       L"SysListView32",
       {2, 2, 664, 312},
       L"",
       LVS_REPORT | LVS_SINGLESEL,
       LVS_NOCOLUMNHEADER | LVS_NOSORTHEADER | LVS_EDITLABELS |
           LVS_SORTASCENDING | LVS_SORTDESCENDING,
       true},
  };
  // Every control except the link box is expected to use the stock GUI font.
  HFONT guiFont = static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
  for (const Expected& e : controls) {
    SCOPED_TRACE(e.id);
    HWND c = control(e.id);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(ClassOf(c), e.className);
    EXPECT_EQ(PlaceOf(c), e.place);
    wchar_t text[256] = {};
    ::GetWindowTextW(c, text, 256);
    EXPECT_STREQ(text, e.text);
    DWORD style = static_cast<DWORD>(::GetWindowLongW(c, GWL_STYLE));
    EXPECT_EQ(style & e.styleOn, e.styleOn);
    EXPECT_EQ(style & e.styleOff, 0u);
    EXPECT_EQ((style & WS_TABSTOP) != 0, e.tabStop);
    EXPECT_TRUE(style & WS_VISIBLE);
    EXPECT_FALSE(style & WS_DISABLED);
    // Only edit boxes and the list view carry the sunken client edge; statics and buttons have
    // none.
    bool sunken = ClassOf(c) == L"Edit" || ClassOf(c) == L"SysListView32";
    EXPECT_EQ((::GetWindowLongW(c, GWL_EXSTYLE) & WS_EX_CLIENTEDGE) != 0, sunken);
    if (e.id != win32::kLinkBoxId) {
      EXPECT_EQ(reinterpret_cast<HFONT>(::SendMessageW(c, WM_GETFONT, 0, 0)),
                guiFont);
    }
  }
  // The check box starts checked.
  EXPECT_EQ(::SendMessageW(control(win32::kCheckBoxId), BM_GETCHECK, 0, 0),
            BST_CHECKED);

  // The seen-id box lies wholly below the client area.
  RECT client;
  ::GetClientRect(window(), &client);
  // The seen-id box is visible by style, yet it lies below the client area, where the user cannot
  // see it.
  EXPECT_GE(PlaceInClientArea(control(win32::kSeenIdBoxId)).top, client.bottom);

  // The link box: bold, 14 pixels, GB2312.
  HFONT linkFont = reinterpret_cast<HFONT>(
      ::SendMessageW(control(win32::kLinkBoxId), WM_GETFONT, 0, 0));
  LOGFONTW font{};
  ASSERT_NE(::GetObjectW(linkFont, sizeof(font), &font), 0);
  // A negative lfHeight is a character height, without internal leading: 14 pixels here.
  EXPECT_EQ(font.lfHeight, -14);
  EXPECT_EQ(font.lfWeight, FW_BOLD);
  EXPECT_EQ(font.lfCharSet, GB2312_CHARSET);
}

// The report list shows grid lines and selects full rows. It has seven left-aligned columns
// without images, and its header items are buttons that can be clicked.
TEST_P(Win32MainWindowTest, ListColumnsAndLooks) {
  FEED_START_WINDOW_OR_SKIP();
  HWND list = control(win32::kListId);
  DWORD ex = static_cast<DWORD>(
      ::SendMessageW(list, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0));
  EXPECT_TRUE(ex & LVS_EX_GRIDLINES);
  EXPECT_TRUE(ex & LVS_EX_FULLROWSELECT);
  EXPECT_FALSE(ex & (LVS_EX_CHECKBOXES | LVS_EX_TRACKSELECT |
                     LVS_EX_ONECLICKACTIVATE | LVS_EX_SUBITEMIMAGES));
  HWND header = reinterpret_cast<HWND>(::SendMessageW(list, LVM_GETHEADER, 0, 0));
  ASSERT_NE(header, nullptr);
  const struct {
    const wchar_t* header;
    int width;
  } columns[] = {{L"ID", 50},       {L"用户名", 100},  {L"用户ID", 100},
                 {L"作品ID", 100},  {L"标题", 100},    {L"发表时间", 100},
                 {L"在线地址", 100}};
  const int count = static_cast<int>(std::size(columns));
  EXPECT_EQ(::SendMessageW(header, HDM_GETITEMCOUNT, 0, 0), count);
  EXPECT_TRUE(::GetWindowLongW(header, GWL_STYLE) & HDS_BUTTONS);
  for (int i = 0; i < count; ++i) {
    SCOPED_TRACE(i);
    wchar_t text[64] = {};
    LVCOLUMNW column{};
    // LVCF_FMT and LVCF_IMAGE are asked for so that fmt can be checked for alignment and for the
    // image flag.
    column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_IMAGE;
    column.pszText = text;
    column.cchTextMax = 64;
    ASSERT_TRUE(::SendMessageW(list, LVM_GETCOLUMNW, static_cast<WPARAM>(i),
                               reinterpret_cast<LPARAM>(&column)));
    EXPECT_STREQ(text, columns[i].header);
    EXPECT_EQ(column.cx, columns[i].width);
    EXPECT_EQ(column.fmt & LVCFMT_JUSTIFYMASK, LVCFMT_LEFT);
    EXPECT_FALSE(column.fmt & LVCFMT_IMAGE);
  }
}

// Clicking a column header must not sort the list: rows inserted as b, c, a stay in that order.
TEST_P(Win32MainWindowTest, HeaderClickKeepsTheRowsInOrder) {
  FEED_START_WINDOW_OR_SKIP();
  MainWindow& w = MainWindowContractTest::window();
  for (const char* id : {"b", "c", "a"}) {
    int row = w.InsertRow(ListBox::超级列表框1);
    w.SetCellText(ListBox::超级列表框1, row, 1, id);
  }
  HWND list = control(win32::kListId);
  HWND header = reinterpret_cast<HWND>(::SendMessageW(list, LVM_GETHEADER, 0, 0));
  RECT item;
  ::SendMessageW(header, HDM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&item));
  // HDM_GETITEMRECT gives the rectangle in the header's client coordinates, which is what mouse
  // messages sent to the header expect; the click lands in the middle of column 1.
  LPARAM at = MAKELPARAM((item.left + item.right) / 2, (item.top + item.bottom) / 2);
  ::SendMessageW(header, WM_LBUTTONDOWN, MK_LBUTTON, at);
  ::SendMessageW(header, WM_LBUTTONUP, 0, at);
  Win32Probe probe(window());
  EXPECT_EQ(probe.CellText(0, 1), Text("b"));
  EXPECT_EQ(probe.CellText(1, 1), Text("c"));
  EXPECT_EQ(probe.CellText(2, 1), Text("a"));
}

TEST_P(Win32MainWindowTest, EscapeInAnEditBoxClosesTheWindow) {
  std::atomic<int> closes{0};
  MainWindowEvents events;
  events.closeRequested = [&] { ++closes; };
  FEED_START_WINDOW_OR_SKIP(events);
  // The multi-line box, which would otherwise want every key.
  ::PostMessageW(control(win32::kSeenIdBoxId), WM_KEYDOWN, VK_ESCAPE, 1);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (closes == 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Exactly one close request arrives, and the seen-id box is expected to stay empty after the
  // key.
  EXPECT_EQ(closes, 1);
  EXPECT_EQ(MainWindowContractTest::window().EditText(EditBox::编辑框_去重复),
            Text());
}

// A program append advances the revision by exactly one. A WM_CHAR sent to the box, as typing,
// advances it at least once more, and the typed '7' ends up after the appended text.
TEST_P(Win32MainWindowTest, TypingIntoTheSeenIdBoxAdvancesItsRevision) {
  FEED_START_WINDOW_OR_SKIP();
  MainWindow& w = MainWindowContractTest::window();
  uint64_t before = w.EditTextRevision(EditBox::编辑框_去重复);
  w.AppendEditText(EditBox::编辑框_去重复, "1\r\n");
  EXPECT_EQ(w.EditTextRevision(EditBox::编辑框_去重复), before + 1);
  // As the user typing: characters reach the box through its own messages.
  ::SendMessageW(control(win32::kSeenIdBoxId), WM_CHAR, L'7', 1);
  EXPECT_GT(w.EditTextRevision(EditBox::编辑框_去重复), before + 1);
  EXPECT_EQ(w.EditText(EditBox::编辑框_去重复), Text("1\r\n7"));
}

// Waits up to five seconds for |condition|.
template <typename Condition>
bool WaitFor(Condition condition) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// The keyboard as the user has it. Key presses go in through SendInput,
// as hardware input: the system gives them to the window's thread, whose
// loop handles Tab and typing as it does for the user's keys. The test's
// thread shares the window thread's input state meanwhile, so that it can
// bring the window to the front and put the focus where the user left it.
class Keyboard {
 public:
  // Records whether the attach succeeded, so the destructor detaches only then and FocusOn refuses
  // otherwise.
  explicit Keyboard(HWND window)
      : window_(window),
        window_thread_(::GetWindowThreadProcessId(window, nullptr)) {
    attached_ =
        ::AttachThreadInput(::GetCurrentThreadId(), window_thread_, TRUE) != 0;
  }
  ~Keyboard() {
    if (attached_) {
      ::AttachThreadInput(::GetCurrentThreadId(), window_thread_, FALSE);
    }
  }
  // Not copyable, so the input state is detached once and only once.
  Keyboard(const Keyboard&) = delete;
  Keyboard& operator=(const Keyboard&) = delete;

  // The window in front with the focus on |control|; false when it cannot
  // be had.
  bool FocusOn(HWND control) {
    if (!attached_) return false;
    ::SetForegroundWindow(window_);
    ::SetFocus(control);
    // SetForegroundWindow can be refused, so success is judged by reading back both the foreground
    // window and the focus.
    return ::GetForegroundWindow() == window_ && ::GetFocus() == control;
  }
  // While attached, GetFocus reports the window thread's focus, which is where the system delivers
  // the keys.
  HWND focus() const { return ::GetFocus(); }

  // Presses and releases |key|, with |modifier| held when it is given.
  void Press(WORD key, WORD modifier = 0) {
    // At most four events: modifier down, key down, key up, modifier up. Shift+Tab gives four
    // events and a plain key gives two. The scan code is filled in from the virtual key for code
    // that reads it.
    INPUT inputs[4] = {};
    UINT count = 0;
    auto add = [&](WORD code, DWORD flags) {
      INPUT& input = inputs[count++];
      input.type = INPUT_KEYBOARD;
      input.ki.wVk = code;
      input.ki.wScan =
          static_cast<WORD>(::MapVirtualKeyW(code, MAPVK_VK_TO_VSC));
      input.ki.dwFlags = flags;
    };
    if (modifier) add(modifier, 0);
    add(key, 0);
    add(key, KEYEVENTF_KEYUP);
    if (modifier) add(modifier, KEYEVENTF_KEYUP);
    ::SendInput(count, inputs, sizeof(INPUT));
  }

 private:
  HWND window_;
  DWORD window_thread_;
  bool attached_ = false;
};

// True when |edit| shows its caret: its thread's caret is in it and
// within what it shows.
bool CaretInView(HWND edit) {
  // GetGUIThreadInfo reports the caret of the edit's thread. It returns false when that call fails
  // or when the caret belongs to another window.
  GUITHREADINFO thread{};
  thread.cbSize = sizeof(thread);
  if (!::GetGUIThreadInfo(::GetWindowThreadProcessId(edit, nullptr), &thread)) {
    return false;
  }
  RECT shown;
  ::GetClientRect(edit, &shown);
  // Only the vertical extent is checked: the caret's rectangle must lie fully within the client
  // area's height.
  return thread.hwndCaret == edit && thread.rcCaret.top >= shown.top &&
         thread.rcCaret.bottom <= shown.bottom;
}

// The seen-id box was given its list by the program, which leaves the
// caret at the start; however the focus then comes into the box, what the
// user types goes behind the last id: nothing selected, nothing replaced.
TEST_P(Win32MainWindowTest,
       TypingAfterTheFocusEntersTheSeenIdBoxAddsToTheList) {
  FEED_START_WINDOW_OR_SKIP();
  // Each case starts with the focus on |from| and brings it into the seen-id box in its own way.
  struct Case {
    const char* how;
    int from;       // the control the focus comes from
    WORD modifier;  // held while Tab is pressed
    bool tab;       // false: the program moves the focus
  };
  const Case cases[] = {
      {"Tab from 编辑框_采集延时", win32::kPauseBoxId, 0, true},
      {"Shift+Tab from 选择框_是否去重复", win32::kCheckBoxId, VK_SHIFT, true},
      {"focus given by the program", win32::kCollectButtonId, 0, false},
  };
  MainWindow& w = MainWindowContractTest::window();
  HWND box = control(win32::kSeenIdBoxId);
  // More lines than the box shows.
  std::string ids;
  // Eight lines, "11" through "18", each ending in CRLF, more than the 64-pixel-high box shows;
  // the caret at the end is therefore in view only after the box has scrolled.
  for (int id = 11; id <= 18; ++id) ids += std::to_string(id) + "\r\n";
  // Nor does the box ask Tab to select its text: Wine's dialog manager
  // selects before it moves the focus, so the typing below cannot tell.
  EXPECT_FALSE(::SendMessageW(box, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL);
  Keyboard keyboard(window());
  for (const Case& each : cases) {
    SCOPED_TRACE(each.how);
    // The text is set again for each case, which puts the caret back at the start before the focus
    // moves.
    w.SetEditText(EditBox::编辑框_去重复, Text(ids));
    ASSERT_TRUE(keyboard.FocusOn(control(each.from)));
    if (each.tab) {
      keyboard.Press(VK_TAB, each.modifier);
    } else {
      ::SetFocus(box);
    }
    ASSERT_TRUE(WaitFor([&] { return keyboard.focus() == box; }))
        << "the focus is on control " << ::GetDlgCtrlID(keyboard.focus());
    EXPECT_TRUE(WaitFor([&] { return CaretInView(box); }));
    keyboard.Press('4');
    keyboard.Press('2');
    EXPECT_TRUE(WaitFor([&] {
      return w.EditText(EditBox::编辑框_去重复).view().find("42") !=
             std::string_view::npos;
    }));
    // The typed digits follow the last CRLF exactly, so nothing was selected or replaced when the
    // focus came in.
    EXPECT_EQ(w.EditText(EditBox::编辑框_去重复), Text(ids + "42"));
    // Tab leads out of the box again, as from every other control, and
    // puts no tab into the list.
    keyboard.Press(VK_TAB);
    // The check box follows the seen-id box in the tab order.
    EXPECT_TRUE(WaitFor([&] { return keyboard.focus() == control(win32::kCheckBoxId); }))
        << "the focus is on control " << ::GetDlgCtrlID(keyboard.focus());
    EXPECT_EQ(w.EditText(EditBox::编辑框_去重复), Text(ids + "42"));
  }
}

// The status line is cut by the window, measured in the label's own font:
// what the label holds fits it, the counts stay, and a cut reason ends in
// "…)".
TEST_P(Win32MainWindowTest, TheStatusLineIsCutToTheLabel) {
  // In each case, cut 0 means the line must be shown whole and 1 that it must be cut; with -1
  // either is accepted, depending on the font.
  FEED_START_WINDOW_OR_SKIP();
  auto gbk = [](const char* utf8) { return Utf8ToGbk(Text(utf8)); };
  std::string wide_characters;
  for (int i = 0; i < 300; ++i) wide_characters += "操";
  struct Case {
    const char* what;
    RunTally failures;
    // Whole, cut, or as the font has it (-1).
    int cut;
  } cases[] = {
      {"a reason that fits",
       {.fetchesFailed = 2, .lastFetchShortFailure = gbk("操作太快了")},
       0},
      {"a failed connection",
       {.fetchesFailed = 2,
        .lastFetchShortFailure = gbk("711 127.0.0.1:9 发送请求失败!")},
       -1},
      {"three failures and a long reason",
       {.unstored = 12,
        .seenIdsUnstored = true,
        .fetchesFailed = 3,
        .lastFetchShortFailure =
            gbk("711 127.0.0.1:9 发送请求失败! 发送请求失败!")},
       1},
      {"300 wide letters",
       {.fetchesFailed = 1,
        .lastFetchShortFailure = Text(std::string(300, 'W'))},
       1},
      {"300 double-byte characters",
       {.fetchesFailed = 1,
        .lastFetchShortFailure = gbk(wide_characters.c_str())},
       1},
  };
  HWND label = control(win32::kStatusLabelId);
  for (const Case& each : cases) {
    SCOPED_TRACE(each.what);
    // The same counts are used for every case; only the failures differ.
    Text line = StatusLine(35, each.failures);
    MainWindowContractTest::window().SetLabelCaption(kStatusLabel, line);
    // Asked from here, the label answers with what it shows.
    wchar_t buffer[1024] = {};
    // Reading the label from the test thread gives back the text it shows after the window's
    // cutting.
    int length = ::GetWindowTextW(label, buffer, 1024);
    std::wstring shown(buffer, static_cast<size_t>(length));
    std::string utf8 = GbkToUtf8(GbkFromWide(shown));
    if (each.cut >= 0) {
      EXPECT_EQ(GbkFromWide(shown) != line, each.cut == 1) << utf8;
    }
    // A cut line keeps its "采集到:" start, the failure count after a colon, ":12" when there are
    // unstored items and "去重" when the seen ids were not stored, and it ends in "…)".
    if (GbkFromWide(shown) != line) {
      EXPECT_EQ(shown.substr(0, 4), L"采集到:") << utf8;
      EXPECT_EQ(shown.substr(shown.size() - 2), L"…)") << utf8;
      EXPECT_NE(shown.find(L":" + std::to_wstring(each.failures.fetchesFailed)),
                std::wstring::npos)
          << utf8;
      if (each.failures.unstored > 0) {
        EXPECT_NE(shown.find(L":12"), std::wstring::npos) << utf8;
      }
      if (each.failures.seenIdsUnstored) {
        EXPECT_NE(shown.find(L"去重"), std::wstring::npos) << utf8;
      }
    }
    RECT client;
    ::GetClientRect(label, &client);
    // The label's own font is selected into its DC so that the measurement matches what is drawn.
    // The old object is put back and the DC released afterwards.
    HDC dc = ::GetDC(label);
    HGDIOBJ before = ::SelectObject(
        dc, reinterpret_cast<HFONT>(::SendMessageW(label, WM_GETFONT, 0, 0)));
    SIZE size{};
    ::GetTextExtentPoint32W(dc, shown.c_str(), static_cast<int>(shown.size()),
                            &size);
    ::SelectObject(dc, before);
    ::ReleaseDC(label, dc);
    // The shown text must be no wider than the label's client area.
    EXPECT_LE(size.cx, client.right - client.left) << utf8;
  }
}

// The form laid out for the resolutions of Windows' display scales 100,
// 125, 150 and 200 %: the window, its controls, fonts and columns grow with
// the resolution, and the controls keep their places relative to each
// other, inside the client area.
TEST(Win32MainWindowDpiTest, TheFormGrowsWithTheResolution) {
  // Each resolution gets its own window from CreateMainWindowAtDpi, not the fixture's window. The
  // expected numbers are the 96-dpi values times dpi/96, rounded to the nearest with halves up: at
  // 120 dpi, 681 becomes 851.25, so 851; 418 becomes 522.5, so 523; the 50-pixel column becomes
  // 63.
  struct Case {
    int dpi;
    LONG width, height;  // of the window, frame included
    ControlPlace list, button;
    LONG first_column, other_columns;
    LONG link_font;  // character height
  };
  const Case cases[] = {
      {96, 681, 418, {2, 2, 664, 312}, {568, 328, 80, 32}, 50, 100, 14},
      {120, 851, 523, {3, 3, 830, 390}, {710, 410, 100, 40}, 63, 125, 18},
      {144, 1022, 627, {3, 3, 996, 468}, {852, 492, 120, 48}, 75, 150, 21},
      {192, 1362, 836, {4, 4, 1328, 624}, {1136, 656, 160, 64}, 100, 200, 28},
  };
  auto font_height = [](HWND control) {
    LOGFONTW font{};
    ::GetObjectW(reinterpret_cast<HFONT>(
                     ::SendMessageW(control, WM_GETFONT, 0, 0)),
                 sizeof(font), &font);
    return font.lfHeight;
  };
  LONG text_font_at_96 = 0;
  for (const Case& each : cases) {
    SCOPED_TRACE(testing::Message() << each.dpi << " dpi");
    std::unique_ptr<MainWindow> made = win32::CreateMainWindowAtDpi(each.dpi);
    // GetEnvironmentVariableW with no buffer returns 0 only when DISPLAY is unset, so a failed
    // window is a failure when a display exists.
    if (!made) {
      ASSERT_EQ(::GetEnvironmentVariableW(L"DISPLAY", nullptr, 0), 0u)
          << "the window could not be created although DISPLAY is set";
      GTEST_SKIP() << "no display: the window cannot be created";
    }
    HWND window = win32::WindowHandle(*made);
    RECT outer;
    ::GetWindowRect(window, &outer);
    EXPECT_EQ(outer.right - outer.left, each.width);
    EXPECT_EQ(outer.bottom - outer.top, each.height);
    HWND list = Control(window, win32::kListId);
    EXPECT_EQ(PlaceOf(list), each.list);
    EXPECT_EQ(PlaceOf(Control(window, win32::kCollectButtonId)), each.button);
    ExpectControlsInsideAndApart(window);
    // Columns 0 and 6 are the first and the last; the columns between are checked only by the last
    // one's width.
    EXPECT_EQ(::SendMessageW(list, LVM_GETCOLUMNWIDTH, 0, 0),
              each.first_column);
    EXPECT_EQ(::SendMessageW(list, LVM_GETCOLUMNWIDTH, 6, 0),
              each.other_columns);
    EXPECT_EQ(font_height(Control(window, win32::kLinkBoxId)), -each.link_font);
    // Every other control shares the one text font, which grows with the
    // resolution as the places do.
    LONG text_font = font_height(Control(window, win32::kCountLabelId));
    // The 96-dpi case comes first in the table, so its text font height is known before the scaled
    // cases compare with it; reordering the cases would break this.
    if (each.dpi == 96) text_font_at_96 = text_font;
    // Font heights may be off by one from the exact ratio: a height h at 96 dpi is expected to be
    // h times 1.5, plus or minus one, at 144 dpi.
    EXPECT_NEAR(text_font, text_font_at_96 * each.dpi / 96.0, 1.0);
    for (int id : {win32::kStatusLabelId, win32::kPauseBoxId,
                   win32::kPauseLabelId, win32::kSeenIdBoxId,
                   win32::kCheckBoxId, win32::kCountBoxId,
                   win32::kCollectButtonId, win32::kListId}) {
      // Every listed control must have exactly the count label's font height.
      EXPECT_EQ(font_height(Control(window, id)), text_font) << id;
    }
  }
}

// Runs this file's window tests with the Win32 contract.
INSTANTIATE_TEST_SUITE_P(
    Win32, Win32MainWindowTest, testing::Values(Win32Contract()),
    [](const testing::TestParamInfo<MainWindowContract>& info) {
      return info.param.name;
    });

}  // namespace
}  // namespace feed
