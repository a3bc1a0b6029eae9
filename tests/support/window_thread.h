// A window run on a thread of its own, as the product runs it on its main
// thread, while the test's thread makes the operations a collection run
// makes. The window, and whatever goes with it (a probe, the app), is made,
// run and destroyed on that thread.

#ifndef FEED_COLLECTOR_TESTS_SUPPORT_WINDOW_THREAD_H_
#define FEED_COLLECTOR_TESTS_SUPPORT_WINDOW_THREAD_H_

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace feed {

class WindowThread {
 public:
  struct Steps {
    // Makes the window and what goes with it; false when the window
    // cannot be made here (no display).
    std::function<bool()> make;
    // True once the window is shown: its loop is about to serve others.
    std::function<bool()> shown;
    // Runs the window's loop; returns when it has ended.
    std::function<void()> run;
    // Destroys what |make| made.
    std::function<void()> destroy;
  };

  WindowThread() = default;
  ~WindowThread() { Release(); }
  WindowThread(const WindowThread&) = delete;
  WindowThread& operator=(const WindowThread&) = delete;

  // Starts the thread, which makes the window and runs its loop. Returns
  // |make|'s answer once it has returned and, when the window was made,
  // once it is shown (or ten seconds have passed).
  bool Start(Steps steps);
  // Waits up to |timeout| for |run| to return; true when it has.
  bool WaitForRunToReturn(std::chrono::milliseconds timeout);
  bool RunReturned() {
    return WaitForRunToReturn(std::chrono::milliseconds(0));
  }
  // Lets the thread destroy what it made once |run| has returned, and
  // joins it. The caller ends the loop first.
  void Release();
  std::thread::id id() const { return thread_.get_id(); }

 private:
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool made_ = false;
  bool ready_ = false;
  bool run_returned_ = false;
  bool release_ = false;
};

}  // namespace feed

#endif  // FEED_COLLECTOR_TESTS_SUPPORT_WINDOW_THREAD_H_
