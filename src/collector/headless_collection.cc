/*
 * Turns a run's counts into the progress lines, summary line and exit status a run without a
 * window reports. HeadlessCollection builds a CollectorApp over a HeadlessWindow and wraps the
 * FeedAccess it is given, so that each fetch bumps fetch_ and each pause after a fetch reports a
 * line. Run stamps started_, and on a terminal starts a ticker thread that redraws once a second.
 * It then clicks Collect, runs the app on the calling thread, stops and joins the ticker, and
 * writes the last line and the summary. fetch_, failed_before_fetch_, started_, done_ and drawn_
 * are shared between the run's thread, the ticker and Progress callers, and are only touched under
 * mutex_.
 */
#include "collector/headless_collection.h"

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

#include "text/text_scan.h"

namespace feed {
namespace {

// The wording shared by ProgressLine and SummaryLine. With suppression it gives stored, skipped
// and unstored counts; without it, only the shown count. Seconds are printed with one decimal, so
// 1.25 gives "1.2 s" as the tests expect.
std::string Counts(const HeadlessProgress& progress, bool suppress) {
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.1f s", progress.seconds);
  std::string line = "fetch " + std::to_string(progress.fetch) + " of " +
                     std::to_string(progress.fetches) + ", ";
  if (suppress) {
    line += std::to_string(progress.tally.stored) + " stored, " +
            std::to_string(progress.tally.duplicates) +
            " duplicates skipped, " + std::to_string(progress.tally.unstored) +
            " records not stored, ";
  } else {
    line +=
        std::to_string(progress.tally.shown) + " collected, nothing stored, ";
  }
  line += std::to_string(progress.tally.fetchesFailed) + " fetches failed, ";
  line += seconds;
  if (progress.tally.seenIdsUnstored) line += ", seen-id list not saved";
  return line;
}

}  // namespace

std::string ProgressLine(const HeadlessProgress& progress, bool suppress) {
  std::string line = Counts(progress, suppress);
  // The reason is added only when the fetch done last failed. A failure earlier in the run leaves
  // later progress lines without it.
  if (progress.lastFetchFailed)
    line += ", this fetch failed: " + progress.tally.lastFetchFailure.str();
  return line;
}

std::string CompactProgressLine(const HeadlessProgress& progress,
                                bool suppress) {
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.1f s", progress.seconds);
  std::string line = "fetch " + std::to_string(progress.fetch) + "/" +
                     std::to_string(progress.fetches) + ": ";
  if (suppress) {
    line += std::to_string(progress.tally.stored) + " stored, " +
            std::to_string(progress.tally.duplicates) + " dup, " +
            std::to_string(progress.tally.unstored) + " unstored, ";
  } else {
    line += std::to_string(progress.tally.shown) + " collected, ";
  }
  line += std::to_string(progress.tally.fetchesFailed) + " failed, ";
  line += seconds;
  if (progress.tally.seenIdsUnstored) line += ", list not saved";
  if (progress.lastFetchFailed)
    line += ", failed: " + progress.tally.lastFetchFailure.str();
  return line;
}

// Tries three forms in turn, each checked against columns minus one bytes. For a 91-byte full
// line, 92 columns leave room 91 and the full line fits. 91 columns leave room 90, so the compact
// line is used. 21 columns leave room 20: 17 bytes of the compact line plus "..." give "fetch 1/5:
// 0 stor...".
std::string FittedProgressLine(const HeadlessProgress& progress, bool suppress,
                               int columns) {
  std::string line = ProgressLine(progress, suppress);
  if (columns <= 0) return line;
  // The last column is left free: a character written there makes some
  // consoles wrap at once.
  const size_t room = static_cast<size_t>(columns - 1);
  // Code page 936 takes one byte for a character one column wide and two
  // for one two columns wide.
  if (line.size() <= room) return line;
  line = CompactProgressLine(progress, suppress);
  if (line.size() <= room) return line;
  constexpr std::string_view kCut = "...";
  // Below three columns not even the dots fit. Three columns give room 2 and so "..".
  if (room < kCut.size()) return std::string(room, '.');
  // Three bytes are held back for the dots. The cut falls at a character's start, so a double-byte
  // character is never split.
  return line.substr(0, scan::LongestStartWithin(line, room - kCut.size())) +
         std::string(kCut);
}

std::string SummaryLine(const HeadlessProgress& progress, bool suppress,
                        bool interrupted) {
  std::string line =
      (interrupted ? "stopped: " : "finished: ") + Counts(progress, suppress);
  // Unlike ProgressLine, the reason is added whenever any fetch failed, even if later fetches went
  // well. lastFetchFailure holds the most recent failure's reason.
  if (progress.tally.fetchesFailed > 0)
    line += ", last failure: " + progress.tally.lastFetchFailure.str();
  return line;
}

// The checks run in a fixed order. An interrupt outranks lost records, and lost records or a lost
// seen-id list outrank the case where nothing was fed. A count of zero fetches has no failures and
// so exits as collected.
int HeadlessExitStatus(const HeadlessProgress& progress, bool interrupted) {
  if (interrupted) return kExitInterrupted;
  if (progress.tally.unstored > 0 || progress.tally.seenIdsUnstored)
    return kExitNotStored;
  if (progress.tally.fetchesFailed > 0 && progress.tally.fetchesFed == 0)
    return kExitNothingFed;
  return kExitCollected;
}

namespace {

// Builds the settings for the single run this object makes. endWithRun is set because here one run
// is the whole program.
CollectorSettings AppSettings(Text directory, FeedAccess access,
                              std::chrono::milliseconds closeDeadline,
                              RecordExports exports) {
  CollectorSettings settings;
  settings.directory = std::move(directory);
  settings.access = std::move(access);
  settings.exports = exports;
  settings.closeDeadline = closeDeadline;
  settings.endWithRun = true;
  return settings;
}

}  // namespace

// Members are built in declaration order: output_ and window_ come before app_, which takes
// window_ and the wrapped access. A negative or unreadable fetch count is clamped to 0 for the
// progress lines. Observed is called while app_ is being built, but its lambdas only use this
// later, once Run has started.
HeadlessCollection::HeadlessCollection(const HeadlessSettings& settings,
                                       Text directory, FeedAccess access,
                                       HeadlessOutput output,
                                       std::chrono::milliseconds closeDeadline,
                                       RecordExports exports)
    : suppress_(settings.suppressDuplicates),
      fetches_(std::max<int64_t>(0, TextToInt(settings.fetchCount))),
      output_(std::move(output)),
      window_(settings),
      app_(window_, AppSettings(std::move(directory),
                                Observed(std::move(access)), closeDeadline,
                                exports)) {}

// Wraps the caller's fetch and pause so the collection can see the run's progress without the app
// knowing about it. The originals are moved into the lambdas and still do the work.
FeedAccess HeadlessCollection::Observed(FeedAccess access) {
  access.fetch = [this, fetch = std::move(access.fetch)](
                     const Text& url, const Text& body, Text& cookies,
                     Text& statusText, const StopSignal& stop,
                     ExchangeEnd& end) {
    // The failure count at the start of this fetch. Progress compares the tally with it: if fetch
    // 2 begins with 1 failure and the tally later reads 2, that fetch failed. The tally is read
    // before mutex_ is taken.
    int failed = app_.Tally().fetchesFailed;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ++fetch_;
      failed_before_fetch_ = failed;
    }
    // On a terminal the line is redrawn as each fetch starts, so the fetch number moves on right
    // away. Off a terminal only the pauses write lines.
    if (output_.inPlace) Report(false);
    return fetch(url, body, cookies, statusText, stop, end);
  };
  // The run pauses after every fetch whose records it has handled.
  access.pause = [this, pause = std::move(access.pause)](
                     int32_t milliseconds, const StopSignal& stop) {
    // fetchDone is true here: this is the only call that writes a line when output is not in
    // place, so there is one line per fetch.
    Report(true);
    pause(milliseconds, stop);
  };
  return access;
}

