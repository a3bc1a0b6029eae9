#include "collector/record_handling.h"

#include <memory>
#include <utility>

namespace feed {
namespace {

constexpr CheckBox kSuppressBox = CheckBox::选择框_是否去重复;
constexpr ListBox kList = ListBox::超级列表框1;

constexpr char kFieldSeparator[] = "----";
constexpr char kLineBreak[] = "\r\n";

}  // namespace

Text RecordLine(const FeedRecord& record) {
  return ConcatText(record.user_name, kFieldSeparator, record.user_id,
                    kFieldSeparator, record.photo_id, kFieldSeparator,
                    record.caption, kFieldSeparator, record.time,
                    kFieldSeparator, record.main_mv_url, kLineBreak);
}

RecordHandling::RecordHandling(MainWindow& window, Text directory,
                               FileStore& files)
    : window_(window),
      files_(files),
      directory_(std::move(directory)),
      seen_ids_(window, files, SeenIdFilePath(), deadline_) {
  window_.ShowSeenIdsFrom(seen_ids_);
}

Text RecordHandling::RecordFilePath() const {
  return ConcatText(directory_, kRecordFileName);
}

Text RecordHandling::SeenIdFilePath() const {
  return ConcatText(directory_, kSeenIdFileName);
}

void RecordHandling::BeginRun() {
  failures_ = RunFailures();
  deadline_.Clear();
  record_file_refused_ = false;
  seen_id_file_refused_ = false;
  {
    std::lock_guard<std::mutex> lock(tally_mutex_);
    tally_ = RunTally();
  }
  record_file_gave_up_ = false;
  seen_id_file_gave_up_ = false;
  if (status_shows_failure_) SetStatus(window_.RowCount(kList));
}

void RecordHandling::HandleFeedRecord(const FeedRecord& record,
                                      std::mutex& recordLock) {
  const std::string_view id = record.photo_id.view();
  if (id.empty()) return;
  if (!window_.IsChecked(kSuppressBox)) {
    AddListRow(record);
    Count(&RunTally::shown);
    return;
  }
  if (seen_ids_.Contains(id)) {
    Count(&RunTally::duplicates);
    return;
  }

  std::lock_guard<std::mutex> lock(recordLock);
  // Held, the record file keeps other copies of the program from storing
  // meanwhile; what they stored before is in the list by now.
  WritableFile* recordFile = HeldRecordFile();
  if (recordFile && seen_ids_.Contains(id)) {
    Count(&RunTally::duplicates);
    return;
  }
  AddListRow(record);
  Count(&RunTally::shown);
  // Without a file to list the id in, the line would have to be taken
  // back again.
  if (!recordFile || record_file_refused_ || seen_id_file_refused_) {
    NotStored();
    return;
  }
  const int64_t lineStart = recordFile->Stamp().size;
  FileError error = AppendWhole(*recordFile, RecordLine(record).view());
  record_file_gave_up_ = error != FileError::kNone;
  if (error != FileError::kNone) {
    // A piece of a line stays: whatever came behind it would join it.
    if (error == FileError::kPieceLeft) record_file_refused_ = true;
    NotStored();
    return;
  }
  error = seen_ids_.Add(id, WaitFor(seen_id_file_gave_up_));
  seen_id_file_gave_up_ = error != FileError::kNone;
  if (error == FileError::kNone) {
    Count(&RunTally::stored);
    return;
  }
  if (error == FileError::kPieceLeft) seen_id_file_refused_ = true;
  // Without its id in the file, a kill would have the record stored again
  // at the next start: take its line back, and store it when it comes
  // again.
  if (!recordFile->Truncate(lineStart)) {
    // The whole line stays; the list holds its id so that this program
    // start neither stores it again nor loses it at the next save.
    seen_ids_.Remember(id);
  }
  NotStored();
}

void RecordHandling::NotStored() {
  ++failures_.unstoredRecords;
  Count(&RunTally::unstored);
  ReleaseFiles();
}

void RecordHandling::EndWaitsBy(std::chrono::steady_clock::time_point when) {
  deadline_.Set(when);
}

RunTally RecordHandling::Tally() const {
  std::lock_guard<std::mutex> lock(tally_mutex_);
  return tally_;
}

void RecordHandling::Count(int RunTally::*field) {
  std::lock_guard<std::mutex> lock(tally_mutex_);
  ++(tally_.*field);
}

void RecordHandling::SetSeenIdsUnstored(bool unstored) {
  failures_.seenIdsUnstored = unstored;
  std::lock_guard<std::mutex> lock(tally_mutex_);
  tally_.seenIdsUnstored = unstored;
}

WritableFile* RecordHandling::HeldRecordFile() {
  auto now = std::chrono::steady_clock::now();
  if (record_file_ && now - record_file_held_since_ < kHoldFilesAtMost) {
    return record_file_.get();
  }
  if (record_file_) {
    ReleaseFiles();
    files_.Pause(kLetFilesGo);
  }
  FileError error = FileError::kFailed;
  record_file_ = OpenWaiting(files_, RecordFilePath(), /*create=*/true,
                             WaitFor(record_file_gave_up_), error, &deadline_);
  if (!record_file_) {
    record_file_gave_up_ = true;
    return nullptr;
  }
  record_file_held_since_ = std::chrono::steady_clock::now();
  // A list that could not take in what the file holds might store again
  // what another copy stored.
  if (seen_ids_.CatchUp(WaitFor(seen_id_file_gave_up_)) != FileError::kNone) {
    seen_id_file_gave_up_ = true;
    ReleaseFiles();
    return nullptr;
  }
  return record_file_.get();
}

void RecordHandling::ReleaseFiles() {
  // Forced to disk once per reply rather than per line (about 50 us a
  // line, five times a record's own cost): a power cut then costs at most
  // the lines since, whose ids the seen-id file may list already.
  if (record_file_) record_file_->Sync();
  record_file_.reset();
  seen_ids_.ReleaseFile();
}

void RecordHandling::AddListRow(const FeedRecord& record) {
  window_.InsertRow(kList);
  int row = window_.RowCount(kList) - 1;
  window_.SetCellText(kList, row, 0, NumberToText(row));
  const Text* fields[] = {&record.user_name, &record.user_id,
                          &record.photo_id,  &record.caption,
                          &record.time,      &record.main_mv_url};
  int column = 1;
  for (const Text* field : fields) {
    // The new row is taken to be the last one.
    row = window_.RowCount(kList) - 1;
    window_.SetCellText(kList, row, column++, *field);
  }
}

void RecordHandling::ShowProgress() {
  int rows = window_.RowCount(kList);
  SetStatus(rows);
  if (rows > 0) window_.MakeRowVisible(kList, rows - 1);
}

void RecordHandling::FetchEnded(const FetchOutcome& outcome) {
  if (!outcome.fed) {
    ++failures_.failedFetches;
    failures_.lastFetchFailure = outcome.reason;
  }
  {
    std::lock_guard<std::mutex> lock(tally_mutex_);
    ++(outcome.fed ? tally_.fetchesFed : tally_.fetchesFailed);
    if (!outcome.fed) tally_.lastFetchFailure = outcome.reason;
  }
  SetStatus(window_.RowCount(kList));
}

void RecordHandling::SetStatus(int rows) {
  status_shows_failure_ = failures_.unstoredRecords > 0 ||
                          failures_.seenIdsUnstored ||
                          failures_.failedFetches > 0;
  window_.SetLabelCaption(Label::透明标签3, StatusLine(rows, failures_));
}

void RecordHandling::RestoreSeenIds() {
  if (!window_.IsChecked(kSuppressBox)) return;
  seen_ids_.Restore();
}

bool RecordHandling::SaveSeenIds() {
  // Held, the record file keeps another copy from storing while the list
  // replaces the seen-id file. Missing or read-only, nobody can store into
  // it; held by someone else past the wait, a copy may be storing now, and
  // replacing the list under it could drop what it adds: not now.
  ReleaseFiles();
  FileError error = FileError::kFailed;
  std::unique_ptr<WritableFile> recordFile =
      OpenWaiting(files_, RecordFilePath(), /*create=*/false, kBusyFileWait,
                  error, &deadline_);
  // The ids vouch for the lines: the lines go to the disk first, so that
  // a power cut never leaves ids whose records are gone.
  bool saved = recordFile ? recordFile->Sync() : error != FileError::kBusy;
  saved = saved && seen_ids_.Save(kBusyFileWait);
  SetSeenIdsUnstored(!saved);
  if (!saved || status_shows_failure_) SetStatus(window_.RowCount(kList));
  return saved;
}

}  // namespace feed
