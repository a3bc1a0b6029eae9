/*
 * Tests CollectorApp over each window given as a parameter, with the window, its probe and the app
 * made, run and destroyed on a window thread of their own. The test thread drives the window
 * through the probe and waits on the app (Collecting, WaitUntilIdle) and on GatedFeed. GatedFeed
 * holds every fetch at a gate until the test opens it or the run is asked to stop, so a test can
 * click, type or close while a run sits inside a fetch.
 */
#include "collector/collector_app_test.h"

#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "collector/record_handling.h"
#include "tests/support/fake_window_contract.h"
#include "tests/support/whole_files.h"
#include "text/bytes.h"

namespace feed {

// The access is copied into the make step; false means the window could not be created, which the
// macro below turns into a skipped test.
bool CollectorAppTest::Start(FeedAccess access) {
  WindowThread::Steps steps;
  steps.make = [this, access] {
    window_ = GetParam().create();
    if (!window_) return false;
    probe_ = GetParam().probe(*window_);
    CollectorSettings settings;
    settings.directory = dir_.path();
    settings.access = access;
    app_ = std::make_unique<CollectorApp>(*window_, settings);
    return true;
  };
  steps.shown = [this] { return probe_->IsShown(); };
  steps.run = [this] { app_->Run(); };
  steps.destroy = [this] {
    app_.reset();
    probe_.reset();
    window_.reset();
  };
  return thread_.Start(std::move(steps));
}

bool CollectorAppTest::WaitForExit(std::chrono::milliseconds timeout) {
  return thread_.WaitForRunToReturn(timeout);
}

void CollectorAppTest::TearDown() {
  // A test that left the loop running is ended with Quit, and given a long wait so a run can
  // finish before the thread is released.
  if (window_ && !WaitForExit(std::chrono::milliseconds(0))) {
    window_->Quit();
    WaitForExit(std::chrono::seconds(30));
  }
  thread_.Release();
}

namespace {

using namespace std::chrono_literals;

// The do/while makes the macro one statement; GTEST_SKIP returns from the test body.
#define FEED_START_APP_OR_SKIP(access)                                    \
  do {                                                                    \
    if (!Start(access)) {                                                 \
      GTEST_SKIP() << GetParam().name                                     \
                   << ": the window cannot be created here (no display?)"; \
    }                                                                     \
  } while (false)

std::string Item(int id) {
  std::string n = std::to_string(id);
  std::string item =
      "{\"user_name\":\"u\",\"user_id\":42,\"caption\":\"c\",\"time\":\"t\","
      "\"photo_id\":";
  item.append(n).append(",\"main_mv_url\":\"http://a/").append(n);
  item.append(".mp4\",\"main_mv_urls\":[],\"reco_reason\":\"r\"}");
  return item;
}

// A feed whose every fetch answers two new items, after waiting at a gate
// the test opens, or until the run is asked to stop.
// Shared with the run's access, so that it outlives a run that a failed
// test leaves behind.
class GatedFeed : public std::enable_shared_from_this<GatedFeed> {
 public:
  // The fetch lambda holds a shared pointer to the feed, so a run left going after its test keeps
  // the feed alive; pauses return at once.
  FeedAccess Access() {
    FeedAccess access;
    access.fetch = [self = shared_from_this()](const Text&, const Text&, Text&,
                                               Text&, const StopSignal& stop,
                                               ExchangeEnd&) {
      return self->Fetch(stop);
    };
    access.pause = [](int32_t, const StopSignal&) {};
    return access;
  }

  // Fetch numbers start at 1 and keep rising across runs; fetch n answers ids 2n and 2n+1, so
  // fetch 1 gives 2 and 3.
  Text Fetch(const StopSignal& stop) {
    int fetch = 0;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      fetch = ++fetches_;
      // maxInFlight_ above 1 would show two fetches, and so two runs, at once.
      ++inFlight_;
      maxInFlight_ = std::max(maxInFlight_, inFlight_);
      changed_.notify_all();
    }
    bool stopped = false;
    // Polls the gate every 10 ms; a stop request ends the wait and the fetch returns an empty
    // reply.
    while (!stopped) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (open_) break;
      }
      // Ignoring stop, it sleeps instead, so only Open lets the fetch return.
      if (ignoreStop_) {
        std::this_thread::sleep_for(10ms);
      } else {
        stopped = stop.WaitFor(10ms);
      }
    }
    std::lock_guard<std::mutex> lock(mutex_);
    --inFlight_;
    if (stopped) return Text();
    // A bare array, yet each item still ends in reco_reason, so the run cuts it into records.
    std::string reply = "[";
    reply.append(Item(2 * fetch)).append(",").append(Item(2 * fetch + 1));
    return Text(reply.append("]"));
  }
  void Open() {
    std::lock_guard<std::mutex> lock(mutex_);
    open_ = true;
  }
  void IgnoreStop() { ignoreStop_ = true; }
  bool WaitForFetch(int count) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, 10s, [&] { return fetches_ >= count; });
  }
  int fetches() {
    std::lock_guard<std::mutex> lock(mutex_);
    return fetches_;
  }
  int maxInFlight() {
    std::lock_guard<std::mutex> lock(mutex_);
    return maxInFlight_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int fetches_ = 0;
  int inFlight_ = 0;
  int maxInFlight_ = 0;
  bool open_ = false;
  // Atomic because the test sets it while a fetch may read it without the mutex.
  std::atomic<bool> ignoreStop_{false};
};

