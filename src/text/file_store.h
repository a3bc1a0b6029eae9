// The files the collector keeps, reached through one small interface so
// that a test can make any step fail: a file held by another program, a
// short write, a full disk. File names are Text (code page 936) and use the
// backslash between directories on every platform; on POSIX systems the
// name is converted to UTF-8 and each backslash becomes a slash.
//
// DiskFiles() is the real file system (disk_files_posix.cc,
// disk_files_win32.cc). On top of it, AppendWhole and the waiting helpers
// below are written once for every platform: a line goes into a file whole
// or not at all, and a file that another program (or another copy of this
// one) holds for a moment is waited for, briefly.
//
// Threads: DiskFiles keeps nothing between calls, so any thread may call
// it; a WritableFile belongs to one thread at a time. Which threads reach
// which files is for the code that keeps them to say.

#ifndef FEED_COLLECTOR_TEXT_FILE_STORE_H_
#define FEED_COLLECTOR_TEXT_FILE_STORE_H_

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "text/text_primitives.h"

namespace feed {

enum class FileError {
  kNone,
  kBusy,     // held by another writer (or reader) just now: worth a retry
  kMissing,  // the file does not exist (only when asked not to create it)
  kFailed,   // anything else: no permission, no space, a directory, I/O
  // Only from AppendWhole: a write failed and so did taking it back, so a
  // piece of the line stays at the file's end. Nothing may be appended
  // behind it (it would join the piece into a line).
  kPieceLeft,
};

// Which file a name leads to, how long it is and when it was last written.
// Two stamps of one file agree on |volume| and |index| however the file
// grows; a file put in its place (renamed over it) has another index.
// |modified| is the system's own count of the last write's time (0 when not
// known), comparable only with another stamp's.
struct FileStamp {
  bool exists = false;
  uint64_t volume = 0;
  uint64_t index = 0;
  int64_t size = 0;
  int64_t modified = 0;

  bool SameFile(const FileStamp& other) const {
    return exists && other.exists && volume == other.volume &&
           index == other.index;
  }
};

// A file opened for writing by this process. While it is open no other
// writer can open it (Windows: sharing modes; POSIX: an exclusive flock),
// which makes it a lock among copies of this program as well. Closed when
// destroyed.
class WritableFile {
 public:
  virtual ~WritableFile() = default;
  // The file's identity and its size now. (On POSIX systems the lock is
  // advisory: a writer that takes none, a shell's ">>", may append while
  // the file is held.)
  virtual FileStamp Stamp() = 0;
  // Reads the byte at |offset| into |byte|; false when it cannot.
  virtual bool ReadByteAt(int64_t offset, char& byte) = 0;
  // Writes |data| at the end. On failure part of it may have been written.
  virtual FileError Append(std::string_view data) = 0;
  // Cuts the file to |size| bytes.
  virtual bool Truncate(int64_t size) = 0;
  // Forces what was written to the disk (not just to the system's cache),
  // so that it outlives a power cut; false when the device failed.
  virtual bool Sync() = 0;
};

// A lock that copies of this program take by a file's name, to shut each
// other out while one of them writes the files the lock stands for. The
// lock file is made when missing and never deleted; a lock taken on a file
// that no longer has the name (deleted or moved meanwhile) is no lock, and
// taking it counts as busy. Released when destroyed.
class FileLock {
 public:
  virtual ~FileLock() = default;
};

// What an attempt to read a file found.
enum class FileReadStatus {
  kRead,        // the bytes are the file's content
  kMissing,     // neither the file nor (some of) its directories exist
  kUnreadable,  // it exists but could not be opened or read (a directory,
                // no permission, held by a writer, an error while reading)
};

struct FileRead {
  FileReadStatus status = FileReadStatus::kMissing;
  bool busy = false;  // kUnreadable because someone holds it: worth a retry
  std::string bytes;  // from the offset asked for to the end, when kRead
  FileStamp stamp;    // of the file read, when kRead
};

class FileStore {
 public:
  virtual ~FileStore() = default;

