/*
 * Checks DeadlineWatch from outside. The callback runs exactly once and not before its deadline.
 * It never runs for a watch destroyed before the deadline. Destroying the watch waits for a
 * callback that is already running. Sleeps leave wide margins around each deadline.
 */
#include "web/deadline_watch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace feed {
namespace {

using std::chrono::milliseconds;

TEST(DeadlineWatchTest, FiresOnceTheDeadlinePassesAndNotWhenEndedFirst) {
  std::atomic<int> calls{0};
  DeadlineWatch::Clock::time_point start = DeadlineWatch::Clock::now();
  std::atomic<int64_t> firedAfter{-1};
  {
    DeadlineWatch watch(start + milliseconds(50), [&] {
      firedAfter = std::chrono::duration_cast<milliseconds>(
                       DeadlineWatch::Clock::now() - start)
                       .count();
      ++calls;
    });
    // 300 ms gives the 50 ms deadline ample time to pass before Fired is read.
    std::this_thread::sleep_for(milliseconds(300));
    EXPECT_TRUE(watch.Fired());
  }
  EXPECT_EQ(calls.load(), 1);
  EXPECT_GE(firedAfter.load(), 50);

  {
    // The watch is destroyed well before its 100 ms deadline. The 200 ms sleep then carries past
    // that deadline, so a late callback would raise calls to 2.
    DeadlineWatch watch(DeadlineWatch::Clock::now() + milliseconds(100),
                        [&] { ++calls; });
    EXPECT_FALSE(watch.Fired());
  }
  std::this_thread::sleep_for(milliseconds(200));
  EXPECT_EQ(calls.load(), 1);
}

// Ending the watch while its callback runs waits for the callback.
TEST(DeadlineWatchTest, EndingWaitsForACallbackInProgress) {
  std::atomic<bool> done{false};
  {
    // A deadline of now fires at once. Waiting for Fired lets the destructor start while the
    // callback still sleeps, so done proves the destructor waited.
    DeadlineWatch watch(DeadlineWatch::Clock::now(), [&] {
      std::this_thread::sleep_for(milliseconds(100));
      done = true;
    });
    while (!watch.Fired()) std::this_thread::sleep_for(milliseconds(1));
  }
  EXPECT_TRUE(done.load());
}

}  // namespace
}  // namespace feed
