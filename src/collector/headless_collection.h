// Collecting without a window, as --headless does: the same app,
// collection run and record handling as the window's, over a
// HeadlessWindow whose boxes hold the command line's settings. One run
// starts at once; the program ends when it has ended.
//
// What the user sees is the progress (standard error in the product) and,
// at the end, one summary line (standard output), with the run's counts
// (run_tally.h): records stored, skipped and not stored, and fetches that
// failed, with the reason of the last.
//
// An interrupt (a signal) acts as the window's close does: the run stops at
// the next record boundary, breaks off its request or pause, saves the
// seen-id list, and Run returns within the close deadline.

#ifndef FEED_COLLECTOR_COLLECTOR_HEADLESS_COLLECTION_H_
#define FEED_COLLECTOR_COLLECTOR_HEADLESS_COLLECTION_H_

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "collector/collection_run.h"
#include "collector/collector_app.h"
#include "collector/command_line.h"
#include "collector/headless_window.h"
#include "collector/run_tally.h"

namespace feed {

// Where a run without a window reports.
struct HeadlessOutput {
  // Progress text, written as given (standard error).
  std::function<void(const Text&)> progress;
  // When true the progress is one line redrawn in place (a terminal); else
  // one line per fetch.
  bool inPlace = false;
  // In place only: the terminal's width in columns now, asked at every
  // redraw; null, or 0, when it does not say.
  std::function<int()> columns;
  // The summary line (standard output).
  std::function<void(const Text&)> summary;
};

// Where a run stands at one moment: its counts, and how far it has come.
struct HeadlessProgress {
  RunTally tally;
  int64_t fetch = 0;    // the fetch going or last done, from 1
  int64_t fetches = 0;  // the run's fetch count (TextToInt of the setting)
  bool lastFetchFailed = false;  // the fetch done last (not one going)
  double seconds = 0;            // since the run started
};

// "fetch 3 of 10, 57 stored, 3 duplicates skipped, 0 records not stored,
// 1 fetches failed, 1.2 s"; with suppression off "... 60 collected, nothing
// stored, 1 fetches failed, ..."; then ", seen-id list not saved" when that
// is so, and ", this fetch failed: REASON" when the fetch just done failed.
// No line break.
std::string ProgressLine(const HeadlessProgress& progress, bool suppress);
// The same counts in fewer words, for a narrow terminal: "fetch 3/10: 57
// stored, 3 dup, 0 unstored, 1 failed, 1.2 s" (with suppression off "fetch
// 3/10: 60 collected, 1 failed, 1.2 s"), ", list not saved", and
// ", failed: REASON" when the fetch just done failed.
std::string CompactProgressLine(const HeadlessProgress& progress, bool suppress);

// The progress line for a terminal |columns| wide (0: any width), which it
// must not reach, lest the terminal wrap it and the next redraw leave it
// behind: ProgressLine when it fits, else CompactProgressLine, cut at a
// character's start and ended by "..." when that does not fit either. A
// double-byte character takes two columns.
std::string FittedProgressLine(const HeadlessProgress& progress, bool suppress,
                               int columns);

// The summary: "finished: " (or "stopped: " when interrupted) and the
// counts for the whole run as the progress line gives them, then
// ", last failure: REASON" when a fetch failed. No line break.
std::string SummaryLine(const HeadlessProgress& progress, bool suppress,
                        bool interrupted);

// The exit status a run ends with (command_line.h), the first that holds:
// kExitInterrupted after an interrupt; kExitNotStored when a record or the
// seen-id list could not be stored; kExitNothingFed when fetches were made
// and none of them brought an item; else kExitCollected.
int HeadlessExitStatus(const HeadlessProgress& progress, bool interrupted);

// The app over a HeadlessWindow, its one run, and what the user sees of it:
// the progress, the summary and the exit status.
class HeadlessCollection {
 public:
  // The files are in |directory|, |exports| beside them; |access|
  // reaches the feed and pauses.
  HeadlessCollection(const HeadlessSettings& settings, Text directory,
                     FeedAccess access, HeadlessOutput output,
                     std::chrono::milliseconds closeDeadline =
                         std::chrono::milliseconds(1500),
                     RecordExports exports = {});
  HeadlessCollection(const HeadlessCollection&) = delete;
  HeadlessCollection& operator=(const HeadlessCollection&) = delete;

  // The calling thread is the window's: restores the seen-id list, makes
  // the run, reports, and returns the exit status (HeadlessExitStatus).
  // Once.
  int Run();

  // Any thread, any time (before Run too): stops the run as closing the
  // window does. Later calls do nothing more.
  void Interrupt();

  HeadlessWindow& window() { return window_; }
  // The counts now. Any thread.
  HeadlessProgress Progress();

 private:
  FeedAccess Observed(FeedAccess access);
  void Report(bool fetchDone);
  void Tick();

  const bool suppress_;
  const int64_t fetches_;
  HeadlessOutput output_;
  HeadlessWindow window_;
  CollectorApp app_;
  std::atomic<bool> interrupted_{false};

  std::mutex mutex_;
  std::condition_variable done_changed_;
  bool done_ = false;
  std::chrono::steady_clock::time_point started_;
  int64_t fetch_ = 0;
  int failed_before_fetch_ = 0;  // fetches failed when fetch_ began
  size_t drawn_ = 0;           // length of the line drawn in place
};

}  // namespace feed

#endif  // FEED_COLLECTOR_COLLECTOR_HEADLESS_COLLECTION_H_
