/*
 * Tests WindowThreadHandoff against a helper thread that owns its own GLib main context and polls
 * it without blocking until the test ends. The helper builds the hand-off on that thread after
 * pushing the context and drops it before popping, so the hand-off's whole life falls inside that
 * context. Atomic flags let a test stop the polling (Pause), make the owner close the hand-off
 * (Close), and end the thread (destructor). Each test checks where a Call's work runs, how often
 * it runs, and what Call returns before and after Close.
 */
#include "collector/window_thread_handoff_gtk.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace feed {
namespace {

using namespace std::chrono_literals;

// An owning thread with a main context of its own, iterating it until the
// test ends; Run does work there and waits for it.
class OwningThread {
 public:
  OwningThread() {
    thread_ = std::thread([this] {
      GMainContext* context = g_main_context_new();
      g_main_context_push_thread_default(context);
      auto handoff = std::make_unique<WindowThreadHandoff>();
      // id_ is written before handoff_ is published, and the constructor spins until handoff_ is
      // non-null, so id() is set by the time any test reads it.
      id_ = std::this_thread::get_id();
      handoff_.store(handoff.get());
      while (!quit_.load()) {
        // Close runs on the owning thread itself; the closed() check makes it happen once.
        if (close_.load() && !handoff->closed()) handoff->Close();
        if (!paused_.load()) {
          // Not blocking keeps the loop checking the flags; while paused, queued work stays unrun.
          g_main_context_iteration(context, /*may_block=*/FALSE);
        }
        std::this_thread::sleep_for(100us);
      }
      handoff.reset();
      g_main_context_pop_thread_default(context);
      g_main_context_unref(context);
    });
    while (!handoff_.load()) std::this_thread::yield();
  }
  ~OwningThread() {
    // The hand-off is reset on its own thread before the join returns.
    quit_.store(true);
    thread_.join();
  }

  WindowThreadHandoff& handoff() { return *handoff_.load(); }
  std::thread::id id() const { return id_; }
  // The owning thread stops serving its context.
  void Pause() { paused_.store(true); }
  // The owning thread closes the hand-off; returns once it did.
  void Close() {
    close_.store(true);
    while (!handoff().closed()) std::this_thread::yield();
  }

 private:
  std::thread thread_;
  std::thread::id id_;
  std::atomic<WindowThreadHandoff*> handoff_{nullptr};
  std::atomic<bool> paused_{false};
  std::atomic<bool> close_{false};
  std::atomic<bool> quit_{false};
};

TEST(WindowThreadHandoffTest, WorkRunsOnTheOwningThreadBeforeCallReturns) {
  OwningThread owner;
  // The test thread is not the one that built the hand-off.
  EXPECT_FALSE(owner.handoff().OnOwningThread());
  std::thread::id ran_on;
  EXPECT_TRUE(owner.handoff().Call([&] { ran_on = std::this_thread::get_id(); }));
  EXPECT_EQ(ran_on, owner.id());
}

TEST(WindowThreadHandoffTest, OwningThreadRunsItsOwnCallAtOnce) {
  GMainContext* context = g_main_context_new();
  g_main_context_push_thread_default(context);
  {
    WindowThreadHandoff handoff;
    EXPECT_TRUE(handoff.OnOwningThread());
    int runs = 0;
    // Nothing iterates this context, so the work must run inline or Call would never return.
    EXPECT_TRUE(handoff.Call([&] { ++runs; }));  // nobody iterates
    EXPECT_EQ(runs, 1);
    handoff.Close();
    // After Close, Call returns false and the work does not run.
    EXPECT_FALSE(handoff.Call([&] { ++runs; }));
    EXPECT_EQ(runs, 1);
  }
  g_main_context_pop_thread_default(context);
  g_main_context_unref(context);
}

TEST(WindowThreadHandoffTest, CallsFromManyThreadsEachRunOnce) {
  OwningThread owner;
  std::atomic<int> runs{0};
  std::vector<std::thread> callers;
  for (int t = 0; t < 4; ++t) {
    callers.emplace_back([&] {
      for (int i = 0; i < 200; ++i) {
        EXPECT_TRUE(owner.handoff().Call([&] { runs.fetch_add(1); }));
      }
    });
  }
  for (auto& caller : callers) caller.join();
  // Four callers times 200 calls each gives 800.
  EXPECT_EQ(runs.load(), 800);
}

TEST(WindowThreadHandoffTest, CloseReleasesAWaitingCallerWithoutItsWork) {
  OwningThread owner;
  // With the context no longer served, the caller's work can only wait.
  owner.Pause();
  std::atomic<bool> ran{false};
  std::atomic<int> result{-1};
  std::thread caller([&] {
    result.store(owner.handoff().Call([&] { ran.store(true); }));
  });
  std::this_thread::sleep_for(20ms);  // the caller waits, mostly
  owner.Close();
  caller.join();
  // 0 is the false that Call returned once Close released it.
  EXPECT_EQ(result.load(), 0);
  EXPECT_FALSE(ran.load());
  EXPECT_FALSE(owner.handoff().Call([] {}));
}

}  // namespace
}  // namespace feed
