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

RecordFile::RecordFile(FileStore& files, Text path,
                       const WaitDeadline& deadline)
    : files_(files), path_(std::move(path)), deadline_(deadline) {}

FileError RecordFile::Hold(std::chrono::milliseconds wait, bool* taken) {
  *taken = false;
  if (file_) return FileError::kNone;
  FileError error = FileError::kFailed;
  file_ = OpenWaiting(files_, path_, /*create=*/true, wait, error, &deadline_);
  if (!file_) return error;
  held_since_ = std::chrono::steady_clock::now();
  last_line_start_ = -1;
  *taken = true;
  return FileError::kNone;
}

std::chrono::steady_clock::duration RecordFile::HeldFor() const {
  if (!file_) return std::chrono::steady_clock::duration::zero();
  return std::chrono::steady_clock::now() - held_since_;
}

bool RecordFile::Release() {
  if (!file_) return true;
  bool synced = file_->Sync();
  file_.reset();
  last_line_start_ = -1;
  return synced;
}

FileError RecordFile::AppendRecordLine(const FeedRecord& record) {
  last_line_start_ = -1;
  if (!file_ || refused_) return FileError::kFailed;
  int64_t start = file_->Stamp().size;
  FileError error = AppendWhole(*file_, RecordLine(record).view());
  if (error == FileError::kPieceLeft) refused_ = true;
  if (error == FileError::kNone) last_line_start_ = start;
  return error;
}

bool RecordFile::TakeBackLastLine() {
  if (!file_ || last_line_start_ < 0) return false;
  // What went before the line (a line end it lacked included) comes back
  // as it was.
  bool cut = file_->Truncate(last_line_start_);
  last_line_start_ = -1;
  return cut;
}

bool RecordFile::ReadyForSave(std::chrono::milliseconds wait) {
  if (!file_) {
    FileError error = FileError::kFailed;
    file_ =
        OpenWaiting(files_, path_, /*create=*/false, wait, error, &deadline_);
    if (!file_) return error != FileError::kBusy;
    held_since_ = std::chrono::steady_clock::now();
  }
  // The ids vouch for the lines: the lines go to the disk first, so that
  // a power cut never leaves ids whose records are gone.
  return file_->Sync();
}

}  // namespace feed