  // The file's bytes from |offset| (0: all of it) to its end.
  virtual FileRead Read(const Text& name, int64_t offset) = 0;
  // The file's stamp without reading it; exists is false when it is
  // missing or cannot be looked at.
  virtual FileStamp Stat(const Text& name) = 0;
  // Opens the file for writing, creating it when |create| is set (kMissing
  // otherwise). Null, with |error| set, when it cannot.
  virtual std::unique_ptr<WritableFile> OpenForWriting(const Text& name,
                                                       bool create,
                                                       FileError& error) = 0;
  // Replaces the file's content in one step (a temporary file beside it,
  // written, forced to disk and renamed over it, and the rename forced to
  // disk too): anyone opening the file finds the old or the new content,
  // whole, also after a power cut. On failure the file keeps its old
  // content and no temporary file is left.
  virtual FileError Replace(const Text& name, std::string_view data) = 0;
  // Takes the lock named |name| (see FileLock). Null, with |error| set,
  // when it cannot: kBusy while another holds it.
  virtual std::unique_ptr<FileLock> Lock(const Text& name,
                                         FileError& error) = 0;
  // How long ago, by the system's clock, the file |stamp| was taken from
  // was last written; zero when that time is not known or lies ahead.
  virtual std::chrono::milliseconds SinceWritten(const FileStamp& stamp) = 0;
  // Waits between two tries of a busy file.
  virtual void Pause(std::chrono::milliseconds duration) = 0;
};

// The real file system; lives as long as the program.
FileStore& DiskFiles();

// How long a busy file is waited for before a write counts as failed.
inline constexpr std::chrono::milliseconds kBusyFileWait{2000};
inline constexpr std::chrono::milliseconds kBusyFileRetry{20};

// A moment after which every wait for a busy file gives up, even one that
// is going on: a program asked to stop has only so long. None until Set.
// Set and Clear from any thread; waits read it between their tries.
class WaitDeadline {
 public:
  void Set(std::chrono::steady_clock::time_point when) {
    ticks_.store(when.time_since_epoch().count());
  }
  void Clear() { ticks_.store(kNone); }
  bool Passed() const {
    int64_t ticks = ticks_.load();
    return ticks != kNone &&
           std::chrono::steady_clock::now().time_since_epoch().count() >= ticks;
  }

 private:
  static constexpr int64_t kNone = INT64_MAX;
  std::atomic<int64_t> ticks_{kNone};
};

// Each helper tries once, then again while the file is busy, for |wait|
// at most and never once |deadline| (when given) has passed.
// OpenForWriting.
std::unique_ptr<WritableFile> OpenWaiting(
    FileStore& files, const Text& name, bool create,
    std::chrono::milliseconds wait, FileError& error,
    const WaitDeadline* deadline = nullptr);
// Read.
FileRead ReadWaiting(FileStore& files, const Text& name, int64_t offset,
                     std::chrono::milliseconds wait,
                     const WaitDeadline* deadline = nullptr);
// Lock.
std::unique_ptr<FileLock> LockWaiting(FileStore& files, const Text& name,
                                      std::chrono::milliseconds wait,
                                      FileError& error,
                                      const WaitDeadline* deadline = nullptr);
// Replace.
FileError ReplaceWaiting(FileStore& files, const Text& name,
                         std::string_view data, std::chrono::milliseconds wait,
                         const WaitDeadline* deadline = nullptr);

// Appends |line| to |file| as a line of its own: when the file does not end
// with a line feed, what it lacks goes first ("\n" after a lone "\r",
// |lineEnd| after anything else). All or nothing: when any write fails, the
// file is cut back to the length it had, and the error is returned; when
// even that cut fails, kPieceLeft.
FileError AppendWhole(WritableFile& file, std::string_view line,
                      std::string_view lineEnd = "\r\n");

}  // namespace feed

#endif  // FEED_COLLECTOR_TEXT_FILE_STORE_H_
