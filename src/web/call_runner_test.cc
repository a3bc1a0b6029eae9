/*
 * Tests CallRunner on three points. A job's result and error come back from another thread.
 * Abandon frees an owner blocked on a job that never returns and keeps later jobs from running. A
 * blocked call of one runner does not delay the calls of others. Gate holds a job until the test
 * opens it.
 */
#include "web/call_runner.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace feed {
namespace {

using namespace std::chrono_literals;

// A gate a job waits at until the test opens it.
class Gate {
 public:
  void Open() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      open_ = true;
    }
    changed_.notify_all();
  }
  void Wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return open_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
};

TEST(CallRunnerTest, ResultAndErrorComeBackFromThePoolThread) {
  CallRunner runner;
  std::thread::id ran_on;
  CallResult failed = runner.Run([&] {
    ran_on = std::this_thread::get_id();
    // The error value is only checked to come back unchanged.
    return CallResult{false, 12029};
  });
  EXPECT_NE(ran_on, std::this_thread::get_id());
  EXPECT_FALSE(failed.ok);
  EXPECT_EQ(failed.error, 12029u);
  CallResult done = runner.Run([] { return CallResult{true, 0}; });
  EXPECT_TRUE(done.ok);
}

TEST(CallRunnerTest, AbandonEndsTheWaitOfABlockedCall) {
  CallRunner runner;
  auto gate = std::make_shared<Gate>();  // owned by the job as well
  std::atomic<bool> returned{false};
  // Starting as {true, 1} lets the test see Run overwrite it with {false, 0}.
  CallResult result{true, 1};
  std::thread owner([&] {
    result = runner.Run([gate] {
      gate->Wait();
      return CallResult{true, 0};
    });
    returned.store(true);
  });
  // This gives the job time to reach the gate; returned still being false shows that Run is
  // waiting.
  std::this_thread::sleep_for(20ms);
  EXPECT_FALSE(returned.load());
  runner.Abandon();
  owner.join();
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.error, 0u);
  // Later calls never run.
  std::atomic<bool> ran{false};
  EXPECT_FALSE(runner
                   .Run([&] {
                     ran.store(true);
                     return CallResult{true, 0};
                   })
                   .ok);
  EXPECT_FALSE(ran.load());
  // The pool thread finishes only now, after the test's checks. The job's own shared_ptr keeps the
  // Gate alive for it.
  gate->Open();  // the blocked call finishes by itself
}

TEST(CallRunnerTest, NoCallWaitsBehindABlockedOne) {
  auto gate = std::make_shared<Gate>();
  CallRunner blocked;
  std::thread owner([&] {
    blocked.Run([gate] {
      gate->Wait();
      return CallResult{true, 0};
    });
  });
  // Many runners at once, each with a call that needs the others running.
  constexpr int kRunners = 8;
  std::atomic<int> arrived{0};
  std::vector<std::thread> callers;
  std::atomic<int> succeeded{0};
  for (int i = 0; i < kRunners; ++i) {
    callers.emplace_back([&] {
      CallRunner runner;
      // Each job spins until all eight have started, so all succeed only if eight pool threads run
      // at once beside the blocked one. The 10 s limit turns a hang into a failed result.
      CallResult result = runner.Run([&] {
        arrived.fetch_add(1);
        auto until = std::chrono::steady_clock::now() + 10s;
        while (arrived.load() < kRunners &&
               std::chrono::steady_clock::now() < until) {
          std::this_thread::yield();
        }
        return CallResult{arrived.load() == kRunners, 0};
      });
      if (result.ok) succeeded.fetch_add(1);
    });
  }
  for (auto& caller : callers) caller.join();
  EXPECT_EQ(succeeded.load(), kRunners);
  // This releases the first runner's call so that its owner thread can be joined.
  gate->Open();
  owner.join();
}

}  // namespace
}  // namespace feed
