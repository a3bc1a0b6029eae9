#include "collector/record_handling.h"

#include <memory>
#include <utility>

namespace feed {

RecordHandling::RecordHandling(MainWindow& window, RunStatus& status,
                               Text directory, FileStore& files)
    : window_(window),
      status_(status),
      files_(files),
      directory_(std::move(directory)),
      record_file_(files, RecordFilePath(), deadline_),
      seen_id_box_(window),
      seen_ids_(seen_id_box_, files, SeenIdFilePath(), deadline_) {
  window_.ShowSeenIdsFrom(seen_ids_);
}

Text RecordHandling::RecordFilePath() const {
  return ConcatText(directory_, kRecordFileName);
}

Text RecordHandling::SeenIdFilePath() const {
  return ConcatText(directory_, kSeenIdFileName);
}

Text RecordHandling::LockFilePath() const {
  return ConcatText(directory_, kSeenIdFileName, ".lock");
}

void RecordHandling::BeginRun() {
  deadline_.Clear();
  record_file_.ForgetRefusal();
  seen_ids_.ForgetRefusal();
  record_file_gave_up_ = false;
  seen_id_file_gave_up_ = false;
  status_.BeginRun();
}

void RecordHandling::HandleFeedRecord(const FeedRecord& record,
                                      std::mutex& recordLock) {
  const std::string_view id = record.photo_id.view();
  // No id, or none a line of the seen-id list could hold: a line break
  // would make it two lines (and a record line two), and a line longer
  // than the list indexes would never be found again.
  if (id.empty() || id.find_first_of("\r\n") != std::string_view::npos ||
      id.size() > kLongestSeenId) {
    return;
  }
  if (!window_.IsChecked(kSuppressBox)) {
    AddListRow(record);
    status_.Count(&RunTally::shown);
    return;
  }
  if (seen_ids_.Contains(id)) {
    status_.Count(&RunTally::duplicates);
    return;
  }

  std::lock_guard<std::mutex> lock(recordLock);
  // Held, the record file keeps other copies of the program from storing
  // meanwhile; what they stored before is in the list by now.
  const bool held = HoldFiles();
  if (held && seen_ids_.Contains(id)) {
    status_.Count(&RunTally::duplicates);
    return;
  }
  AddListRow(record);
  status_.Count(&RunTally::shown);
  // Without a file to list the id in, the line would only be taken back.
  if (!held || record_file_.refused() || seen_ids_.refused()) {
    NotStored();
    return;
  }
  FileError error = record_file_.AppendRecordLine(record);
  record_file_gave_up_ = error != FileError::kNone;
  if (error != FileError::kNone) {
    NotStored();
    return;
  }
  error = seen_ids_.Add(id, WaitFor(seen_id_file_gave_up_));
  seen_id_file_gave_up_ = error != FileError::kNone;
  if (error == FileError::kNone) {
    status_.Count(&RunTally::stored);
    unsynced_ids_.emplace_back(id);
    return;
  }
  // Without its id in the file, a kill would have the record stored again
  // at the next start: its line goes, and it is stored when it comes again.
  if (!record_file_.TakeBackLastLine()) {
    // The whole line stays; the list holds its id so that this program
    // start neither stores it again nor loses it at the next save.
    seen_ids_.Remember(id);
  }
  NotStored();
}

void RecordHandling::NotStored() {
  status_.Count(&RunTally::unstored);
  ReleaseFiles();
}

void RecordHandling::EndWaitsBy(std::chrono::steady_clock::time_point when) {
  deadline_.Set(when);
}

bool RecordHandling::HoldFiles() {
  if (lock_ && std::chrono::steady_clock::now() - locked_since_ >=
                   kHoldFilesAtMost) {
    ReleaseFiles();
    files_.Pause(kLetFilesGo);
  }
  const bool taken = !lock_;
  if (taken) {
    FileError error = FileError::kFailed;
    lock_ = LockWaiting(files_, LockFilePath(), WaitFor(record_file_gave_up_),
                        error, &deadline_);
    if (!lock_) {
      record_file_gave_up_ = true;
      return false;
    }
    locked_since_ = std::chrono::steady_clock::now();
  }
  bool recordFileTaken = false;
  if (record_file_.Hold(WaitFor(record_file_gave_up_), &recordFileTaken) !=
      FileError::kNone) {
    record_file_gave_up_ = true;
    ReleaseFiles();
    return false;
  }
  // A list that could not take in what the seen-id file holds might store
  // again what another copy stored.
  if (taken &&
      seen_ids_.CatchUp(WaitFor(seen_id_file_gave_up_)) != FileError::kNone) {
    seen_id_file_gave_up_ = true;
    ReleaseFiles();
    return false;
  }
  return true;
}

bool RecordHandling::ReleaseFiles() {
  // Forced to disk once per reply rather than per line (about 50 us a
  // line, five times a record's own cost). The lock goes last: the next
  // copy finds both files on disk and let go.
  bool synced = record_file_.Sync();
  if (!synced) TakeBackUnsynced();
  unsynced_ids_.clear();
  record_file_.Release();
  seen_ids_.ReleaseFile();
  lock_.reset();
  return synced;
}

void RecordHandling::TakeBackUnsynced() {
  if (unsynced_ids_.empty()) return;
  // Ids first: a line without its id is stored again at worst, an id
  // without its line would be lost.
  if (seen_ids_.TakeBack(unsynced_ids_)) record_file_.CutUnsynced();
  status_.Unstore(static_cast<int>(unsynced_ids_.size()));
}

void RecordHandling::AddListRow(const FeedRecord& record) {
  window_.InsertRow(kRecordList);
  int row = window_.RowCount(kRecordList) - 1;
  window_.SetCellText(kRecordList, row, 0, NumberToText(row));
  const Text* fields[] = {&record.user_name, &record.user_id,
                          &record.photo_id,  &record.caption,
                          &record.time,      &record.main_mv_url};
  int column = 1;
  for (const Text* field : fields) {
    // The new row is taken to be the last one.
    row = window_.RowCount(kRecordList) - 1;
    window_.SetCellText(kRecordList, row, column++, *field);
  }
}

void RecordHandling::RestoreSeenIds() {
  if (!window_.IsChecked(kSuppressBox)) return;
  seen_ids_.Restore();
}

bool RecordHandling::SaveSeenIds() {
  // The last lines go to disk first, so that no saved id vouches for a
  // line a power cut would take.
  ReleaseFiles();
  FileError error = FileError::kFailed;
  std::unique_ptr<FileLock> lock =
      LockWaiting(files_, LockFilePath(), kBusyFileWait, error, &deadline_);
  // Without the lock the list is not saved; that loses nothing when the
  // file holds the list already (a run that stored nothing while another
  // copy held the lock).
  bool saved = lock ? seen_ids_.Save(kBusyFileWait) : !seen_ids_.NeedsSave();
  lock.reset();
  status_.SetSeenIdsUnstored(!saved);
  return saved;
}

}  // namespace feed
