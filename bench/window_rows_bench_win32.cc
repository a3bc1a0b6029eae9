// Rows appended per second to the real Win32 list from a second thread, the
// way a collection run appends them with the check box cleared (per record:
// AddListRow, then ShowProgress: status line and scrolling), against the
// same work on the in-memory window with its loop running. Also the longest
// a single row took: the window's thread must never hold the run up long.
//
// Also a whole collection run on the window ("run [items]"). Google
// Benchmark is not built for the Windows target, so this program times its
// own loops; run it under Wine with a display:
//   xvfb-run cmake/wine-run build/windows/bench/window_rows_bench.exe
//   xvfb-run cmake/wine-run build/windows/bench/window_rows_bench.exe run 20000

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench/prepared_feed.h"
#include "collector/collection_run.h"
#include "collector/main_window.h"
#include "collector/main_window_win32.h"
#include "collector/record_handling.h"
#include "tests/support/fake_main_window.h"
#include "tests/support/feed_reply_fixture.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/whole_files.h"

namespace feed {
namespace {

using Clock = std::chrono::steady_clock;

struct Result {
  double rowsPerSecond = 0;
  double worstStallMs = 0;  // longest the window thread was held up
};

// Creates a window with |create| on a thread of its own, runs its loop, and
// appends |rows| rows from this thread.
template <typename Create>
Result AppendRows(Create create, int rows) {
  std::mutex mutex;
  std::condition_variable ready;
  MainWindow* window = nullptr;
  bool created = false;
  std::thread loop([&] {
    std::unique_ptr<MainWindow> owned = create();
    {
      std::lock_guard<std::mutex> lock(mutex);
      window = owned.get();
      created = true;
    }
    ready.notify_all();
    if (owned) owned->Run({});
  });
  {
    std::unique_lock<std::mutex> lock(mutex);
    ready.wait(lock, [&] { return created; });
  }
  Result result;
  if (!window) {
    loop.join();
    return result;
  }
  ScratchDirectory dir;
  RunStatus status(*window);
  RecordHandling records(*window, status, dir.path());
  FeedRecord record{"caption \xD6\xD0\xCE\xC4 #tag", "2026-12-01 08:09:10",
                    "5230948571230948571", "123456789", "\xD6\xD0\xCE\xC4",
                    "http://txmov2.a.yximgs.com/upic/2026/12/01/x_b.mp4"};
  window->RowCount(ListBox::超级列表框1);  // the loop is serving
  auto start = Clock::now();
  auto last = start;
  for (int i = 0; i < rows; ++i) {
    records.AddListRow(record);
    status.ShowProgress();
    auto now = Clock::now();
    double stall = std::chrono::duration<double, std::milli>(now - last).count();
    if (stall > result.worstStallMs) result.worstStallMs = stall;
    last = now;
  }
  double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  result.rowsPerSecond = rows / seconds;
  window->Quit();
  loop.join();
  return result;
}

// The real window and its record handling over |directory|, made on a
// thread of its own, which then runs the window's loop with |created| as
// its created event. window() is null when the window cannot be made.
class LiveWindow {
 public:
  LiveWindow(const Text& directory,
             std::function<void(RecordHandling&)> created = {}) {
    loop_ = std::thread([this, directory, created] {
      std::unique_ptr<MainWindow> owned = CreateMainWindow();
      if (owned) {
        status_ = std::make_unique<RunStatus>(*owned);
        records_ =
            std::make_unique<RecordHandling>(*owned, *status_, directory);
      }
      MainWindowEvents events;
      if (created) events.created = [&] { created(*records_); };
      {
        std::lock_guard<std::mutex> lock(mutex_);
        window_ = owned.get();
        started_ = true;
      }
      ready_.notify_all();
      if (owned) owned->Run(events);
    });
    std::unique_lock<std::mutex> lock(mutex_);
    ready_.wait(lock, [&] { return started_; });
  }
  ~LiveWindow() {
    if (window_) window_->Quit();
    loop_.join();
  }
  LiveWindow(const LiveWindow&) = delete;
  LiveWindow& operator=(const LiveWindow&) = delete;

