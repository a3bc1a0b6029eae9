/*
 * Runs one collection without a window and reports its progress. HeadlessRun wraps the feed access
 * so each fetch bumps a counter and each pause after a fetch reports the counts. Run posts a
 * Collect click to the HeadlessWindow and runs the app over it until the app returns. On a
 * terminal one line is redrawn in place, each second by a ticker thread as well; otherwise one
 * line is written per handled fetch. Interrupt may come from another thread and only posts a close
 * request.
 */
#include "collector/headless_run.h"

#include <algorithm>
#include <cstdio>
#include <system_error>
#include <thread>
#include <utility>

namespace feed {
namespace {

// Shared body of both lines; suppress picks the stored, duplicates and failed counts over the
// collected count. With fetch 3 of 10, 57 stored, 3 duplicates, 0 failed and 1.25 s it gives
// "fetch 3 of 10, 57 stored, 3 duplicates skipped, 0 failed, 1.2 s", as the test checks.
std::string Counts(const HeadlessTally& tally, bool suppress) {
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.1f s", tally.seconds);
  std::string line = "fetch " + std::to_string(tally.fetch) + " of " +
                     std::to_string(tally.fetches) + ", ";
  if (suppress) {
    line += std::to_string(tally.stored) + " stored, " +
            std::to_string(tally.duplicates) + " duplicates skipped, " +
            std::to_string(tally.failed) + " failed, ";
  } else {
    line += std::to_string(tally.collected) + " collected, nothing stored, ";
  }
  line += seconds;
  if (tally.seenIdsFailed) line += ", seen-id list not saved";
  return line;
}

}  // namespace

std::string ProgressLine(const HeadlessTally& tally, bool suppress) {
  return Counts(tally, suppress);
}

std::string SummaryLine(const HeadlessTally& tally, bool suppress,
                        bool interrupted) {
  return (interrupted ? "stopped: " : "finished: ") + Counts(tally, suppress);
}

namespace {

CollectorSettings AppSettings(Text directory, FeedAccess access,
                              std::chrono::milliseconds closeDeadline) {
  CollectorSettings settings;
  settings.directory = std::move(directory);
  settings.access = std::move(access);
  settings.closeDeadline = closeDeadline;
  settings.endWithRun = true;
  return settings;
}

}  // namespace

// A count that reads as negative shows as 0 fetches. The app gets the observed access, so counting
// and reporting ride on its own fetch and pause calls.
HeadlessRun::HeadlessRun(const HeadlessSettings& settings, Text directory,
                         FeedAccess access, HeadlessOutput output,
                         std::chrono::milliseconds closeDeadline)
    : suppress_(settings.suppressDuplicates),
      fetches_(std::max<int64_t>(0, TextToInt(settings.fetchCount))),
      output_(std::move(output)),
      window_(settings),
      app_(window_, AppSettings(std::move(directory),
                                Observed(std::move(access)), closeDeadline)) {}

FeedAccess HeadlessRun::Observed(FeedAccess access) {
  access.fetch = [this, fetch = std::move(access.fetch)](
                     const Text& url, const Text& body, Text& cookies,
                     Text& statusText, const StopSignal& stop) {
    {
      // Counted before the request, so a stalled fetch already shows as its own number; on a
      // terminal the line is redrawn at once.
      std::lock_guard<std::mutex> lock(mutex_);
      ++fetch_;
    }
    if (output_.inPlace) Report(false);
    return fetch(url, body, cookies, statusText, stop);
  };
  // The run pauses after every fetch whose records it has handled.
  access.pause = [this, pause = std::move(access.pause)](
                     int32_t milliseconds, const StopSignal& stop) {
    // The only call with fetchDone true, so when output is not in place it yields exactly one line
    // per handled fetch.
    Report(true);
    pause(milliseconds, stop);
  };
  return access;
}

HeadlessTally HeadlessRun::Tally() {
  HeadlessTally tally;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    tally.fetch = fetch_;
    // started_ stays default until Run sets it, so before that the time reads 0.
    tally.seconds = started_ == std::chrono::steady_clock::time_point()
                        ? 0.0
                        : std::chrono::duration<double>(
                              std::chrono::steady_clock::now() - started_)
                              .count();
  }
  tally.fetches = fetches_;
  RecordTally records = app_.Tally();
  tally.collected = records.shown;
  tally.stored = records.stored;
  tally.duplicates = records.duplicates;
  tally.failed = records.unstored;
  tally.seenIdsFailed = records.seenIdsUnstored;
  return tally;
}

void HeadlessRun::Report(bool fetchDone) {
  // Tally locks mutex_ itself and std::mutex is not recursive, so the tally and line are made
  // before locking; the lock then keeps the ticker and the run thread from interleaving their
  // writes.
  HeadlessTally tally = Tally();
  std::string line = ProgressLine(tally, suppress_);
  std::lock_guard<std::mutex> lock(mutex_);
  if (!output_.progress) return;
  if (!output_.inPlace) {
    if (fetchDone) output_.progress(Text(line + "\n"));
    return;
  }
  // Blanks over what is left of a longer line drawn before: a Windows
  // console knows no "erase to the end of the line".
  size_t length = line.size();
  // A 60-character line drawn before and a 55-character one now get 5 blanks; drawn_ keeps the
  // unpadded length.
  if (drawn_ > length) line.append(drawn_ - length, ' ');
  drawn_ = length;
  output_.progress(Text("\r" + line));
}

void HeadlessRun::Tick() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!done_) {
    if (done_changed_.wait_for(lock, std::chrono::seconds(1),
                               [&] { return done_; })) {
      break;
    }
    // Report takes mutex_, so it is released around the call.
    lock.unlock();
    Report(false);
    lock.lock();
  }
}

int HeadlessRun::Run() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    started_ = std::chrono::steady_clock::now();
  }
  // The elapsed time keeps going on a terminal while a request waits.
  std::thread ticker;
  if (output_.inPlace) {
    try {
      ticker = std::thread(&HeadlessRun::Tick, this);
    } catch (const std::system_error&) {
      // The line is drawn at every fetch all the same.
    }
  }
  // The window serves posts in order, so a close posted by an earlier Interrupt is served before
  // this click and nothing is fetched.
  window_.ClickCollect();
  app_.Run();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    done_ = true;
  }
  // Wakes the ticker at once rather than after up to a second.
  done_changed_.notify_all();
  if (ticker.joinable()) ticker.join();

  const bool interrupted = interrupted_.load();
  HeadlessTally tally = Tally();
  if (output_.inPlace) {
    // A last redraw with the final counts, then a line break so the in-place line is finished.
    Report(false);
    if (output_.progress) output_.progress(Text("\n"));
  }
  if (output_.summary) {
    output_.summary(Text(SummaryLine(tally, suppress_, interrupted) + "\n"));
  }
  // An interrupt wins over storage failures when choosing the exit status.
  if (interrupted) return kExitInterrupted;
  if (tally.failed > 0 || tally.seenIdsFailed) return kExitNotStored;
  return kExitCollected;
}

void HeadlessRun::Interrupt() {
  // Only the first call posts a close request; later signals do nothing.
  if (interrupted_.exchange(true)) return;
  window_.RequestClose();
}

}  // namespace feed
