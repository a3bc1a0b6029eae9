/*
 * Checks the line formatting and the exit status with HeadlessProgress values built by hand. It
 * then runs whole collections in a scratch directory over a scripted Feed whose fetch n answers
 * five fixture items seeded by n, with output captured in an Output. Because two Feed objects give
 * the same items for the same n, a second run sees the first run's items as duplicates. Feed can
 * also make a range of fetches fail or one fetch stall until stopped, which lets the tests drive
 * failures, interrupts, in-place redraws and a terminal that narrows mid-run.
 */
#include "collector/headless_collection.h"

#include <gtest/gtest.h>

#include <atomic>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "collector/record_handling.h"
#include "tests/support/feed_reply_fixture.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/whole_files.h"

namespace feed {
namespace {

using namespace std::chrono_literals;

// 60 shown but 57 stored with 3 duplicates. Suppression decides which of these counts a line
// shows.
TEST(HeadlessCollectionTest, LinesSayTheCounts) {
  HeadlessProgress progress;
  progress.fetch = 3;
  progress.fetches = 10;
  progress.tally.shown = 60;
  progress.tally.stored = 57;
  progress.tally.duplicates = 3;
  progress.seconds = 1.25;
  EXPECT_EQ(ProgressLine(progress, true),
            "fetch 3 of 10, 57 stored, 3 duplicates skipped, "
            "0 records not stored, 0 fetches failed, 1.2 s");
  EXPECT_EQ(ProgressLine(progress, false),
            "fetch 3 of 10, 60 collected, nothing stored, 0 fetches failed, "
            "1.2 s");
  progress.tally.seenIdsUnstored = true;
  progress.tally.unstored = 2;
  // interrupted=true gives "stopped: ", and the seen-id flag is appended after the seconds.
  EXPECT_EQ(SummaryLine(progress, true, true),
            "stopped: fetch 3 of 10, 57 stored, 3 duplicates skipped, "
            "2 records not stored, 0 fetches failed, 1.2 s, seen-id list not "
            "saved");
  progress.tally.seenIdsUnstored = false;
  // rfind from position 0 returning 0 is a starts-with check.
  EXPECT_EQ(
      SummaryLine(progress, true, false).rfind("finished: fetch 3 of 10", 0),
      0u);

  // A failed fetch: its progress line says why, and the summary gives the
  // last reason.
  const std::string reason =
      "\xB2\xD9\xD7\xF7\xCC\xAB\xBF\xEC\xC1\xCB";  // 操作太快了
  progress.tally.unstored = 0;
  progress.tally.fetchesFailed = 1;
  progress.lastFetchFailed = true;
  progress.tally.lastFetchFailure = Text(reason);
  EXPECT_EQ(
      ProgressLine(progress, true),
      "fetch 3 of 10, 57 stored, 3 duplicates skipped, "
      "0 records not stored, 1 fetches failed, 1.2 s, this fetch failed: " +
          reason);
  EXPECT_EQ(SummaryLine(progress, false, false),
            "finished: fetch 3 of 10, 60 collected, nothing stored, "
            "1 fetches failed, 1.2 s, last failure: " +
                reason);
  // The fetch after it went well: the summary still gives the reason.
  progress.lastFetchFailed = false;
  // lastFetchFailed now false: the progress line drops the reason, while SummaryLine above keeps
  // it for as long as fetchesFailed is above 0.
  EXPECT_EQ(ProgressLine(progress, true).find("this fetch failed"),
            std::string::npos);
}

TEST(HeadlessCollectionTest, ATerminalsLineFitsItsWidth) {
  HeadlessProgress progress;
  progress.fetch = 1;
  progress.fetches = 5;
  // "fetch 1 of 5, 0 stored, 0 duplicates skipped, 0 records not stored,
  // 0 fetches failed, 0.0 s": 91 columns.
  const std::string whole = ProgressLine(progress, true);
  // The full line is 91 bytes, so 91 columns (room 90) force the compact line while 92 columns
  // still fit it.
  ASSERT_EQ(whole.size(), 91u);
  const std::string reason =
      "\xB2\xD9\xD7\xF7\xCC\xAB\xBF\xEC\xC1\xCB";  // 操作太快了
  // Each case sets the failure fields from failed, so only those cases carry a reason.
  struct Case {
    const char* what;
    int columns;
    bool failed;
    std::string line;
  } cases[] = {
      {"a terminal that does not say", 0, false, whole},
      {"room for the whole line", 92, false, whole},
      {"the last column stays free", 91, false,
       "fetch 1/5: 0 stored, 0 dup, 0 unstored, 0 failed, 0.0 s"},
      {"80 columns", 80, false,
       "fetch 1/5: 0 stored, 0 dup, 0 unstored, 0 failed, 0.0 s"},
      {"the compact line with its reason", 80, true,
       "fetch 1/5: 0 stored, 0 dup, 0 unstored, 1 failed, 0.0 s, failed: " +
           reason},
      {"cut", 21, false, "fetch 1/5: 0 stor..."},
      // Not in the middle of a double-byte character: room for 操作 and
      // one column of 太.
      {"cut before a double-byte character", 74, true,
       "fetch 1/5: 0 stored, 0 dup, 0 unstored, 1 failed, 0.0 s, failed: "
       "\xB2\xD9\xD7\xF7..."},
      {"a terminal narrower than the dots", 3, false, ".."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    progress.lastFetchFailed = c.failed;
    progress.tally.fetchesFailed = c.failed ? 1 : 0;
    progress.tally.lastFetchFailure = Text(c.failed ? reason : "");
    // The compact line with its reason is 65 bytes plus the 10-byte reason, 75 bytes in all. That
    // fits within room 79 at 80 columns. At 74 columns the room is 73, and 70 bytes are left
    // before the dots. Five bytes of the reason would split its third character, so four are kept.
    std::string line = FittedProgressLine(progress, true, c.columns);
    EXPECT_EQ(line, c.line);
    if (c.columns > 0) {
      // On every case the line stays strictly narrower than the terminal, so the last column stays
      // free.
      EXPECT_LT(line.size(), static_cast<size_t>(c.columns));
    }
  }
}

// Cases pair outcomes that could each claim the status, to show which one wins.
TEST(HeadlessCollectionTest, ExitStatusTellsWhatWentWrongFirst) {
  struct Case {
    const char* what;
    int fed, failed, notStored;
    bool seenIdsFailed, interrupted;
    int status;
  } cases[] = {
      {"everything fed and stored", 3, 0, 0, false, false, kExitCollected},
      {"some fetches failed among fed ones", 2, 1, 0, false, false,
       kExitCollected},
      {"no fetch fed", 0, 3, 0, false, false, kExitNothingFed},
      {"no fetch made (a count of 0)", 0, 0, 0, false, false, kExitCollected},
      {"records not stored", 3, 0, 2, false, false, kExitNotStored},
      {"the list not saved, nothing fed: the loss wins", 0, 3, 0, true, false,
       kExitNotStored},
      {"stopped, nothing fed", 0, 1, 0, false, true, kExitInterrupted},
      {"stopped, records not stored", 1, 0, 1, false, true, kExitInterrupted},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HeadlessProgress progress;
    progress.tally.fetchesFed = c.fed;
    progress.tally.fetchesFailed = c.failed;
    progress.tally.unstored = c.notStored;
    progress.tally.seenIdsUnstored = c.seenIdsFailed;
    EXPECT_EQ(HeadlessExitStatus(progress, c.interrupted), c.status);
  }
}

// "712 服务器未响应!"
constexpr char kNothingListening[] =
    "712 \xB7\xFE\xCE\xF1\xC6\xF7\xCE\xB4\xCF\xEC\xD3\xA6!";

// A feed whose fetch |n| answers the items of seed |n|, five per reply;
// with |stallAt| that fetch waits until the run is asked to stop.
struct Feed {
  // Fetch numbers start at 1, so the default 0 never stalls. failFrom and failTo both at 0
  // likewise make no fetch fail.
  int stallAt = 0;
  int failFrom = 0, failTo = 0;  // these fetches find nothing listening
  std::atomic<int> fetches{0};
  std::atomic<int> pauses{0};
};

// Each fetch takes the next number n atomically. A stalled fetch returns once the stop signal
// fires, or after 60 seconds. A failing fetch returns an empty reply with the numbered error text.
// Any other fetch returns five fixture items seeded by n.
FeedAccess AccessTo(std::shared_ptr<Feed> feed) {
  FeedAccess access;
  access.fetch = [feed](const Text&, const Text&, Text&, Text& status,
                        const StopSignal& stop, ExchangeEnd&) {
    int n = ++feed->fetches;
    if (n == feed->stallAt) {
      stop.WaitFor(60s);
      status = Text("12002");
      return Text();
    }
    if (n >= feed->failFrom && n <= feed->failTo) {
      status = Text(kNothingListening);
      return Text();
    }
    status = Text("200");
    return Text(
        MakeFeedReplyUtf8(MakeFixtureItems(5, static_cast<uint32_t>(n))));
  };
  // Counts pauses without waiting, so runs finish quickly.
  access.pause = [feed](int32_t, const StopSignal&) { ++feed->pauses; };
  return access;
}

// Locked by each write, since the ticker thread and the run's thread can both write progress.
struct Output {
  std::mutex mutex;
  std::string progress;
  std::string summary;
};

// columns stays null, so in-place lines are not fitted to any width.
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

// A pause of "0" ms keeps runs fast. The Feed's pause does not wait in any case.
HeadlessSettings Settings(const char* count, bool suppress = true) {
  HeadlessSettings settings;
  settings.fetchCount = Text(count);
  settings.pauseMs = Text("0");
  settings.suppressDuplicates = suppress;
  return settings;
}

// The first run's two fetches store 10 records. A second run with a fresh Feed repeats fetches 1
// and 2, giving 10 duplicates, and its third fetch adds 5 new records, 15 in all.
TEST(HeadlessCollectionTest, StoresNewRecordsAndCountsDuplicatesOnTheNextRun) {
  ScratchDirectory dir;
  {
    auto out = std::make_shared<Output>();
    HeadlessCollection collection(Settings("2"), dir.path(),
                                  AccessTo(std::make_shared<Feed>()),
                                  Into(out));
    EXPECT_EQ(collection.Run(), kExitCollected);
    // One line per fetch.
    TextArray lines = SplitText(Text(out->progress), "\n");
    // TextArray indexes start at 1 here, so lines[1] and lines[2] are the two fetch lines.
    ASSERT_EQ(lines.Count(), 2) << out->progress;
    EXPECT_EQ(
        lines[1].view().rfind("fetch 1 of 2, 5 stored, 0 duplicates skipped, 0 "
                              "records not stored, 0 fetches failed, ",
                              0),
        0u);
    EXPECT_EQ(
        lines[2].view().rfind("fetch 2 of 2, 10 stored, 0 duplicates skipped, "
                              "0 records not stored, 0 fetches failed, ",
                              0),
        0u);
    EXPECT_EQ(out->progress.back(), '\n');
    EXPECT_EQ(out->summary.rfind(
                  "finished: fetch 2 of 2, 10 stored, 0 duplicates skipped, "
                  "0 records not stored, 0 fetches failed, ",
                  0),
              0u);
    EXPECT_EQ(out->summary.back(), '\n');
  }
  Bytes records = ReadWholeFile(ConcatText(dir.path(), kRecordFileName));
  // One CRLF-separated line per stored record.
  EXPECT_EQ(SplitText(BytesToText(records), "\r\n").Count(), 10);

  // The same items again, and two new fetches' worth: the seen ones are
  // duplicates, the rest stored.
  auto out = std::make_shared<Output>();
  HeadlessCollection again(Settings("3"), dir.path(),
                           AccessTo(std::make_shared<Feed>()), Into(out));
  EXPECT_EQ(again.Run(), kExitCollected);
  EXPECT_EQ(out->summary.rfind(
                "finished: fetch 3 of 3, 5 stored, 10 duplicates skipped, "
                "0 records not stored, 0 fetches failed, ",
                0),
            0u);
  EXPECT_EQ(
      SplitText(
          BytesToText(ReadWholeFile(ConcatText(dir.path(), kRecordFileName))),
          "\r\n")
          .Count(),
      15);
}

TEST(HeadlessCollectionTest, WithoutSuppressionNothingIsStored) {
  ScratchDirectory dir;
  auto out = std::make_shared<Output>();
  HeadlessCollection collection(Settings("2", false), dir.path(),
                                AccessTo(std::make_shared<Feed>()), Into(out));
  EXPECT_EQ(collection.Run(), kExitCollected);
  EXPECT_EQ(out->summary.rfind(
                "finished: fetch 2 of 2, 10 collected, nothing stored, ", 0),
            0u);
  // Without suppression the records are counted as collected, but the record file stays empty.
  EXPECT_EQ(ReadWholeFile(ConcatText(dir.path(), kRecordFileName)), Bytes());
}

TEST(HeadlessCollectionTest, RecordsThatCannotBeStoredExitWithOne) {
  ScratchDirectory dir;
  // A folder that is not there: neither file can ever be written.
  auto out = std::make_shared<Output>();
  // A directory that does not exist, so all 5 records of the one fetch are counted as not stored.
  HeadlessCollection collection(Settings("1"), dir.File("missing"),
                                AccessTo(std::make_shared<Feed>()), Into(out));
  EXPECT_EQ(collection.Run(), kExitNotStored);
  EXPECT_EQ(out->summary.rfind(
                "finished: fetch 1 of 1, 0 stored, 0 duplicates skipped, "
                "5 records not stored, 0 fetches failed, ",
                0),
            0u);
}

// Three fetches, all failing, give kExitNothingFed. With only fetch 2 failing, fetches 1 and 3
// store 10 records and the run exits as collected.
TEST(HeadlessCollectionTest,
     FailedFetchesAreCountedAndNoFetchFedExitsWithFour) {
  struct Case {
    int failFrom, failTo;
    int status;
    const char* summary;
  } cases[] = {
      {1, 3, kExitNothingFed,
       "finished: fetch 3 of 3, 0 stored, 0 duplicates skipped, "
       "0 records not stored, 3 fetches failed, "},
      {2, 2, kExitCollected,
       "finished: fetch 3 of 3, 10 stored, 0 duplicates skipped, "
       "0 records not stored, 1 fetches failed, "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.summary);
    ScratchDirectory dir;
    auto feed = std::make_shared<Feed>();
    feed->failFrom = c.failFrom;
    feed->failTo = c.failTo;
    auto out = std::make_shared<Output>();
    HeadlessCollection collection(Settings("3"), dir.path(), AccessTo(feed),
                                  Into(out));
    EXPECT_EQ(collection.Run(), c.status);
    EXPECT_EQ(out->summary.rfind(c.summary, 0), 0u) << out->summary;
    // The reason names the address the request went to.
    const std::string reason = std::string(", last failure: ") +
                               kNothingListening + " (" +
                               ServerOfUrl(FeedRequestUrl()).str() + ")\n";
    ASSERT_GE(out->summary.size(), reason.size());
    EXPECT_EQ(out->summary.substr(out->summary.size() - reason.size()), reason);
    // The progress line of each failed fetch, and only those, says so.
    TextArray lines = SplitText(Text(out->progress), "\n");
    ASSERT_GE(lines.Count(), 3);
    for (int fetch = 1; fetch <= 3; ++fetch) {
      bool failed = fetch >= c.failFrom && fetch <= c.failTo;
      // Fetch numbers line up with the 1-based line indexes, since there is one line per fetch.
      EXPECT_EQ(lines[fetch].view().find(", this fetch failed: 712 ") !=
                    std::string_view::npos,
                failed)
          << lines[fetch];
    }
  }
}

TEST(HeadlessCollectionTest, InterruptDuringAStalledFetchSavesAndEndsSoon) {
  ScratchDirectory dir;
  auto feed = std::make_shared<Feed>();
  // Fetch 2 waits on its stop signal for up to 60 s. Only the interrupt can end it soon.
  feed->stallAt = 2;
  auto out = std::make_shared<Output>();
  // Never destroyed, as in the program: a run past the deadline may go on.
  auto* collection = new HeadlessCollection(Settings("5"), dir.path(),
                                            AccessTo(feed), Into(out));
  // Waits until fetch 2 has begun, then gives it 50 ms to settle into its wait before
  // interrupting.
  std::thread interrupter([&] {
    while (feed->fetches < 2) std::this_thread::sleep_for(5ms);
    std::this_thread::sleep_for(50ms);
    collection->Interrupt();
    collection->Interrupt();  // a second signal changes nothing
  });
  auto started = std::chrono::steady_clock::now();
  int code = collection->Run();
  interrupter.join();
  EXPECT_EQ(code, kExitInterrupted);
  // A bound well under the stall's 60 s, and above the default 1500 ms close deadline.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
  // No fetch starts after the interrupt, so the count stays at 2.
  EXPECT_EQ(feed->fetches, 2);
  EXPECT_EQ(out->summary.rfind(
                "stopped: fetch 2 of 5, 5 stored, 0 duplicates skipped, "
                "0 records not stored, 0 fetches failed, ",
                0),
            0u);
  // The seen-id list was saved whole: the first fetch's five ids.
  EXPECT_EQ(
      SplitText(
          BytesToText(ReadWholeFile(ConcatText(dir.path(), kSeenIdFileName))),
          "\r\n")
          .Count(),
      5);
  delete collection;
}

TEST(HeadlessCollectionTest, InterruptBeforeTheRunFetchesNothing) {
  ScratchDirectory dir;
  auto feed = std::make_shared<Feed>();
  auto out = std::make_shared<Output>();
  HeadlessCollection collection(Settings("5"), dir.path(), AccessTo(feed),
                                Into(out));
  collection.Interrupt();
  EXPECT_EQ(collection.Run(), kExitInterrupted);
  EXPECT_EQ(feed->fetches, 0);
  // Interrupted before Run, the run makes no fetch, and the summary shows fetch 0.
  EXPECT_EQ(out->summary.rfind("stopped: fetch 0 of 5, 0 stored", 0), 0u);
}

TEST(HeadlessCollectionTest, OnATerminalOneLineIsRedrawnInPlace) {
  ScratchDirectory dir;
  auto out = std::make_shared<Output>();
  HeadlessCollection collection(Settings("3"), dir.path(),
                                AccessTo(std::make_shared<Feed>()),
                                Into(out, /*inPlace=*/true));
  EXPECT_EQ(collection.Run(), kExitCollected);
  const std::string& p = out->progress;
  ASSERT_FALSE(p.empty());
  // Every redraw starts with a carriage return, and only Run's final line break ends the line.
  EXPECT_EQ(p.front(), '\r');
  // One line: a single line break, at the very end, after the last counts.
  EXPECT_EQ(p.find('\n'), p.size() - 1);
  size_t last = p.rfind('\r');
  // With no columns callback, the last redraw is the full ProgressLine.
  EXPECT_EQ(p.substr(last + 1).rfind("fetch 3 of 3, 15 stored", 0), 0u);
}

TEST(HeadlessCollectionTest, OnANarrowTerminalEveryRedrawFitsIt) {
  ScratchDirectory dir;
  auto out = std::make_shared<Output>();
  HeadlessOutput output = Into(out, /*inPlace=*/true);
  std::atomic<int> columns{120};
  // The first call gets 120 columns and every later call gets 60, so the terminal shrinks after
  // the first redraw.
  output.columns = [&columns] { return columns.exchange(60); };
  HeadlessCollection collection(Settings("3"), dir.path(),
                                AccessTo(std::make_shared<Feed>()),
                                std::move(output));
  EXPECT_EQ(collection.Run(), kExitCollected);
  const std::string& p = out->progress;
  ASSERT_EQ(p.find('\n'), p.size() - 1);
  // Each redraw, blanks over a longer line before it included, stays
  // within the terminal's width once it shrank to 60 columns.
  TextArray redraws = SplitText(Text(p.substr(0, p.size() - 1)), "\r");
  ASSERT_GT(redraws.Count(), 2);
  // Only the pieces from the third on are checked, since the first redraw was fitted to 120
  // columns. Later pieces, including the blanks that cover it, must stay within 60.
  for (int i = 3; i <= redraws.Count(); ++i) {
    EXPECT_LT(redraws[i].view().size(), 60u) << redraws[i].str();
  }
  // At 60 columns the full line cannot fit, so the last redraw is the compact line.
  EXPECT_EQ(redraws[redraws.Count()].view().rfind("fetch 3/3: 15 stored", 0),
            0u);
}

}  // namespace
}  // namespace feed
