/*
 * Tests the headless run end to end against a scratch folder with a fake feed and captured output.
 * Feed and AccessTo give fetch n five fixture items seeded by n, so a second run with a fresh Feed
 * repeats the first run's items. Into gathers progress and summary text under one mutex, since the
 * ticker thread and the run thread both write. The cases check the line format, stored and
 * duplicate counts across two runs, the exit statuses, interrupting a stalled fetch or a run not
 * yet started, and the in-place terminal line.
 */
#include "collector/headless_run.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "collector/record_handling.h"
#include "tests/support/feed_reply_fixture.h"
#include "tests/support/scratch_directory.h"
#include "text/files.h"

namespace feed {
namespace {

using namespace std::chrono_literals;

TEST(HeadlessRunTest, LinesSayTheCounts) {
  HeadlessTally tally;
  tally.fetch = 3;
  tally.fetches = 10;
  tally.collected = 60;
  tally.stored = 57;
  tally.duplicates = 3;
  tally.failed = 0;
  // The expected lines show 1.25 s printed with one decimal as "1.2 s".
  tally.seconds = 1.25;
  EXPECT_EQ(ProgressLine(tally, true),
            "fetch 3 of 10, 57 stored, 3 duplicates skipped, 0 failed, 1.2 s");
  EXPECT_EQ(ProgressLine(tally, false),
            "fetch 3 of 10, 60 collected, nothing stored, 1.2 s");
  tally.seenIdsFailed = true;
  EXPECT_EQ(SummaryLine(tally, true, true),
            "stopped: fetch 3 of 10, 57 stored, 3 duplicates skipped, "
            "0 failed, 1.2 s, seen-id list not saved");
  tally.seenIdsFailed = false;
  // Only the prefix is checked; rfind(..., 0) returns 0 only when the string starts with it, a
  // pattern used throughout these tests.
  EXPECT_EQ(SummaryLine(tally, true, false).rfind("finished: fetch 3 of 10", 0),
            0u);
}

// A feed whose fetch |n| answers the items of seed |n|, five per reply;
// with |stallAt| that fetch waits until the run is asked to stop.
struct Feed {
  // 0 never matches, since fetch numbers start at 1.
  int stallAt = 0;
  std::atomic<int> fetches{0};
  std::atomic<int> pauses{0};
};

FeedAccess AccessTo(std::shared_ptr<Feed> feed) {
  FeedAccess access;
  access.fetch = [feed](const Text&, const Text&, Text&, Text& status,
                        const StopSignal& stop) {
    int n = ++feed->fetches;
    if (n == feed->stallAt) {
      // Returns as soon as the run's stop signal fires, long before the 60 s wait ends; the reply
      // then has a non-200 status and no body.
      stop.WaitFor(60s);
      status = Text("12002");
      return Text();
    }
    status = Text("200");
    return Text(
        MakeFeedReplyUtf8(MakeFixtureItems(5, static_cast<uint32_t>(n))));
  };
  // Counts pauses without sleeping, so the tests spend no time waiting between fetches.
  access.pause = [feed](int32_t, const StopSignal&) { ++feed->pauses; };
  return access;
}

struct Output {
  std::mutex mutex;
  std::string progress;
  std::string summary;
};

HeadlessOutput Into(std::shared_ptr<Output> out, bool inPlace = false) {
  HeadlessOutput output;
  output.progress = [out](const Text& text) {
    std::lock_guard<std::mutex> lock(out->mutex);
    out->progress += text.view();
  };
  output.summary = [out](const Text& text) {
    std::lock_guard<std::mutex> lock(out->mutex);
    out->summary += text.view();
  };
  output.inPlace = inPlace;
  return output;
}

HeadlessSettings Settings(const char* count, bool suppress = true) {
  HeadlessSettings settings;
  settings.fetchCount = Text(count);
  // Zero pause between fetches; the fake pause ignores the value anyway.
  settings.pauseMs = Text("0");
  settings.suppressDuplicates = suppress;
  return settings;
}

TEST(HeadlessRunTest, StoresNewRecordsAndCountsDuplicatesOnTheNextRun) {
  ScratchDirectory dir;
  {
    auto out = std::make_shared<Output>();
    HeadlessRun run(Settings("2"), dir.path(),
                    AccessTo(std::make_shared<Feed>()), Into(out));
    EXPECT_EQ(run.Run(), kExitCollected);
    // One line per fetch.
    TextArray lines = SplitText(Text(out->progress), "\n");
    ASSERT_EQ(lines.Count(), 2) << out->progress;
    EXPECT_EQ(
        lines[1].view().rfind(
            "fetch 1 of 2, 5 stored, 0 duplicates skipped, 0 failed, ", 0),
        0u);
    EXPECT_EQ(
        lines[2].view().rfind(
            "fetch 2 of 2, 10 stored, 0 duplicates skipped, 0 failed, ", 0),
        0u);
    EXPECT_EQ(out->progress.back(), '\n');
    EXPECT_EQ(out->summary.rfind(
                  "finished: fetch 2 of 2, 10 stored, 0 duplicates skipped, "
                  "0 failed, ",
                  0),
              0u);
    EXPECT_EQ(out->summary.back(), '\n');
  }
  // One record per CRLF-separated line: two fetches of five items give 10.
  Bytes records = ReadWholeFile(ConcatText(dir.path(), kRecordFileName));
  EXPECT_EQ(SplitText(BytesToText(records), "\r\n").Count(), 10);

  // The same items again, and two new fetches' worth: the seen ones are
  // duplicates, the rest stored.
  auto out = std::make_shared<Output>();
  // A fresh Feed starts again at seed 1: seeds 1 and 2 give 10 duplicates, seed 3 gives 5 new
  // records, and the file grows from 10 to 15 lines.
  HeadlessRun again(Settings("3"), dir.path(),
                    AccessTo(std::make_shared<Feed>()), Into(out));
  EXPECT_EQ(again.Run(), kExitCollected);
  EXPECT_EQ(out->summary.rfind(
                "finished: fetch 3 of 3, 5 stored, 10 duplicates skipped, "
                "0 failed, ",
                0),
            0u);
  EXPECT_EQ(
      SplitText(
          BytesToText(ReadWholeFile(ConcatText(dir.path(), kRecordFileName))),
          "\r\n")
          .Count(),
      15);
}

TEST(HeadlessRunTest, WithoutSuppressionNothingIsStored) {
  ScratchDirectory dir;
  auto out = std::make_shared<Output>();
  HeadlessRun run(Settings("2", false), dir.path(),
                  AccessTo(std::make_shared<Feed>()), Into(out));
  EXPECT_EQ(run.Run(), kExitCollected);
  EXPECT_EQ(out->summary.rfind(
                "finished: fetch 2 of 2, 10 collected, nothing stored, ", 0),
            0u);
  // Without suppression no records are written: reading the record file gives no bytes.
  EXPECT_EQ(ReadWholeFile(ConcatText(dir.path(), kRecordFileName)), Bytes());
}

TEST(HeadlessRunTest, RecordsThatCannotBeStoredExitWithOne) {
  ScratchDirectory dir;
  // A folder that is not there: neither file can ever be written.
  auto out = std::make_shared<Output>();
  // All five of fetch 1's items fail to store, so the exit status is kExitNotStored rather than
  // kExitCollected.
  HeadlessRun run(Settings("1"), dir.File("missing"),
                  AccessTo(std::make_shared<Feed>()), Into(out));
  EXPECT_EQ(run.Run(), kExitNotStored);
  EXPECT_EQ(out->summary.rfind(
                "finished: fetch 1 of 1, 0 stored, 0 duplicates skipped, "
                "5 failed, ",
                0),
            0u);
}

TEST(HeadlessRunTest, InterruptDuringAStalledFetchSavesAndEndsSoon) {
  ScratchDirectory dir;
  auto feed = std::make_shared<Feed>();
  feed->stallAt = 2;
  auto out = std::make_shared<Output>();
  // Never destroyed, as in the program: a run past the deadline may go on.
  auto* run =
      new HeadlessRun(Settings("5"), dir.path(), AccessTo(feed), Into(out));
  // Waits until fetch 2 has started (the counter goes up on entry), then 50 ms more so it is
  // inside its stop wait.
  std::thread interrupter([&] {
    while (feed->fetches < 2) std::this_thread::sleep_for(5ms);
    std::this_thread::sleep_for(50ms);
    run->Interrupt();
    run->Interrupt();  // a second signal changes nothing
  });
  auto started = std::chrono::steady_clock::now();
  int code = run->Run();
  interrupter.join();
  EXPECT_EQ(code, kExitInterrupted);
  // Far below the stalled fetch's 60 s, so the stop signal must have woken it.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
  EXPECT_EQ(feed->fetches, 2);
  // Fetch 2 is counted though it stored nothing; only fetch 1's five items are stored.
  EXPECT_EQ(out->summary.rfind(
                "stopped: fetch 2 of 5, 5 stored, 0 duplicates skipped, "
                "0 failed, ",
                0),
            0u);
  // The seen-id list was saved whole: the first fetch's five ids.
  EXPECT_EQ(
      SplitText(
          BytesToText(ReadWholeFile(ConcatText(dir.path(), kSeenIdFileName))),
          "\r\n")
          .Count(),
      5);
  delete run;
}

TEST(HeadlessRunTest, InterruptBeforeTheRunFetchesNothing) {
  ScratchDirectory dir;
  auto feed = std::make_shared<Feed>();
  auto out = std::make_shared<Output>();
  HeadlessRun run(Settings("5"), dir.path(), AccessTo(feed), Into(out));
  // The close request is queued before Run posts the Collect click, so the run ends before any
  // fetch.
  run.Interrupt();
  EXPECT_EQ(run.Run(), kExitInterrupted);
  EXPECT_EQ(feed->fetches, 0);
  EXPECT_EQ(out->summary.rfind("stopped: fetch 0 of 5, 0 stored", 0), 0u);
}

TEST(HeadlessRunTest, OnATerminalOneLineIsRedrawnInPlace) {
  ScratchDirectory dir;
  auto out = std::make_shared<Output>();
  HeadlessRun run(Settings("3"), dir.path(), AccessTo(std::make_shared<Feed>()),
                  Into(out, /*inPlace=*/true));
  EXPECT_EQ(run.Run(), kExitCollected);
  const std::string& p = out->progress;
  ASSERT_FALSE(p.empty());
  // Every in-place write starts with a carriage return.
  EXPECT_EQ(p.front(), '\r');
  // One line: a single line break, at the very end, after the last counts.
  EXPECT_EQ(p.find('\n'), p.size() - 1);
  size_t last = p.rfind('\r');
  // The text after the last carriage return is the final redraw, possibly followed by padding
  // blanks.
  EXPECT_EQ(p.substr(last + 1).rfind("fetch 3 of 3, 15 stored", 0), 0u);
}

}  // namespace
}  // namespace feed
