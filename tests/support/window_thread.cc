/*
 * Start runs |make| on a new thread and waits for its answer. When the window is made, that thread
 * runs the loop, sets run_returned_, then blocks until Release sets release_ before calling
 * |destroy|. Every flag changes under mutex_ and is signalled through |changed_|.
 */
#include "tests/support/window_thread.h"

#include <utility>

namespace feed {

bool WindowThread::Start(Steps steps) {
  // Copied before |steps| is moved into the thread, after which its members would be empty.
  std::function<bool()> shown = steps.shown;
  thread_ = std::thread([this, steps = std::move(steps)] {
    bool made = steps.make();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      made_ = made;
      ready_ = true;
    }
    changed_.notify_all();
    // When |make| fails, the thread ends at once; Release still joins it.
    if (!made) return;
    steps.run();
    std::unique_lock<std::mutex> lock(mutex_);
    run_returned_ = true;
    changed_.notify_all();
    // What was made is destroyed on its own thread, once the test is done.
    changed_.wait(lock, [this] { return release_; });
    steps.destroy();
  });
  {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return ready_; });
    if (!made_) return false;
  }
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Polled every 2 ms from the caller's thread; a timeout still returns true.
  while (!shown() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

bool WindowThread::WaitForRunToReturn(std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, timeout, [this] { return run_returned_; });
}

void WindowThread::Release() {
  // Start never called, or the thread already joined: a second Release does nothing.
  if (!thread_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    release_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

}  // namespace feed
