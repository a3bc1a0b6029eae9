// A file of stored records, one line each, in the format it is made with:
// the record file "已去重复.txt" (kRecordFileFormat), one line per stored
// record, in code page 936, fields written verbatim and joined by "----",
// each line ended by CR LF:
//   user_name----user_id----photo_id----caption----time----main_mv_url
// and the exports beside it (record_exports.h: kJsonlFormat, kCsvFormat).
//
// What each of them promises:
// - It is only ever appended to, a line whole or not at all: a line that
//   cannot be written whole is taken back, and a last line that someone
//   left without its line end gets one before the next line.
// - Should even taking a line back fail, a piece of it stays at the end,
//   and nothing is appended behind it (it would join the piece) until
//   ForgetRefusal.
// - A line counts as appended only once the file it went into still has
//   the file's name: a file moved away or deleted while held gets the line
//   taken back out of it, and a new file by the name takes it instead.
// - Held, no other writer can open it (but copies of this program take
//   turns by their own lock: record_handling.h).
// - Synced, what was appended is on the disk; until KeepSynced, what was
//   appended since the last KeepSynced (or the hold) can be cut back, so
//   that a record whose line one file failed to force to disk leaves every
//   file.
//
// Not thread-safe: one run's thread uses it at a time.

#ifndef FEED_COLLECTOR_COLLECTOR_RECORD_FILE_H_
#define FEED_COLLECTOR_COLLECTOR_RECORD_FILE_H_

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "collector/feed_record.h"
#include "collector/record_exports.h"
#include "text/file_store.h"
#include "text/text_primitives.h"

namespace feed {

// "\已去重复.txt", behind the directory's name.
inline constexpr char kRecordFileName[] =
    "\\\xD2\xD1\xC8\xA5\xD6\xD8\xB8\xB4.txt";

// The record file's line for |record|, "\r\n" included.
Text RecordLine(const FeedRecord& record);

// What the files make a record's line of: the record as the record file
// keeps it, as the exports keep it, and when it was collected (Iso8601).
struct RecordToStore {
  const FeedRecord& record;
  const ExportRecord& exported;
  std::string_view collectedAt;
};

// How a file writes its lines: the line for a record (its line end
// included), what an empty file gets before its first line, and what a
// last line that lacks its line end gets first.
struct RecordLineFormat {
  std::string (*line)(const RecordToStore& record);
  std::string_view head;
  std::string_view lineEnd;
};

// RecordLine; JsonLine and a "\n" line end; kCsvHead, CsvLine and CR LF.
extern const RecordLineFormat kRecordFileFormat;
extern const RecordLineFormat kJsonlFormat;
extern const RecordLineFormat kCsvFormat;

class RecordFile {
 public:
  // |files|, |deadline| and |format| must outlive the object; every wait
  // for the file ends at |deadline|.
  RecordFile(FileStore& files, Text path, const WaitDeadline& deadline,
             const RecordLineFormat& format = kRecordFileFormat);
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;

  const Text& path() const { return path_; }

  // Holds the file, made when missing, waiting up to |wait| while someone
  // else holds it. kNone when it is held (also when it already was), with
  // |*taken| telling whether it was taken just now.
  FileError Hold(std::chrono::milliseconds wait, bool* taken);
  // How long it has been held; zero when it is not.
  std::chrono::steady_clock::duration HeldFor() const;
  // Forces what was appended to disk; false when that failed (also for
  // lines forced with a file that lost its name meanwhile). True when it
  // is not held.
  bool Sync();
  // After Sync succeeded (for this file and every file the records also
  // went to): what the file holds now stays.
  void KeepSynced();
  // While held: cuts the file back to where the last KeepSynced (or the
  // hold) left it; false when it could not.
  bool CutUnsynced();
  // Lets go, without forcing anything to disk.
  void Release();

  // While held: appends |record|'s line, after the format's head when the
  // file is empty. kPieceLeft, or any error while refused() (kFailed),
  // leaves the file as the promises above say.
  FileError AppendRecordLine(const RecordToStore& record);
  // While held, after AppendRecordLine succeeded: takes that line back.
  // False when the file could not be cut; the whole line then stays.
  bool TakeBackLastLine();

  // Whether a piece of a line stays at the end, so that nothing may be
  // appended; ForgetRefusal lets a new run try again.
  bool refused() const { return refused_; }
  void ForgetRefusal() { refused_ = false; }

 private:
  FileStore& files_;
  const Text path_;
  const WaitDeadline& deadline_;
  const RecordLineFormat& format_;
  std::unique_ptr<WritableFile> file_;
  std::chrono::steady_clock::time_point held_since_;
  int64_t last_line_start_ = -1;  // of the line last appended, while held
  int64_t synced_size_ = 0;       // what the last KeepSynced kept
  // Lines of this hold went into a file that lost its name and could not
  // be forced to disk: the next Sync fails.
  bool lost_unsynced_ = false;
  bool refused_ = false;
};

}  // namespace feed

#endif  // FEED_COLLECTOR_COLLECTOR_RECORD_FILE_H_