  MainWindow* window() const { return window_; }
  RecordHandling& records() { return *records_; }
  RunStatus& status() { return *status_; }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  bool started_ = false;
  MainWindow* window_ = nullptr;
  std::unique_ptr<RunStatus> status_;
  std::unique_ptr<RecordHandling> records_;
  std::thread loop_;
};

// The start-up restore of a seen-id file of |ids| ids on the real window
// (on the window's thread before its loop starts, as at start-up), then
// records stored from a second thread, as a run stores them. Prints both;
// false without a window.
bool RestoreThenStore(int ids) {
  ScratchDirectory dir;
  std::string list;
  for (int i = 0; i < ids; ++i) {
    list += std::to_string(5230948571230000000LL + i);
    list += "\r\n";
  }
  WriteWholeFile(ConcatText(dir.path(), kSeenIdFileName), Text(list));

  double restoreSeconds = 0;
  LiveWindow live(dir.path(), [&](RecordHandling& records) {
    auto start = Clock::now();
    records.RestoreSeenIds();
    restoreSeconds = std::chrono::duration<double>(Clock::now() - start).count();
  });
  MainWindow* window = live.window();
  if (!window) return false;
  window->RowCount(ListBox::超级列表框1);
  window->IsChecked(CheckBox::选择框_是否去重复);  // the loop is serving
  std::mutex recordLock;
  const int kRecords = 500;
  auto start = Clock::now();
  for (int i = 0; i < kRecords; ++i) {
    FeedRecord record;
    record.photo_id = Text(std::to_string(7000000000000000000LL + i));
    live.records().HandleFeedRecord(record, recordLock);
    live.status().ShowProgress();
  }
  double each = std::chrono::duration<double, std::micro>(Clock::now() - start)
                    .count() / kRecords;
  std::printf("restore of %d ids on the Win32 window: %.3f s\n", ids,
              restoreSeconds);
  std::printf("then one record stored from the run's thread: %.0f us\n", each);
  return true;
}

// A whole collection run on the real window: three replies of |items| new
// items each (made before the run, so that nothing but the program is
// timed), every item shown and stored in the files. Meanwhile a third
// thread asks the window's thread for nothing every 5 ms: the longest it
// took to answer is the longest the window's loop was held up.
bool WholeRun(int items) {
  PreparedFeed feed(3, items);
  ScratchDirectory dir;
  LiveWindow live(dir.path());
  MainWindow* window = live.window();
  if (!window) return false;
  window->SetEditText(EditBox::编辑框_采集次数, NumberToText(feed.pages()));
  std::atomic<bool> running{true};
  double worstAnswerMs = 0;
  HWND handle = win32::WindowHandle(*window);
  std::thread asker([&] {
    while (running) {
      auto asked = Clock::now();
      DWORD_PTR answer = 0;
      ::SendMessageTimeoutW(handle, WM_NULL, 0, 0, SMTO_BLOCK, 10000, &answer);
      worstAnswerMs = std::max(
          worstAnswerMs,
          std::chrono::duration<double, std::milli>(Clock::now() - asked).count());
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  std::mutex recordLock;
  StopSignal stop;
  auto start = Clock::now();
  CollectionRun(*window, live.records(), live.status(), feed.Access(),
                recordLock, stop);
  double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  int rows = window->RowCount(ListBox::超级列表框1);
  running = false;
  asker.join();
  std::printf("whole run of %d x %d items on the Win32 window: %d rows in "
              "%.2f s = %.0f rows/s; longest the window took to answer: "
              "%.1f ms\n",
              feed.pages(), items, rows, seconds, rows / seconds,
              worstAnswerMs);
  return true;
}

}  // namespace
}  // namespace feed

int main(int argc, char** argv) {
  if (argc > 2 && std::string(argv[1]) == "restore") {
    return feed::RestoreThenStore(std::atoi(argv[2])) ? 0 : 1;
  }
  if (argc > 1 && std::string(argv[1]) == "run") {
    return feed::WholeRun(argc > 2 ? std::atoi(argv[2]) : 20000) ? 0 : 1;
  }
  int rows = argc > 1 ? std::atoi(argv[1]) : 20000;
  // The baseline hands every operation over to its loop: fewer rows do.
  feed::Result fake = feed::AppendRows(
      [] { return std::make_unique<feed::FakeMainWindow>(); },
      std::min(rows, 2000));
  feed::Result real = feed::AppendRows([] { return feed::CreateMainWindow(); }, rows);
  std::printf("%-40s %12s %14s\n", "window", "rows/s", "worst row ms");
  std::printf("%-40s %12.0f %14.2f\n", "in-memory window (baseline)",
              fake.rowsPerSecond, fake.worstStallMs);
  if (real.rowsPerSecond == 0) {
    std::printf("Win32 window: cannot be created here (no display?)\n");
    return 1;
  }
  std::printf("%-40s %12.0f %14.2f  %.3f x baseline\n", "Win32 list view",
              real.rowsPerSecond, real.worstStallMs,
              real.rowsPerSecond / fake.rowsPerSecond);
  return 0;
}