// Safe from any thread. The counters under mutex_ are copied together, while the tally is taken
// from app_ after the lock is released.
HeadlessProgress HeadlessCollection::Progress() {
  HeadlessProgress progress;
  int failedBefore = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    progress.fetch = fetch_;
    failedBefore = failed_before_fetch_;
    // A default time point means Run has not started yet (an Interrupt before Run, for instance),
    // so the elapsed time reads as 0.
    progress.seconds = started_ == std::chrono::steady_clock::time_point()
                           ? 0.0
                           : std::chrono::duration<double>(
                                 std::chrono::steady_clock::now() - started_)
                                 .count();
  }
  progress.fetches = fetches_;
  progress.tally = app_.Tally();
  // Only failures counted after the last fetch began mark it as failed, so a fetch still waiting
  // on its reply is never flagged.
  progress.lastFetchFailed = progress.tally.fetchesFailed > failedBefore;
  return progress;
}

void HeadlessCollection::Report(bool fetchDone) {
  HeadlessProgress progress = Progress();
  // The width is asked only for in-place output that has a columns callback. Otherwise 0 means any
  // width.
  int columns = output_.inPlace && output_.columns ? output_.columns() : 0;
  std::string line = FittedProgressLine(progress, suppress_, columns);
  // The line is built before locking, because Progress takes mutex_ itself. Writing under the lock
  // keeps the ticker's redraws and the run's redraws from interleaving, and keeps drawn_
  // consistent.
  std::lock_guard<std::mutex> lock(mutex_);
  if (!output_.progress) return;
  if (!output_.inPlace) {
    if (fetchDone) output_.progress(Text(line + "\n"));
    return;
  }
  // Blanks over what is left of a longer line drawn before: a Windows
  // console knows no "erase to the end of the line".
  size_t length = line.size();
  // Never beyond the terminal's width, which may have shrunk since.
  size_t blanks = drawn_;
  // Example: a 91-byte line was drawn and the terminal now has 80 columns. Blanks are capped at
  // 79, so a new 55-byte line is padded with 24 spaces.
  if (columns > 0) blanks = std::min(blanks, static_cast<size_t>(columns - 1));
  if (blanks > length) line.append(blanks - length, ' ');
  // The unpadded length is recorded, because the padding blanks need no covering at the next
  // redraw.
  drawn_ = length;
  output_.progress(Text("\r" + line));
}

