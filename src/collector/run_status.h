// The tally of the run going (or last run), and the status line under the
// result list that tells it (status_line.h): the row count, and what could
// not be stored or fetched until the next run begins.
//
// The record handling counts records into it, the collection run counts
// fetches and has the line shown; the line is set only when a count it
// shows changes, or when asked to.
//
// Threads: Tally on any thread; the rest on the collection run's thread
// (and the window's before any run). Setting the line never waits for the
// window's thread (main_window.h).

#ifndef FEED_COLLECTOR_COLLECTOR_RUN_STATUS_H_
#define FEED_COLLECTOR_COLLECTOR_RUN_STATUS_H_

#include <mutex>

#include "collector/fetch_outcome.h"
#include "collector/main_window.h"
#include "collector/run_tally.h"

namespace feed {

class RunStatus {
 public:
  // |window| must outlive the object.
  explicit RunStatus(MainWindow& window) : window_(window) {}
  RunStatus(const RunStatus&) = delete;
  RunStatus& operator=(const RunStatus&) = delete;

  // A run begins: the tally starts from zero, and a line that showed a
  // failure shows the row count alone again.
  void BeginRun();

  // Adds |by| to the count |field| names.
  void Count(int RunTally::*field, int by = 1);
  // |count| records counted as stored were not: they count as not stored,
  // which the line then says.
  void Unstore(int count);
  // Whether the seen-id list could not be stored; the line says so when it
  // could not, and stops saying so when it showed it.
  void SetSeenIdsUnstored(bool unstored);

  // Counts what a fetch came to and sets the line, after every fetch: a
  // run that gets no item still says why.
  void FetchEnded(const FetchOutcome& outcome);

  // Sets the line to the list's row count (and what failed) and scrolls to
  // the last row.
  void ShowProgress();

  // The counts so far; all zero until a run begins. Any thread.
  RunTally Tally() const;

 private:
  // Sets the line for a list of |rows| rows.
  void Show(int rows);

  MainWindow& window_;
  bool shows_failure_ = false;  // the line set last; the run's thread
  mutable std::mutex mutex_;
  RunTally tally_;  // guarded by mutex_
};

}  // namespace feed

#endif  // FEED_COLLECTOR_COLLECTOR_RUN_STATUS_H_
