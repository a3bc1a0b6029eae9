// What becomes of every record a collection run takes from the feed: it is
// dropped, or shown as a row of the result list and, while duplicate
// suppression is on, stored: a line appended to the record file and its id
// added to the seen-id list (seen_id_list.h). It also counts what each
// fetch came to (fetch_outcome.h) and keeps the status line (status_line.h).
//
// Files, both in the directory given at construction (the program's
// directory in the product), code page 936, CR LF line ends:
//   record file  "已去重复.txt": one line per stored record,
//                user_name----user_id----photo_id----caption----time----main_mv_url
//   seen-id file "去重复文本.txt": the seen-id list, one id per line.
//
// Nothing is lost and nothing stored twice:
// - A record's id joins the seen-id list only once its whole line is in the
//   record file; a line that cannot be written whole leaves the file as it
//   was. The record file is only ever appended to.
// - Ids reach the seen-id file as they are stored, so a kill at any moment
//   stores at most the record in flight a second time.
// - Another copy of the program may collect into the same directory: the
//   record file, held while records are checked and stored, serialises the
//   copies, and each takes in the ids the other stored before deciding.
//   Between records the files stay held, for kHoldFilesAtMost at most and
//   never across a pause between fetches, so that a record costs two
//   writes rather than opening both files again.
// - A file held by another program is waited for (kBusyFileWait); once such
//   a wait has run out, later records of the run try without waiting until
//   the file can be written again.
// What could not be stored during a run is shown in the status line until
// the next run starts; the rows are shown all the same.
//
// Threads: RestoreSeenIds on the window's thread before any run; the other
// calls on the collection run's thread, one run at a time. The window
// operations are synchronous hand-offs (main_window.h).

#ifndef FEED_COLLECTOR_COLLECTOR_RECORD_HANDLING_H_
#define FEED_COLLECTOR_COLLECTOR_RECORD_HANDLING_H_

#include <chrono>
#include <memory>
#include <mutex>

#include "collector/feed_record.h"
#include "collector/fetch_outcome.h"
#include "collector/main_window.h"
#include "collector/seen_id_list.h"
#include "collector/status_line.h"
#include "text/file_store.h"
#include "text/text_primitives.h"

namespace feed {

// "\已去重复.txt" and "\去重复文本.txt", behind the directory's name.
inline constexpr char kRecordFileName[] =
    "\\\xD2\xD1\xC8\xA5\xD6\xD8\xB8\xB4.txt";
inline constexpr char kSeenIdFileName[] =
    "\\\xC8\xA5\xD6\xD8\xB8\xB4\xCE\xC4\xB1\xBE.txt";

// The record file's line for |record|, "\r\n" included.
Text RecordLine(const FeedRecord& record);

// How long the files stay held from record to record, and how long they
// are let go then: longer than another copy's retries are apart.
inline constexpr std::chrono::milliseconds kHoldFilesAtMost{200};
inline constexpr std::chrono::milliseconds kLetFilesGo{2 * kBusyFileRetry};

// What a run did with its fetches and records, since the run began.
struct RunTally {
  int shown = 0;       // rows added
  int stored = 0;      // records stored, with their ids (check box checked)
  int duplicates = 0;  // records dropped as seen before (check box checked)
  int unstored = 0;    // records shown that could not be stored
  bool seenIdsUnstored = false;  // the seen-id list could not be stored
  int fetchesFed = 0;            // fetches whose reply held an item
  int fetchesFailed = 0;         // the others
  Text lastFetchFailure;         // the reason of the last failed fetch
};

class RecordHandling {
 public:
  // |window| and |files| must outlive this object; |directory| holds the
  // two files.
  RecordHandling(MainWindow& window, Text directory,
                 FileStore& files = DiskFiles());
  RecordHandling(const RecordHandling&) = delete;
  RecordHandling& operator=(const RecordHandling&) = delete;

  Text RecordFilePath() const;
  Text SeenIdFilePath() const;

  // A run begins: what failed in earlier runs is forgotten (and no longer
  // shown), and busy files are waited for again.
  void BeginRun();

  // Drops a record without an id, and, while the check box is checked, a
  // record whose id is a whole line of the seen-id list. Otherwise adds its
  // row; in the checked case also stores it, holding |recordLock| from
  // before the row is added until its id is in the list.
  void HandleFeedRecord(const FeedRecord& record, std::mutex& recordLock);

  // Appends a row: column 0 the row's index from 0, then user_name,
  // user_id, photo_id, caption, time and main_mv_url.
  void AddListRow(const FeedRecord& record);

  // Sets the status line to the list's row count (and what failed) and
  // scrolls to the last row.
  void ShowProgress();

  // Counts what a fetch came to and sets the status line, after every
  // fetch: a run that gets no item still says why.
  void FetchEnded(const FetchOutcome& outcome);

  // While the check box is checked, makes the seen-id file's ids the whole
  // seen-id list.
  void RestoreSeenIds();

  // Writes the seen-id list to the seen-id file, whatever the check box
  // says; false when it was not written, which the status line then says.
  bool SaveSeenIds();

  // The run's counts so far; all zero until a run begins. Any thread.
  RunTally Tally() const;

  // Forces the record file to disk and lets go of the two files. The run
  // calls it whenever it stops handling records for a while (after each
  // reply): between records the files stay held, for kHoldFilesAtMost at
  // most.
  void ReleaseFiles();

  // Any thread: from |when| on, waits for busy files give up (the run was
  // asked to stop and has only so long). Until the next run begins.
  void EndWaitsBy(std::chrono::steady_clock::time_point when);

 private:
  // The record file, held: kept from one record to the next, and let go
  // for a moment once held for kHoldFilesAtMost, so that another copy of
  // the program (or another program) waiting for it gets its turn. Taking
  // it takes in the ids other copies stored meanwhile. Null when it cannot
  // be had.
  WritableFile* HeldRecordFile();
  // Sets the status line; |rows| is the list's row count.
  void SetStatus(int rows);
  // Counts one more of what |field| names.
  void Count(int RunTally::*field);
  void SetSeenIdsUnstored(bool unstored);
  // A record shown but not stored: counted, and the files let go.
  void NotStored();
  // How long the next try of a file waits while it is busy.
  static std::chrono::milliseconds WaitFor(bool gaveUp) {
    return gaveUp ? std::chrono::milliseconds(0) : kBusyFileWait;
  }

  MainWindow& window_;
  FileStore& files_;
  const Text directory_;
  WaitDeadline deadline_;
  SeenIdList seen_ids_;
  std::unique_ptr<WritableFile> record_file_;
  std::chrono::steady_clock::time_point record_file_held_since_;

  // The run's thread.
  RunFailures failures_;
  bool status_shows_failure_ = false;
  bool record_file_gave_up_ = false;
  bool seen_id_file_gave_up_ = false;
  // A piece of a line could not be taken back from the file: nothing is
  // appended to it for the rest of the run.
  bool record_file_refused_ = false;
  bool seen_id_file_refused_ = false;

  mutable std::mutex tally_mutex_;
  RunTally tally_;  // guarded by tally_mutex_
};

}  // namespace feed

#endif  // FEED_COLLECTOR_COLLECTOR_RECORD_HANDLING_H_
