// Blocking calls made on pool threads for a caller who may stop waiting:
// a synchronous system call that does not return when its handle is
// closed on another thread is made on a pool thread instead, and the
// caller stops waiting as soon as it is abandoned. A call still running
// then finishes by itself; everything it touches must be owned by the
// job.
//
// The pool's threads are made as needed, so that no call ever waits
// behind another; a thread with nothing to do for a minute ends. The pool
// lives until the process ends.
//
// Platform-free; thread-safe as each method says.

#ifndef FEED_COLLECTOR_WEB_CALL_RUNNER_H_
#define FEED_COLLECTOR_WEB_CALL_RUNNER_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace feed {

// What a blocking call came to: whether it succeeded, and the system's
// error code when it did not (0 when it has none).
struct CallResult {
  bool ok = false;
  uint32_t error = 0;
};

class CallRunner {
 public:
  CallRunner() = default;
  CallRunner(const CallRunner&) = delete;
  CallRunner& operator=(const CallRunner&) = delete;

  // The owner's thread, one call at a time: runs |job| on a pool thread
  // and returns what it came to; {false, 0} without waiting further once
  // the runner is abandoned (also when it already was: |job| then never
  // runs).
  CallResult Run(std::function<CallResult()> job);

  // Any thread: ends the wait of Run, now and for every later call.
  void Abandon();

 private:
  struct PendingCall;

  std::mutex mutex_;
  bool abandoned_ = false;
  std::shared_ptr<PendingCall> current_;
};

}  // namespace feed

#endif  // FEED_COLLECTOR_WEB_CALL_RUNNER_H_
