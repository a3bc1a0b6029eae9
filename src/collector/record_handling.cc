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
      seen_ids_(window, files, SeenIdFilePath()) {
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
  bool stored = recordFile &&
                AppendWhole(*recordFile, RecordLine(record).view()) ==
                    FileError::kNone;
  record_file_gave_up_ = !stored;
  if (!stored) {
    ++failures_.unstoredRecords;
    Count(&RunTally::unstored);
    ReleaseFiles();
    return;
  }
  Count(&RunTally::stored);
  bool idStored = seen_ids_.Add(id, WaitFor(seen_id_file_gave_up_));
  seen_id_file_gave_up_ = !idStored;
  // The list holds the id all the same and the end of the run saves it.
  if (!idStored) SetSeenIdsUnstored(true);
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
                             WaitFor(record_file_gave_up_), error);
  if (!record_file_) return nullptr;
  record_file_held_since_ = std::chrono::steady_clock::now();
  seen_ids_.CatchUp();
  return record_file_.get();
}

void RecordHandling::ReleaseFiles() {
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
  // replaces the seen-id file; without it (missing, read-only) the list is
  // saved all the same.
  ReleaseFiles();
  FileError error = FileError::kFailed;
  std::unique_ptr<WritableFile> recordFile = OpenWaiting(
      files_, RecordFilePath(), /*create=*/false, kBusyFileWait, error);
  bool saved = seen_ids_.Save(kBusyFileWait);
  SetSeenIdsUnstored(!saved);
  if (!saved || status_shows_failure_) SetStatus(window_.RowCount(kList));
  return saved;
}

}  // namespace feed
