/*
 * Checks the StopSignal contract: a request stays set and runs each subscribed callback once, a
 * late subscription is called at once, an ended subscription is not called, WaitFor ends at the
 * request or the timeout, and destroying a subscription waits out a callback running on another
 * thread.
 */
#include "text/stop_signal.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace feed {
namespace {

using namespace std::chrono_literals;

TEST(StopSignalTest, RequestStaysAndRunsEachCallbackOnce) {
  StopSignal signal;
  int calls = 0;
  auto subscription = signal.Subscribe([&] { ++calls; });
  EXPECT_FALSE(signal.Requested());
  signal.Request();
  // The repeated request must not run the callback a second time.
  signal.Request();
  EXPECT_TRUE(signal.Requested());
  EXPECT_EQ(calls, 1);
}

TEST(StopSignalTest, SubscribingAfterTheRequestCallsAtOnce) {
  StopSignal signal;
  signal.Request();
  int calls = 0;
  auto subscription = signal.Subscribe([&] { ++calls; });
  EXPECT_EQ(calls, 1);
}

TEST(StopSignalTest, EndedSubscriptionIsNeverCalled) {
  StopSignal signal;
  int calls = 0;
  {
    auto subscription = signal.Subscribe([&] { ++calls; });
    // Moving from the subscription and ending both must still unsubscribe.
    StopSignal::Subscription moved = std::move(subscription);
  }
  signal.Request();
  EXPECT_EQ(calls, 0);
}

TEST(StopSignalTest, WaitEndsAtTheRequestOrTheTimeout) {
  StopSignal signal;
  EXPECT_FALSE(signal.WaitFor(1ms));
  std::thread requester([&] {
    std::this_thread::sleep_for(10ms);
    signal.Request();
  });
  auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(signal.WaitFor(60s));
  // The request comes after about 10 ms; the 30 s bound only rules out waiting for the 60 s
  // timeout.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);
  requester.join();
}

// The subscription's promise: once its destructor returns, the callback is
// neither running nor will it run, even while another thread requests.
TEST(StopSignalTest, DestroyedSubscriptionWaitsForARunningCallback) {
  for (int round = 0; round < 50; ++round) {
    StopSignal signal;
    std::atomic<bool> ended{false};
    std::atomic<bool> called_after_end{false};
    auto subscription = std::make_unique<StopSignal::Subscription>(
        signal.Subscribe([&] {
          std::this_thread::sleep_for(50us);
          if (ended.load()) called_after_end.store(true);
        }));
    std::thread requester([&] { signal.Request(); });
    subscription.reset();
    // Set only after reset returns, so a callback that sees it ran after the subscription ended.
    ended.store(true);
    requester.join();
    EXPECT_FALSE(called_after_end.load());
  }
}

}  // namespace
}  // namespace feed
