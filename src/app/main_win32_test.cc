// The Windows program itself: started as a user starts it, it comes up with
// the seen-id list beside it restored, and ends when its window is closed.

#include <windows.h>
#include <winreg.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "collector/main_window_win32.h"
#include "collector/record_handling.h"
#include "tests/support/form_layout_win32.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/whole_files.h"
#include "tests/support/wine.h"
#include "text/environment.h"
#include "text/win32_strings.h"

namespace feed {
namespace {

using namespace std::chrono_literals;

// The first window of |process| with the main window's class.
HWND FindProgramWindow(DWORD process) {
  struct Search {
    DWORD process;
    HWND found;
  } search{process, nullptr};
  ::EnumWindows(
      [](HWND window, LPARAM data) -> BOOL {
        auto* s = reinterpret_cast<Search*>(data);
        DWORD owner = 0;
        ::GetWindowThreadProcessId(window, &owner);
        wchar_t name[64] = {};
        ::GetClassNameW(window, name, 64);
        if (owner == s->process && std::wstring(name) == win32::kMainWindowClass &&
            ::IsWindowVisible(window)) {
          s->found = window;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

TEST(FeedCollectorProgramTest, RestoresTheListAtStartAndEndsWhenClosed) {
  wchar_t display[64] = {};
  if (::GetEnvironmentVariableW(L"DISPLAY", display, 64) == 0) {
    GTEST_SKIP() << "no display: the program's window cannot be shown";
  }
  // The program and its seen-id file in a directory of their own.
  ScratchDirectory dir;
  Text exe = ConcatText(dir.path(), "\\feed-collector.exe");
  ASSERT_TRUE(::CopyFileW(
      WideFromGbk(ConcatText(ProgramDirectory(), "\\feed-collector.exe")).c_str(),
      WideFromGbk(exe).c_str(), FALSE));
  ASSERT_TRUE(WriteWholeFile(ConcatText(dir.path(), kSeenIdFileName),
                             Text("11\r\n22")));
  // Written long ago: its last line is no line another program is writing.
  ASSERT_TRUE(AgeFile(ConcatText(dir.path(), kSeenIdFileName), 60s));

  std::wstring command = L"\"" + WideFromGbk(exe) + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  // Started from elsewhere: the program finds its files beside itself.
  ASSERT_TRUE(::CreateProcessW(nullptr, command.data(), nullptr, nullptr,
                               FALSE, 0, nullptr, nullptr, &startup, &process));
  HWND window = nullptr;
  auto deadline = std::chrono::steady_clock::now() + 20s;
  while (!(window = FindProgramWindow(process.dwProcessId)) &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(50ms);
  }
  ASSERT_NE(window, nullptr) << "the program's window did not appear";

  // The hidden box shows the restored list once it has the keyboard
  // focus. Asked through the control itself: GetWindowText does not reach
  // the text of another process's edit box.
  HWND box = ::GetDlgItem(window, win32::kSeenIdBoxId);
  DWORD thread = ::GetWindowThreadProcessId(box, nullptr);
  bool attached = ::AttachThreadInput(::GetCurrentThreadId(), thread, TRUE);
  ::SetFocus(box);
  if (attached) ::AttachThreadInput(::GetCurrentThreadId(), thread, FALSE);
  wchar_t text[64] = {};
  ::SendMessageW(box, WM_GETTEXT, 64, reinterpret_cast<LPARAM>(text));
  EXPECT_EQ(GbkFromWide(text), Text("11\r\n22\r\n"));

  // Escape in the hidden box closes the window and ends the program.
  auto closed = std::chrono::steady_clock::now();
  ::PostMessageW(::GetDlgItem(window, win32::kSeenIdBoxId), WM_KEYDOWN,
                 VK_ESCAPE, 1);
  EXPECT_EQ(::WaitForSingleObject(process.hProcess, 5000), WAIT_OBJECT_0);
  EXPECT_LT(std::chrono::steady_clock::now() - closed, 2s);
  DWORD code = 1;
  ::GetExitCodeProcess(process.hProcess, &code);
  EXPECT_EQ(code, 0u);
  if (::WaitForSingleObject(process.hProcess, 0) != WAIT_OBJECT_0) {
    ::TerminateProcess(process.hProcess, 1);
  }
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  // Closed without a run: the seen-id file is as it was.
  EXPECT_EQ(ReadWholeFile(ConcatText(dir.path(), kSeenIdFileName)),
            TextToBytes(Text("11\r\n22")));
}

// Under Wine a program takes the system's resolution from the prefix's
// HKCU\Control Panel\Desktop LogPixels as it starts. Sets it for the
// programs started while this lives, and puts the earlier value back.
class LogPixelsForNewPrograms {
 public:
  explicit LogPixelsForNewPrograms(DWORD dpi) {
    if (::RegCreateKeyExW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", 0,
                          nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr,
                          &key_, nullptr) != ERROR_SUCCESS) {
      key_ = nullptr;
      return;
    }
    DWORD size = sizeof(earlier_);
    had_ = ::RegQueryValueExW(key_, kName, nullptr, nullptr,
                              reinterpret_cast<BYTE*>(&earlier_),
                              &size) == ERROR_SUCCESS;
    set_ = ::RegSetValueExW(key_, kName, 0, REG_DWORD,
                            reinterpret_cast<const BYTE*>(&dpi),
                            sizeof(dpi)) == ERROR_SUCCESS;
  }
  ~LogPixelsForNewPrograms() {
    if (!key_) return;
    if (had_) {
      ::RegSetValueExW(key_, kName, 0, REG_DWORD,
                       reinterpret_cast<const BYTE*>(&earlier_),
                       sizeof(earlier_));
    } else {
      ::RegDeleteValueW(key_, kName);
    }
    ::RegCloseKey(key_);
  }
  LogPixelsForNewPrograms(const LogPixelsForNewPrograms&) = delete;
  LogPixelsForNewPrograms& operator=(const LogPixelsForNewPrograms&) = delete;
  bool set() const { return set_; }

 private:
  static constexpr wchar_t kName[] = L"LogPixels";
  HKEY key_ = nullptr;
  DWORD earlier_ = 0;
  bool had_ = false;
  bool set_ = false;
};

// The program on a desktop scaled to 150 %: it lays its window out for the
// system's 144 dots per inch, every control in its place.
TEST(FeedCollectorProgramTest, LaysItsWindowOutForTheSystemsResolution) {
  wchar_t display[64] = {};
  if (::GetEnvironmentVariableW(L"DISPLAY", display, 64) == 0) {
    GTEST_SKIP() << "no display: the program's window cannot be shown";
  }
  if (!RunningUnderWine()) {
    GTEST_SKIP() << "Windows changes its resolution only at the next sign-in";
  }
  ScratchDirectory dir;
  Text exe = ConcatText(dir.path(), "\\feed-collector.exe");
  ASSERT_TRUE(::CopyFileW(
      WideFromGbk(ConcatText(ProgramDirectory(), "\\feed-collector.exe")).c_str(),
      WideFromGbk(exe).c_str(), FALSE));
  std::wstring command = L"\"" + WideFromGbk(exe) + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  HWND window = nullptr;
  {
    LogPixelsForNewPrograms dpi(144);
    ASSERT_TRUE(dpi.set());
    ASSERT_TRUE(::CreateProcessW(nullptr, command.data(), nullptr, nullptr,
                                 FALSE, 0, nullptr, nullptr, &startup,
                                 &process));
    auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!(window = FindProgramWindow(process.dwProcessId)) &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(50ms);
    }
  }
  if (window) {
    RECT outer;
    ::GetWindowRect(window, &outer);
    EXPECT_EQ(outer.right - outer.left, 1022);
    EXPECT_EQ(outer.bottom - outer.top, 627);
    EXPECT_EQ(PlaceOf(::GetDlgItem(window, win32::kListId)),
              (ControlPlace{3, 3, 996, 468}));
    EXPECT_EQ(PlaceOf(::GetDlgItem(window, win32::kCollectButtonId)),
              (ControlPlace{852, 492, 120, 48}));
    ExpectControlsInsideAndApart(window);
    ::PostMessageW(window, WM_CLOSE, 0, 0);
  } else {
    ADD_FAILURE() << "the program's window did not appear";
  }
  if (::WaitForSingleObject(process.hProcess, 5000) != WAIT_OBJECT_0) {
    ::TerminateProcess(process.hProcess, 1);
  }
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
}

}  // namespace
}  // namespace feed