// Runs on the ticker thread until Run sets done_. The predicate wait wakes at once on notify_all
// rather than after up to a second.
void HeadlessCollection::Tick() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!done_) {
    if (done_changed_.wait_for(lock, std::chrono::seconds(1),
                               [&] { return done_; })) {
      break;
    }
    // The lock is released for Report, which takes mutex_ itself and would otherwise deadlock.
    lock.unlock();
    Report(false);
    lock.lock();
  }
}

int HeadlessCollection::Run() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    started_ = std::chrono::steady_clock::now();
  }
  // The elapsed time keeps going on a terminal while a request waits.
  std::thread ticker;
  if (output_.inPlace) {
    try {
      // If the thread cannot be started, the run goes on without the once-a-second redraws.
      ticker = std::thread(&HeadlessCollection::Tick, this);
    } catch (const std::system_error&) {
      // The line is drawn at every fetch all the same.
    }
  }
  window_.ClickCollect();
  // Blocks on the calling thread until the run ends, whether it ran its course or was closed by
  // Interrupt.
  app_.Run();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    done_ = true;
  }
  // The ticker is joined before the final redraw and the line break, so it cannot draw after the
  // newline.
  done_changed_.notify_all();
  if (ticker.joinable()) ticker.join();

  const bool interrupted = interrupted_.load();
  HeadlessProgress progress = Progress();
  if (output_.inPlace) {
    // The last redraw shows the final counts before the line break ends the in-place line.
    Report(false);
    if (output_.progress) output_.progress(Text("\n"));
  }
  if (output_.summary) {
    output_.summary(Text(SummaryLine(progress, suppress_, interrupted) + "\n"));
  }
  return HeadlessExitStatus(progress, interrupted);
}

void HeadlessCollection::Interrupt() {
  // exchange makes only the first call ask the window to close. Later signals return at once.
  if (interrupted_.exchange(true)) return;
  window_.RequestClose();
}

}  // namespace feed
