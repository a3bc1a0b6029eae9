#include "collector/record_file.h"

#include <utility>

namespace feed {
namespace {

constexpr char kFieldSeparator[] = "----";
constexpr char kLineBreak[] = "\r\n";

}  // namespace

Text RecordLine(const FeedRecord& record) {
  return ConcatText(record.user_name, kFieldSeparator, record.user_id,
                    kFieldSeparator, record.photo_id, kFieldSeparator,
                    record.caption, kFieldSeparator, record.time,
                    kFieldSeparator, record.main_mv_url, kLineBreak);
}

namespace {

std::string RecordFileLine(const RecordToStore& record) {
  return RecordLine(record.record).str();
}

std::string JsonlLine(const RecordToStore& record) {
  return JsonLine(record.exported, record.collectedAt);
}

std::string CsvFileLine(const RecordToStore& record) {
  return CsvLine(record.exported, record.collectedAt);
}

}  // namespace

const RecordLineFormat kRecordFileFormat = {&RecordFileLine, "", "\r\n"};
const RecordLineFormat kJsonlFormat = {&JsonlLine, "", "\n"};
const RecordLineFormat kCsvFormat = {&CsvFileLine, kCsvHead, "\r\n"};

RecordFile::RecordFile(FileStore& files, Text path,
                       const WaitDeadline& deadline,
                       const RecordLineFormat& format)
    : files_(files), path_(std::move(path)), deadline_(deadline),
      format_(format) {}

FileError RecordFile::Hold(std::chrono::milliseconds wait, bool* taken) {
  *taken = false;
  if (file_) return FileError::kNone;
  FileError error = FileError::kFailed;
  file_ = OpenWaiting(files_, path_, /*create=*/true, wait, error, &deadline_);
  if (!file_) return error;
  held_since_ = std::chrono::steady_clock::now();
  last_line_start_ = -1;
  synced_size_ = file_->Stamp().size;
  lost_unsynced_ = false;
  *taken = true;
  return FileError::kNone;
}

std::chrono::steady_clock::duration RecordFile::HeldFor() const {
  if (!file_) return std::chrono::steady_clock::duration::zero();
  return std::chrono::steady_clock::now() - held_since_;
}

bool RecordFile::Sync() {
  if (!file_) return true;
  return file_->Sync() && !lost_unsynced_;
}

void RecordFile::KeepSynced() {
  if (file_) synced_size_ = file_->Stamp().size;
}

bool RecordFile::CutUnsynced() {
  last_line_start_ = -1;
  lost_unsynced_ = false;
  return file_ && file_->Truncate(synced_size_);
}

void RecordFile::Release() {
  file_.reset();
  last_line_start_ = -1;
  lost_unsynced_ = false;
}

FileError RecordFile::AppendRecordLine(const RecordToStore& record) {
  last_line_start_ = -1;
  if (!file_ || refused_) return FileError::kFailed;
  const std::string line = format_.line(record);
  // A user may move the file away (or delete it) at any moment: a line in
  // a file without the name is not stored, so it goes back out and into a
  // new file by the name. Twice at most: the mover gets the next record.
  for (int tries = 0; tries < 3; ++tries) {
    int64_t start = file_->Stamp().size;
    // A new file starts with the head; taking the line back takes it too.
    FileError error =
        start == 0 && !format_.head.empty()
            ? AppendWhole(*file_, std::string(format_.head) + line,
                          format_.lineEnd)
            : AppendWhole(*file_, line, format_.lineEnd);
    if (error == FileError::kPieceLeft) refused_ = true;
    if (error != FileError::kNone) return error;
    if (files_.Stat(path_).SameFile(file_->Stamp())) {
      last_line_start_ = start;
      return FileError::kNone;
    }
    if (!file_->Truncate(start)) return FileError::kFailed;
    // The lines before went in while it had the name: they stay there, on
    // the disk. Should that fail, they go too, and their ids at the next
    // sync.
    if (!file_->Sync()) {
      file_->Truncate(synced_size_);
      lost_unsynced_ = true;
    }
    bool lost = lost_unsynced_;
    file_.reset();
    error = FileError::kFailed;
    file_ =
        OpenWaiting(files_, path_, /*create=*/true, kBusyFileWait, error,
                    &deadline_);
    if (!file_) return error;
    synced_size_ = file_->Stamp().size;
    lost_unsynced_ = lost;
  }
  return FileError::kFailed;
}

bool RecordFile::TakeBackLastLine() {
  if (!file_ || last_line_start_ < 0) return false;
  // What went before the line (a line end it lacked included) comes back
  // as it was.
  bool cut = file_->Truncate(last_line_start_);
  last_line_start_ = -1;
  return cut;
}

}  // namespace feed
