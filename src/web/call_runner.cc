#include "web/call_runner.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <thread>
#include <utility>

namespace feed {

// One blocking call handed to a pool thread, and the caller's wait for it.
struct CallRunner::PendingCall {
  std::mutex mutex;
  std::condition_variable changed;
  std::function<CallResult()> job;
  bool finished = false;
  CallResult result;
  bool abandoned = false;
};

namespace {

// Threads that make blocking calls for callers who may stop waiting. A
// thread waits up to a minute for more work before it ends; there is
// always a free thread for a new call, so no call waits behind another.
template <typename Call>
class CallPool {
 public:
  static CallPool& Get() {
    static CallPool* pool = new CallPool();  // threads use it until exit
    return *pool;
  }

  void Submit(std::shared_ptr<Call> call) {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back(std::move(call));
    if (queue_.size() > waiting_) std::thread(&CallPool::Serve, this).detach();
    wake_.notify_one();
  }

 private:
  void Serve() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (true) {
      ++waiting_;
      bool work = wake_.wait_for(lock, std::chrono::minutes(1),
                                 [this] { return !queue_.empty(); });
      --waiting_;
      if (!work) return;
      std::shared_ptr<Call> call = std::move(queue_.front());
      queue_.pop_front();
      lock.unlock();
      CallResult result = call->job();
      {
        std::lock_guard<std::mutex> callLock(call->mutex);
        call->job = nullptr;
        call->result = result;
        call->finished = true;
      }
      call->changed.notify_all();
      lock.lock();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::shared_ptr<Call>> queue_;
  size_t waiting_ = 0;
};

}  // namespace

CallResult CallRunner::Run(std::function<CallResult()> job) {
  auto call = std::make_shared<PendingCall>();
  call->job = std::move(job);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (abandoned_) return CallResult{};
    current_ = call;
  }
  CallPool<PendingCall>::Get().Submit(call);
  CallResult result;
  {
    std::unique_lock<std::mutex> lock(call->mutex);
    call->changed.wait(lock, [&] { return call->finished || call->abandoned; });
    if (call->finished) result = call->result;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    current_ = nullptr;
  }
  return result;
}

void CallRunner::Abandon() {
  std::shared_ptr<PendingCall> call;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    abandoned_ = true;
    call = current_;
  }
  if (call == nullptr) return;
  {
    std::lock_guard<std::mutex> lock(call->mutex);
    call->abandoned = true;
  }
  call->changed.notify_all();
}

}  // namespace feed