// Polls every 5 ms; false once 10 s pass without the condition holding.
template <typename Condition>
bool Eventually(Condition condition) {
  auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

// The file lacks a final CRLF; the box shows the list with one added, and only while it has focus.
TEST_P(CollectorAppTest, StartUpRestoresTheSeenIdList) {
  ASSERT_TRUE(WriteWholeFile(ConcatText(dir_.path(), kSeenIdFileName),
                            Text("1\r\n2")));
  // Written long ago: its last line is no line another program is writing.
  ASSERT_TRUE(AgeFile(ConcatText(dir_.path(), kSeenIdFileName),
                      std::chrono::seconds(60)));
  auto feed = std::make_shared<GatedFeed>();
  FEED_START_APP_OR_SKIP(feed->Access());
  // The hidden box shows the list once the user can reach it, and holds
  // nothing otherwise.
  EXPECT_EQ(window().EditText(EditBox::编辑框_去重复), Text());
  probe().FocusSeenIdBox();
  EXPECT_EQ(window().EditText(EditBox::编辑框_去重复), Text("1\r\n2\r\n"));
  probe().FocusCountBox();
  EXPECT_EQ(window().EditText(EditBox::编辑框_去重复), Text());
}

// Typing over the box replaces the list: 2 deleted counts as new again, 3 typed counts as seen.
TEST_P(CollectorAppTest, WhatTheUserTypesIntoTheSeenIdBoxIsTheList) {
  // The feed answers ids 2 and 3, then 4 and 5.
  ASSERT_TRUE(WriteWholeFile(ConcatText(dir_.path(), kSeenIdFileName),
                            Text("2\r\n9\r\n")));
  auto feed = std::make_shared<GatedFeed>();
  feed->Open();
  FEED_START_APP_OR_SKIP(feed->Access());
  // 2 deleted: no longer seen, and not saved; 3 typed: seen.
  probe().FocusSeenIdBox();
  probe().TypeOverSeenIdBox("9\r\n3\r\n");
  probe().FocusCountBox();
  window().SetEditText(EditBox::编辑框_采集次数, "1");
  probe().ClickCollect();
  ASSERT_TRUE(feed->WaitForFetch(1));
  ASSERT_TRUE(app().WaitUntilIdle(10s));
  // Of ids 2 and 3 only 2 is new, so one row.
  EXPECT_EQ(window().RowCount(ListBox::超级列表框1), 1);
  EXPECT_EQ(probe().CellText(0, 3), Text("2"));
  EXPECT_EQ(ReadWholeFile(ConcatText(dir_.path(), kSeenIdFileName)),
            Bytes(std::string_view("9\r\n3\r\n2\r\n")));

  // Typed while the box holds the list, and the run adds to it meanwhile:
  // both count, and the next save keeps both.
  probe().FocusSeenIdBox();
  probe().TypeOverSeenIdBox("9\r\n3\r\n2\r\n5\r\n");
  probe().ClickCollect();
  ASSERT_TRUE(feed->WaitForFetch(2));
  ASSERT_TRUE(app().WaitUntilIdle(10s));
  // Fetch 2 answers 4 and 5; 5 was typed into the box, so only 4 is added.
  EXPECT_EQ(window().RowCount(ListBox::超级列表框1), 2);
  EXPECT_EQ(probe().CellText(1, 3), Text("4"));
  probe().FocusCountBox();
  EXPECT_EQ(ReadWholeFile(ConcatText(dir_.path(), kSeenIdFileName)).view(),
            "9\r\n3\r\n2\r\n5\r\n4\r\n");
}

// While fetch 1 waits at the gate the window still answers and two more clicks start nothing.
TEST_P(CollectorAppTest, ClickStartsOneRunAndClicksDuringItDoNothing) {
  auto feed = std::make_shared<GatedFeed>();
  FEED_START_APP_OR_SKIP(feed->Access());
  window().SetEditText(EditBox::编辑框_采集次数, "2");
  probe().ClickCollect();
  ASSERT_TRUE(feed->WaitForFetch(1));
  EXPECT_TRUE(app().Collecting());
  // The window answers while the run waits for the feed.
  EXPECT_EQ(window().EditText(EditBox::编辑框_采集延时), Text("10"));
  probe().ClickCollect();
  probe().ClickCollect();
  feed->Open();
  ASSERT_TRUE(app().WaitUntilIdle(10s));
  // Count 2 gives two fetches of two items each, four rows, and never two fetches at once.
  EXPECT_EQ(feed->fetches(), 2);
  EXPECT_EQ(feed->maxInFlight(), 1);
  EXPECT_EQ(window().RowCount(ListBox::超级列表框1), 4);

  // Once it has ended, a click starts the next run.
  probe().ClickCollect();
  // The count stays 2, so this run makes fetches 3 and 4, ids 6 to 9, four more rows.
  ASSERT_TRUE(feed->WaitForFetch(3));
  ASSERT_TRUE(app().WaitUntilIdle(10s));
  EXPECT_EQ(feed->fetches(), 4);
  EXPECT_EQ(window().RowCount(ListBox::超级列表框1), 8);
}

TEST_P(CollectorAppTest, CloseWithoutARunEndsAtOnce) {
  auto feed = std::make_shared<GatedFeed>();
  FEED_START_APP_OR_SKIP(feed->Access());
  probe().PressClose();
  EXPECT_TRUE(WaitForExit(2s));
  EXPECT_EQ(feed->fetches(), 0);
}

// Closing during a long run hides the window at once, ends the loop within two seconds, and leaves
// a saved list and record file that agree line for line.
TEST_P(CollectorAppTest, CloseDuringARunSavesTheListAndEndsWithinTwoSeconds) {
  auto feed = std::make_shared<GatedFeed>();
  FEED_START_APP_OR_SKIP(feed->Access());
  window().SetEditText(EditBox::编辑框_采集次数, "1000");
  probe().ClickCollect();
  feed->Open();
  ASSERT_TRUE(feed->WaitForFetch(50));  // records are being stored
  auto closed = std::chrono::steady_clock::now();
  probe().PressClose();
  EXPECT_FALSE(probe().IsShown());  // hidden at once
  bool exited = WaitForExit(2s);
  EXPECT_LT(std::chrono::steady_clock::now() - closed, 2s);
  ASSERT_TRUE(app().WaitUntilIdle(10s));
  ASSERT_TRUE(exited);

  // Both files whole: every stored id is in the saved list, and every
  // line of the record file belongs to one of them.
  Bytes list = ReadWholeFile(ConcatText(dir_.path(), kSeenIdFileName));
  TextArray ids = SplitText(BytesToText(list), "\r\n");
  ASSERT_GE(ids.Count(), 2);
  EXPECT_EQ(list.view().substr(list.size() - 2), "\r\n");
  TextArray lines =
      SplitText(BytesToText(ReadWholeFile(ConcatText(dir_.path(),
                                                     kRecordFileName))),
                "\r\n");
  ASSERT_EQ(lines.Count(), ids.Count());
  // TextArray indexes from 1.
  for (int i = 1; i <= ids.Count(); ++i) {
    EXPECT_EQ(ConcatText(lines[i], "\r\n"), RecordLine(FeedRecord{"c", "t", ids[i], "42", "u",
                                              ConcatText("http://a/", ids[i],
                                                         ".mp4")}));
  }
}

// A fetch that ignores stop keeps the run going, yet the deadline ends the loop in under two
// seconds; opening the gate afterwards lets the run finish before the app is destroyed.
TEST_P(CollectorAppTest, RunThatWillNotStopDoesNotHoldTheCloseUp) {
  auto feed = std::make_shared<GatedFeed>();
  feed->IgnoreStop();
  FEED_START_APP_OR_SKIP(feed->Access());
  probe().ClickCollect();
  ASSERT_TRUE(feed->WaitForFetch(1));
  auto closed = std::chrono::steady_clock::now();
  probe().PressClose();
  bool exited = WaitForExit(3s);
  auto took = std::chrono::steady_clock::now() - closed;
  feed->Open();
  EXPECT_TRUE(app().WaitUntilIdle(10s));
  EXPECT_TRUE(exited);
  EXPECT_LT(took, 2s);
}

// Only the fake window is instantiated here; each test's name comes from the contract's name.
INSTANTIATE_TEST_SUITE_P(
    Fake, CollectorAppTest, testing::Values(FakeWindowContract()),
    [](const testing::TestParamInfo<MainWindowContract>& info) {
      return info.param.name;
    });

}  // namespace
}  // namespace feed
