// A deadline kept on a thread of its own: once it passes, a callback runs
// there, unless the watch was ended first. Used to break off work that
// blocks in calls which cannot bound their own total time (a reply whose
// bytes trickle in keeps every per-read time-out from passing).

#ifndef FEED_COLLECTOR_WEB_DEADLINE_WATCH_H_
#define FEED_COLLECTOR_WEB_DEADLINE_WATCH_H_

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace feed {

class DeadlineWatch {
 public:
  using Clock = std::chrono::steady_clock;

  // Starts the thread; |onDeadline| runs on it at most once, at or after
  // |deadline|. A thread that cannot be started leaves a watch that never
  // fires.
  DeadlineWatch(Clock::time_point deadline, std::function<void()> onDeadline);

  // Ends the watch: when it returns, the callback is neither running nor
  // will it run.
  ~DeadlineWatch();

  DeadlineWatch(const DeadlineWatch&) = delete;
  DeadlineWatch& operator=(const DeadlineWatch&) = delete;

  // Whether the callback ran (or is running).
  bool Fired() const;

 private:
  void Watch();

  const Clock::time_point deadline_;
  const std::function<void()> on_deadline_;
  mutable std::mutex mutex_;
  std::condition_variable ended_;
  bool ending_ = false;
  bool fired_ = false;
  std::thread thread_;
};

}  // namespace feed

#endif  // FEED_COLLECTOR_WEB_DEADLINE_WATCH_H_
