#include "collector/record_handling.h"

#include <memory>
#include <optional>
#include <utility>

#include "text/local_time.h"

namespace feed {

RecordHandling::RecordHandling(MainWindow& window, RunStatus& status,
                               Text directory, FileStore& files,
                               RecordExports exports)
    : window_(window),
      status_(status),
      files_(files),
      directory_(std::move(directory)),
      exports_(exports),
      seen_id_box_(window),
      seen_ids_(seen_id_box_, files, SeenIdFilePath(), deadline_) {
  record_files_.push_back(
      std::make_unique<RecordFile>(files, RecordFilePath(), deadline_));
  if (exports_.jsonl) {
    record_files_.push_back(std::make_unique<RecordFile>(
        files, JsonlFilePath(), deadline_, kJsonlFormat));
  }
  if (exports_.csv) {
    record_files_.push_back(std::make_unique<RecordFile>(
        files, CsvFilePath(), deadline_, kCsvFormat));
  }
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

Text RecordHandling::JsonlFilePath() const {
  return ConcatText(directory_, kJsonlFileName);
}

Text RecordHandling::CsvFilePath() const {
  return ConcatText(directory_, kCsvFileName);
}

void RecordHandling::BeginRun() {
  deadline_.Clear();
  for (auto& file : record_files_) file->ForgetRefusal();
  seen_ids_.ForgetRefusal();
  record_file_gave_up_ = false;
  seen_id_file_gave_up_ = false;
  status_.BeginRun();
}

void RecordHandling::HandleFeedRecord(const FeedRecord& record,
                                      std::mutex& recordLock) {
  HandleFeedRecord(record, nullptr, recordLock);
}

void RecordHandling::HandleFeedRecord(const FeedRecord& record,
                                      const ExportRecord* exported,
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
  bool refused = seen_ids_.refused();
  for (const auto& file : record_files_) refused = refused || file->refused();
  if (!held || refused) {
    NotStored();
    return;
  }
  std::optional<ExportRecord> own;
  std::string collectedAt;
  if (exports_.any()) {
    if (!exported) exported = &own.emplace(ExportRecordOf(record));
    collectedAt = Iso8601(LocalTimeNow());
  }
  static const ExportRecord kNoExport;
  bool takenBack = true;
  FileError error = AppendLines(
      RecordToStore{record, exported ? *exported : kNoExport, collectedAt},
      &takenBack);
  record_file_gave_up_ = error != FileError::kNone;
  if (error != FileError::kNone) {
    // A whole line that stays in a file: this program start neither
    // stores the record again nor loses its id at the next save.
    if (!takenBack) seen_ids_.Remember(id);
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
  if (!TakeBackLines(record_files_.size())) {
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

FileError RecordHandling::AppendLines(const RecordToStore& record,
                                      bool* takenBack) {
  *takenBack = true;
  for (size_t i = 0; i < record_files_.size(); ++i) {
    FileError error = record_files_[i]->AppendRecordLine(record);
    if (error != FileError::kNone) {
      *takenBack = TakeBackLines(i);
      return error;
    }
  }
  return FileError::kNone;
}

bool RecordHandling::TakeBackLines(size_t count) {
  bool cut = true;
  while (count > 0) cut = record_files_[--count]->TakeBackLastLine() && cut;
  return cut;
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
  for (auto& file : record_files_) {
    bool fileTaken = false;
    if (file->Hold(WaitFor(record_file_gave_up_), &fileTaken) !=
        FileError::kNone) {
      record_file_gave_up_ = true;
      ReleaseFiles();
      return false;
    }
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
  // line, five times a record's own cost). A record stays only once every
  // file has it on disk. The lock goes last: the next copy finds the files
  // on disk and let go.
  bool synced = true;
  for (auto& file : record_files_) synced = file->Sync() && synced;
  if (synced) {
    for (auto& file : record_files_) file->KeepSynced();
  } else {
    TakeBackUnsynced();
  }
  unsynced_ids_.clear();
  for (auto& file : record_files_) file->Release();
  seen_ids_.ReleaseFile();
  lock_.reset();
  return synced;
}

void RecordHandling::TakeBackUnsynced() {
  if (unsynced_ids_.empty()) return;
  // Ids first: a line without its id is stored again at worst, an id
  // without its line would be lost.
  if (seen_ids_.TakeBack(unsynced_ids_)) {
    for (auto& file : record_files_) file->CutUnsynced();
  }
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
