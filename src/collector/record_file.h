// The record file "已去重复.txt": one line per stored record, in code page
// 936, fields written verbatim and joined by "----", each line ended by
// CR LF:
//   user_name----user_id----photo_id----caption----time----main_mv_url
//
// What it promises:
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
// - Synced, what was appended is on the disk; a sync that fails can cut
//   back what was appended since the last one that did not.
//
// Not thread-safe: one run's thread uses it at a time.

#ifndef FEED_COLLECTOR_COLLECTOR_RECORD_FILE_H_
#define FEED_COLLECTOR_COLLECTOR_RECORD_FILE_H_

#include <chrono>
#include <cstdint>
#include <memory>

#include "collector/feed_record.h"
#include "text/file_store.h"
#include "text/text_primitives.h"

namespace feed {

// "\已去重复.txt", behind the directory's name.
inline constexpr char kRecordFileName[] =
    "\\\xD2\xD1\xC8\xA5\xD6\xD8\xB8\xB4.txt";

// The record file's line for |record|, "\r\n" included.
Text RecordLine(const FeedRecord& record);

class RecordFile {
 public:
  // |files| and |deadline| must outlive the object; every wait for the
  // file ends at |deadline|.
  RecordFile(FileStore& files, Text path, const WaitDeadline& deadline);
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
  // While held, after Sync failed: cuts the file back to where the last
  // sync that succeeded (or the hold) left it; false when it could not.
  bool CutUnsynced();
  // Lets go, without forcing anything to disk.
  void Release();

  // While held: appends |record|'s line. kPieceLeft, or any error while
  // refused() (kFailed), leaves the file as the promises above say.
  FileError AppendRecordLine(const FeedRecord& record);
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
  std::unique_ptr<WritableFile> file_;
  std::chrono::steady_clock::time_point held_since_;
  int64_t last_line_start_ = -1;  // of the line last appended, while held
  int64_t synced_size_ = 0;       // what the last sync left on disk
  // Lines of this hold went into a file that lost its name and could not
  // be forced to disk: the next Sync fails.
  bool lost_unsynced_ = false;
  bool refused_ = false;
};

}  // namespace feed

#endif  // FEED_COLLECTOR_COLLECTOR_RECORD_FILE_H_
