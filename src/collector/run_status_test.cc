/*
 * Checks RunStatus against a fake window by reading back the status label's caption. Each expected
 * line is built with StatusLine from a hand-written tally and a row count of 0.
 */
#include "collector/run_status.h"

#include <gtest/gtest.h>

#include "collector/status_line.h"
#include "tests/support/fake_main_window.h"

namespace feed {
namespace {

class RunStatusTest : public testing::Test {
 protected:
  Text Line() const { return window_.LabelCaption(kStatusLabel); }

  FakeMainWindow window_;
  RunStatus status_{window_};
};

TEST_F(RunStatusTest, FetchesAreCountedByOutcomeWithBothReasons) {
  status_.BeginRun();
  status_.FetchEnded(FetchOutcome{.fed = true});
  status_.FetchEnded(FetchOutcome{
      .fed = false, .reason = Text("long reason"), .shortReason = Text("short")});
  RunTally tally = status_.Tally();
  EXPECT_EQ(tally.fetchesFed, 1);
  EXPECT_EQ(tally.fetchesFailed, 1);
  EXPECT_EQ(tally.lastFetchFailure, Text("long reason"));
  EXPECT_EQ(Line(), StatusLine(0, tally));
  // The same line comes from a tally without fetchesFed or the long reason, so only the failure
  // count and the short reason reach the line.
  EXPECT_EQ(Line(), StatusLine(0, {.fetchesFailed = 1,
                                   .lastFetchShortFailure = Text("short")}));
}

TEST_F(RunStatusTest, UnstoredRecordsMoveFromStoredAndAreShown) {
  status_.BeginRun();
  status_.Count(&RunTally::stored, 3);
  // Three stored, two moved: stored drops to 1 and unstored rises to 2, and the stored count does
  // not change the line.
  status_.Unstore(2);
  EXPECT_EQ(status_.Tally().stored, 1);
  EXPECT_EQ(status_.Tally().unstored, 2);
  EXPECT_EQ(Line(), StatusLine(0, {.unstored = 2}));
}

TEST_F(RunStatusTest, AFailureShownLastsUntilTheNextRun) {
  status_.SetSeenIdsUnstored(true);
  EXPECT_EQ(Line(), StatusLine(0, {.seenIdsUnstored = true}));
  // Overwriting the caption lets the next call prove it sets the line again.
  window_.SetLabelCaption(kStatusLabel, Text("untouched"));
  status_.SetSeenIdsUnstored(true);  // shown again while it fails
  EXPECT_EQ(Line(), StatusLine(0, {.seenIdsUnstored = true}));

  // The line showed a failure, so BeginRun redraws it with the row count alone.
  status_.BeginRun();
  EXPECT_EQ(Line(), StatusLine(0));
  EXPECT_FALSE(status_.Tally().AnyFailure());
  // Nothing failed: a save that works sets no line.
  window_.SetLabelCaption(kStatusLabel, Text("untouched"));
  // No failure was shown and the list was stored, so neither this call nor the following BeginRun
  // touches the caption.
  status_.SetSeenIdsUnstored(false);
  status_.BeginRun();
  EXPECT_EQ(Line(), Text("untouched"));
}

}  // namespace
}  // namespace feed
