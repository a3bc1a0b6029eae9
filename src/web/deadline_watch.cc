#include "web/deadline_watch.h"

#include <system_error>
#include <utility>

namespace feed {

DeadlineWatch::DeadlineWatch(Clock::time_point deadline,
                             std::function<void()> onDeadline)
    : deadline_(deadline), on_deadline_(std::move(onDeadline)) {
  try {
    thread_ = std::thread(&DeadlineWatch::Watch, this);
  } catch (const std::system_error&) {
    // Without a thread the per-call time-outs still hold.
  }
}

DeadlineWatch::~DeadlineWatch() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ending_ = true;
  }
  ended_.notify_all();
  if (thread_.joinable()) thread_.join();
}

bool DeadlineWatch::Fired() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return fired_;
}

void DeadlineWatch::Watch() {
  {
    std::unique_lock<std::mutex> lock(mutex_);
    if (ended_.wait_until(lock, deadline_, [this] { return ending_; }))
      return;
    fired_ = true;
  }
  // Outside the lock: the callback may take a while (closing a handle), and
  // the destructor only has to wait for it through the join.
  on_deadline_();
}

}  // namespace feed
