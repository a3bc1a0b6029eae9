#include "collector/headless_collection.h"

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

namespace feed {
namespace {

std::string Counts(const HeadlessTally& tally, bool suppress) {
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.1f s", tally.seconds);
  std::string line = "fetch " + std::to_string(tally.fetch) + " of " +
                     std::to_string(tally.fetches) + ", ";
  if (suppress) {
    line += std::to_string(tally.stored) + " stored, " +
            std::to_string(tally.duplicates) + " duplicates skipped, " +
            std::to_string(tally.recordsNotStored) + " records not stored, ";
  } else {
    line += std::to_string(tally.collected) + " collected, nothing stored, ";
  }
  line += std::to_string(tally.fetchesFailed) + " fetches failed, ";
  line += seconds;
  if (tally.seenIdsFailed) line += ", seen-id list not saved";
  return line;
}

}  // namespace

std::string ProgressLine(const HeadlessTally& tally, bool suppress) {
  std::string line = Counts(tally, suppress);
  if (tally.lastFetchFailed)
    line += ", this fetch failed: " + tally.lastFailure;
  return line;
}

std::string CompactProgressLine(const HeadlessTally& tally, bool suppress) {
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.1f s", tally.seconds);
  std::string line = "fetch " + std::to_string(tally.fetch) + "/" +
                     std::to_string(tally.fetches) + ": ";
  if (suppress) {
    line += std::to_string(tally.stored) + " stored, " +
            std::to_string(tally.duplicates) + " dup, " +
            std::to_string(tally.recordsNotStored) + " unstored, ";
  } else {
    line += std::to_string(tally.collected) + " collected, ";
  }
  line += std::to_string(tally.fetchesFailed) + " failed, ";
  line += seconds;
  if (tally.seenIdsFailed) line += ", list not saved";
  if (tally.lastFetchFailed) line += ", failed: " + tally.lastFailure;
  return line;
}

std::string FittedProgressLine(const HeadlessTally& tally, bool suppress,
                               int columns) {
  std::string line = ProgressLine(tally, suppress);
  if (columns <= 0) return line;
  // The last column is left free: a character written there makes some
  // consoles wrap at once.
  const size_t room = static_cast<size_t>(columns - 1);
  // Code page 936 takes one byte for a character one column wide and two
  // for one two columns wide.
  if (line.size() <= room) return line;
  line = CompactProgressLine(tally, suppress);
  if (line.size() <= room) return line;
  constexpr std::string_view kCut = "...";
  if (room < kCut.size()) return std::string(room, '.');
  std::string cut;
  for (size_t i = 0; i < line.size();) {
    size_t length =
        static_cast<unsigned char>(line[i]) >= 0x80 && i + 1 < line.size() ? 2
                                                                           : 1;
    if (cut.size() + length > room - kCut.size()) break;
    cut.append(line, i, length);
    i += length;
  }
  return cut + std::string(kCut);
}

std::string SummaryLine(const HeadlessTally& tally, bool suppress,
                        bool interrupted) {
  std::string line =
      (interrupted ? "stopped: " : "finished: ") + Counts(tally, suppress);
  if (tally.fetchesFailed > 0) line += ", last failure: " + tally.lastFailure;
  return line;
}

int HeadlessExitStatus(const HeadlessTally& tally, bool interrupted) {
  if (interrupted) return kExitInterrupted;
  if (tally.recordsNotStored > 0 || tally.seenIdsFailed) return kExitNotStored;
  if (tally.fetchesFailed > 0 && tally.fetchesFed == 0) return kExitNothingFed;
  return kExitCollected;
}

namespace {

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

FeedAccess HeadlessCollection::Observed(FeedAccess access) {
  access.fetch = [this, fetch = std::move(access.fetch)](
                     const Text& url, const Text& body, Text& cookies,
                     Text& statusText, const StopSignal& stop,
                     ExchangeEnd& end) {
    int failed = app_.Tally().fetchesFailed;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ++fetch_;
      failed_before_fetch_ = failed;
    }
    if (output_.inPlace) Report(false);
    return fetch(url, body, cookies, statusText, stop, end);
  };
  // The run pauses after every fetch whose records it has handled.
  access.pause = [this, pause = std::move(access.pause)](
                     int32_t milliseconds, const StopSignal& stop) {
    Report(true);
    pause(milliseconds, stop);
  };
  return access;
}

HeadlessTally HeadlessCollection::Tally() {
  HeadlessTally tally;
  int failedBefore = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    tally.fetch = fetch_;
    failedBefore = failed_before_fetch_;
    tally.seconds = started_ == std::chrono::steady_clock::time_point()
                        ? 0.0
                        : std::chrono::duration<double>(
                              std::chrono::steady_clock::now() - started_)
                              .count();
  }
  tally.fetches = fetches_;
  RunTally run = app_.Tally();
  tally.collected = run.shown;
  tally.stored = run.stored;
  tally.duplicates = run.duplicates;
  tally.recordsNotStored = run.unstored;
  tally.seenIdsFailed = run.seenIdsUnstored;
  tally.fetchesFed = run.fetchesFed;
  tally.fetchesFailed = run.fetchesFailed;
  tally.lastFailure = run.lastFetchFailure.str();
  tally.lastFetchFailed = run.fetchesFailed > failedBefore;
  return tally;
}

void HeadlessCollection::Report(bool fetchDone) {
  HeadlessTally tally = Tally();
  int columns = output_.inPlace && output_.columns ? output_.columns() : 0;
  std::string line = FittedProgressLine(tally, suppress_, columns);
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
  if (columns > 0) blanks = std::min(blanks, static_cast<size_t>(columns - 1));
  if (blanks > length) line.append(blanks - length, ' ');
  drawn_ = length;
  output_.progress(Text("\r" + line));
}

void HeadlessCollection::Tick() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!done_) {
    if (done_changed_.wait_for(lock, std::chrono::seconds(1),
                               [&] { return done_; })) {
      break;
    }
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
      ticker = std::thread(&HeadlessCollection::Tick, this);
    } catch (const std::system_error&) {
      // The line is drawn at every fetch all the same.
    }
  }
  window_.ClickCollect();
  app_.Run();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    done_ = true;
  }
  done_changed_.notify_all();
  if (ticker.joinable()) ticker.join();

  const bool interrupted = interrupted_.load();
  HeadlessTally tally = Tally();
  if (output_.inPlace) {
    Report(false);
    if (output_.progress) output_.progress(Text("\n"));
  }
  if (output_.summary) {
    output_.summary(Text(SummaryLine(tally, suppress_, interrupted) + "\n"));
  }
  return HeadlessExitStatus(tally, interrupted);
}

void HeadlessCollection::Interrupt() {
  if (interrupted_.exchange(true)) return;
  window_.RequestClose();
}

}  // namespace feed
