// What becomes of every record a collection run takes from the feed: it is
// dropped, or shown as a row of the result list and, while duplicate
// suppression is on, stored: its line appended to the record file and to
// each export the settings ask for (record_file.h, record_exports.h), in
// that order, then its id to the seen-id list (seen_id_list.h). Each file
// states what it promises; this class orders them:
// - A record counts as stored only once every one of them has it. A line
//   that one file refuses is taken back from the files before it; so are
//   the lines of a record whose id the seen-id file refuses, so that a
//   kill at any moment stores at most the record in flight a second time,
//   in any file.
// - Another copy of the program may collect into the same folder, or only
//   save its list there: copies take turns by a lock named beside the
//   seen-id file ("去重复文本.txt.lock", made when missing, never deleted),
//   which every copy holds while it stores records or replaces the seen-id
//   file. Once it is taken the list takes in what the seen-id file holds
//   before anything is decided (nothing is stored when it cannot). Between
//   records the lock and the files stay held, for kHoldFilesAtMost at most
//   and never across a pause between fetches.
// - A record counts as stored only once its lines and its id are in files
//   that still have their names, and once every record file was forced to
//   disk when the files are let go: should one fail, the records since the
//   last time all of them were forced are taken back (their ids first)
//   from every file, and count as not stored.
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
#include "collector/record_exports.h"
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
  // holds the files: the record file, the seen-id file and the |exports|
  // asked for.
  RecordHandling(MainWindow& window, RunStatus& status, Text directory,
                 FileStore& files = DiskFiles(), RecordExports exports = {});
  RecordHandling(const RecordHandling&) = delete;
  RecordHandling& operator=(const RecordHandling&) = delete;

  Text RecordFilePath() const;
  Text SeenIdFilePath() const;
  Text LockFilePath() const;
  Text JsonlFilePath() const;
  Text CsvFilePath() const;
  const RecordExports& exports() const { return exports_; }

  // A run begins: the tally starts again (RunStatus::BeginRun), and busy
  // files are waited for again.
  void BeginRun();

  // Drops a record without an id (or with one that holds a line break or
  // is longer than kLongestSeenId), and, while the check box is checked, a
  // record whose id is a whole line of the seen-id list. Otherwise adds its
  // row; in the checked case also stores it, holding |recordLock| from
  // before the row is added until its id is in the list.
  // The exports' lines come from |exported|, the record's fields decoded
  // from the UTF-8 reply; without it (null), from ExportRecordOf(record).
  void HandleFeedRecord(const FeedRecord& record, std::mutex& recordLock);
  void HandleFeedRecord(const FeedRecord& record, const ExportRecord* exported,
                        std::mutex& recordLock);

  // Appends a row: column 0 the row's index from 0, then user_name,
  // user_id, photo_id, caption, time and main_mv_url.
  void AddListRow(const FeedRecord& record);

  // While the check box is checked, makes the seen-id file's ids the whole
  // seen-id list.
  void RestoreSeenIds();

  // Writes the seen-id list to the seen-id file, whatever the check box
  // says; false when it was not written, which the tally then says.
  bool SaveSeenIds();

  // Forces the record files to disk and lets go of the files and the
  // lock. The run calls it whenever it stops handling records for a while
  // (after each reply): between records the files stay held, for
  // kHoldFilesAtMost at most. When forcing failed, the records since the
  // last sync count as not stored (see above) and the result is false.
  bool ReleaseFiles();

  // Any thread: from |when| on, waits for busy files give up (the run was
  // asked to stop and has only so long). Until the next run begins.
  void EndWaitsBy(std::chrono::steady_clock::time_point when);

 private:
  // The lock and the record files, held for the next record: kept from the
  // last one, and let go for a moment once held for kHoldFilesAtMost, so
  // that another copy of the program (or another program) waiting gets its
  // turn. Taking the lock takes in what the seen-id file holds. False when
  // the record cannot be stored now.
  bool HoldFiles();
  // After a failed sync: the records stored since the last time every
  // record file was forced are taken back, ids first, and counted as not
  // stored.
  void TakeBackUnsynced();
  // Appends the record's line to every record file; when one fails, takes
  // the line back from those before it. |*takenBack| is false when one of
  // those could not be cut (its whole line stays).
  FileError AppendLines(const RecordToStore& record, bool* takenBack);
  // Takes the last line back from the first |count| record files, last
  // first; false when one of them could not be cut.
  bool TakeBackLines(size_t count);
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
  const RecordExports exports_;
  // The record file first, then the exports asked for.
  std::vector<std::unique_ptr<RecordFile>> record_files_;
  WindowSeenIdBox seen_id_box_;
  SeenIdList seen_ids_;
  std::unique_ptr<FileLock> lock_;  // the run's thread
  std::chrono::steady_clock::time_point locked_since_;
  // The ids of the records stored since the record files were last forced
  // to disk, in order.
  std::vector<std::string> unsynced_ids_;

  // The run's thread.
  bool record_file_gave_up_ = false;
  bool seen_id_file_gave_up_ = false;
};

}  // namespace feed

#endif  // FEED_COLLECTOR_COLLECTOR_RECORD_HANDLING_H_
