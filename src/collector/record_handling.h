// What becomes of every record a collection run takes from the feed: it is
// dropped, or shown as a row of the result list and, while duplicate
// suppression is on, stored: its line appended to the record file
// (record_file.h), then its id to the seen-id list (seen_id_list.h). Each
// of the two states what it promises; this class orders them:
// - A record counts as stored only once both have it. An id the seen-id
//   file refuses takes its record line back, so that a kill at any moment
//   stores at most the record in flight a second time.
// - Another copy of the program may collect into the same folder, or only
//   save its list there: copies take turns by a lock named beside the
//   seen-id file ("去重复文本.txt.lock", made when missing, never deleted),
//   which every copy holds while it stores records or replaces the seen-id
//   file. Once it is taken the list takes in what the seen-id file holds
//   before anything is decided (nothing is stored when it cannot). Between
//   records the lock and the files stay held, for kHoldFilesAtMost at most
//   and never across a pause between fetches.
// - A record counts as stored only once its line and its id are in files
//   that still have their names, and once the record file was forced to
//   disk when the files are let go: should that fail, the records since
//   the last sync that did not fail are taken back (their ids first), and
//   count as not stored.
// - A file held by another program is waited for (kBusyFileWait), never
//   past a stop's deadline (EndWaitsBy); once a wait has run out, later
//   records of the run try without waiting.
// - The list replaces the seen-id file only under the lock. A save left
//   out for want of the lock fails only when the file lacks some of the
//   list (SeenIdList::NeedsSave).
// It counts every record into the run's tally (run_status.h), whose status
// line says what could not be stored until the next run starts; the rows
// are shown all the same.
//
// Threads: RestoreSeenIds on the window's thread before any run;
// EndWaitsBy on any thread; the other calls on the collection run's thread,
// one run at a time. What it does to the window for every record (a row,
// the status line, the check box) never waits for the window's thread;
// reading the seen-id box after the user changed it does (main_window.h).

#ifndef FEED_COLLECTOR_COLLECTOR_RECORD_HANDLING_H_
#define FEED_COLLECTOR_COLLECTOR_RECORD_HANDLING_H_

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "collector/feed_record.h"
#include "collector/main_window.h"
#include "collector/record_file.h"
#include "collector/run_status.h"
#include "collector/seen_id_list.h"
#include "text/file_store.h"
#include "text/text_primitives.h"

namespace feed {

// How long the files stay held from record to record, and how long they
// are let go then: longer than another copy's retries are apart.
inline constexpr std::chrono::milliseconds kHoldFilesAtMost{200};
inline constexpr std::chrono::milliseconds kLetFilesGo{2 * kBusyFileRetry};

class RecordHandling {
 public:
  // |window|, |status| and |files| must outlive this object; |directory|
  // holds the two files.
  RecordHandling(MainWindow& window, RunStatus& status, Text directory,
                 FileStore& files = DiskFiles());
  RecordHandling(const RecordHandling&) = delete;
  RecordHandling& operator=(const RecordHandling&) = delete;

  Text RecordFilePath() const;
  Text SeenIdFilePath() const;
  Text LockFilePath() const;

  // A run begins: the tally starts again (RunStatus::BeginRun), and busy
  // files are waited for again.
  void BeginRun();

  // Drops a record without an id (or with one that holds a line break or
  // is longer than kLongestSeenId), and, while the check box is checked, a
  // record whose id is a whole line of the seen-id list. Otherwise adds its
  // row; in the checked case also stores it, holding |recordLock| from
  // before the row is added until its id is in the list.
  void HandleFeedRecord(const FeedRecord& record, std::mutex& recordLock);

  // Appends a row: column 0 the row's index from 0, then user_name,
  // user_id, photo_id, caption, time and main_mv_url.
  void AddListRow(const FeedRecord& record);

  // While the check box is checked, makes the seen-id file's ids the whole
  // seen-id list.
  void RestoreSeenIds();

  // Writes the seen-id list to the seen-id file, whatever the check box
  // says; false when it was not written, which the tally then says.
  bool SaveSeenIds();

  // Forces the record file to disk and lets go of the two files and the
  // lock. The run calls it whenever it stops handling records for a while
  // (after each reply): between records the files stay held, for
  // kHoldFilesAtMost at most. When forcing failed, the records since the
  // last sync count as not stored (see above) and the result is false.
  bool ReleaseFiles();

  // Any thread: from |when| on, waits for busy files give up (the run was
  // asked to stop and has only so long). Until the next run begins.
  void EndWaitsBy(std::chrono::steady_clock::time_point when);

 private:
  // The lock and the record file, held for the next record: kept from the
  // last one, and let go for a moment once held for kHoldFilesAtMost, so
  // that another copy of the program (or another program) waiting gets its
  // turn. Taking the lock takes in what the seen-id file holds. False when
  // the record cannot be stored now.
  bool HoldFiles();
  // After a failed sync: the records stored since the last one that did
  // not fail are taken back, ids first, and counted as not stored.
  void TakeBackUnsynced();
  // A record shown but not stored: counted, and the files let go.
  void NotStored();
  // How long the next try of a file waits while it is busy.
  static std::chrono::milliseconds WaitFor(bool gaveUp) {
    return gaveUp ? std::chrono::milliseconds(0) : kBusyFileWait;
  }

  MainWindow& window_;
  RunStatus& status_;
  FileStore& files_;
  const Text directory_;
  WaitDeadline deadline_;
  RecordFile record_file_;
  WindowSeenIdBox seen_id_box_;
  SeenIdList seen_ids_;
  std::unique_ptr<FileLock> lock_;  // the run's thread
  std::chrono::steady_clock::time_point locked_since_;
  // The ids of the records stored since the record file was last forced
  // to disk, in order.
  std::vector<std::string> unsynced_ids_;

  // The run's thread.
  bool record_file_gave_up_ = false;
  bool seen_id_file_gave_up_ = false;
};

}  // namespace feed

#endif  // FEED_COLLECTOR_COLLECTOR_RECORD_HANDLING_H_
