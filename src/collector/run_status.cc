/*
 * Keeps a RunTally behind a mutex and rewrites the status label from a copy of it. Each mutator
 * changes the tally under the lock, lets go of it, then calls Show with the record list's current
 * row count. Show also notes whether the line it set shows a failure, which BeginRun and
 * SetSeenIdsUnstored read to decide whether the label needs redrawing.
 */
#include "collector/run_status.h"

#include "collector/status_line.h"

namespace feed {

void RunStatus::BeginRun() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    tally_ = RunTally();
  }
  // Without a failure on the line, the label already holds the row count alone and is left
  // untouched.
  if (shows_failure_) Show(window_.RowCount(kRecordList));
}

void RunStatus::Count(int RunTally::*field, int by) {
  std::lock_guard<std::mutex> lock(mutex_);
  tally_.*field += by;
}

void RunStatus::Unstore(int count) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    tally_.stored -= count;
    tally_.unstored += count;
  }
  Show(window_.RowCount(kRecordList));
}

void RunStatus::SetSeenIdsUnstored(bool unstored) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    tally_.seenIdsUnstored = unstored;
  }
  if (unstored || shows_failure_) Show(window_.RowCount(kRecordList));
}

void RunStatus::FetchEnded(const FetchOutcome& outcome) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Exactly one count rises per fetch; the reasons are kept only on failure, so a later
    // successful fetch leaves the last failure's text in place.
    ++(outcome.fed ? tally_.fetchesFed : tally_.fetchesFailed);
    if (!outcome.fed) {
      tally_.lastFetchFailure = outcome.reason;
      tally_.lastFetchShortFailure = outcome.shortReason;
    }
  }
  Show(window_.RowCount(kRecordList));
}

void RunStatus::ShowProgress() {
  int rows = window_.RowCount(kRecordList);
  Show(rows);
  // An empty list has no last row to scroll to.
  if (rows > 0) window_.MakeRowVisible(kRecordList, rows - 1);
}

RunTally RunStatus::Tally() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return tally_;
}

void RunStatus::Show(int rows) {
  // Copied under the lock, so StatusLine and the window call run without holding mutex_.
  RunTally tally = Tally();
  shows_failure_ = tally.AnyFailure();
  window_.SetLabelCaption(kStatusLabel, StatusLine(rows, tally));
}

}  // namespace feed
