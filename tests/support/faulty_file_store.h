// Real files (DiskFiles) with faults made on demand, for the unit tests of
// what keeps the record and seen-id files: a file another program holds, a
// file that cannot be opened, a disk that fills up in the middle of a
// write (the bytes before the failure do reach the file, as a short write
// leaves them), a replace that fails, a device that fails to force a file
// to disk, a lock another copy holds. Pauses between retries are counted,
// not slept; a file written in the test (not made older than 10 s) counts
// as written when the test began, aged by the pauses counted since.
//
// Not thread-safe: set faults before the code under test runs.

#ifndef FEED_COLLECTOR_TESTS_SUPPORT_FAULTY_FILE_STORE_H_
#define FEED_COLLECTOR_TESTS_SUPPORT_FAULTY_FILE_STORE_H_

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "text/file_store.h"

namespace feed {

enum class FileFault {
  kNone,
  kBusy,      // held by another program: opens, reads and replaces are busy
  kNoAccess,  // opens for writing and replaces fail at once (read-only)
  kNoSpace,   // appends write |bytes_written| bytes, then fail; replaces fail
  kNoCut,     // as kNoSpace, and cutting the file back fails too
  kNoSync,    // forcing the file to disk fails (a failing device)
};

class FaultyFileStore : public FileStore {
 public:
  // |name| suffers |fault| for its next |times| operations (-1: always);
  // a short write leaves |bytesWritten| bytes behind.
  void Set(const Text& name, FileFault fault, int times = -1,
           size_t bytesWritten = 1);
  void Clear(const Text& name) { faults_.erase(name.str()); }
  // The time spent waiting for busy files so far.
  std::chrono::milliseconds waited() const { return waited_; }
  // Runs |hook| at every pause, after it is counted (a stop asked for
  // while a wait goes on, say).
  void OnPause(std::function<void()> hook) { on_pause_ = std::move(hook); }

  FileRead Read(const Text& name, int64_t offset) override;
  FileStamp Stat(const Text& name) override;
  std::unique_ptr<WritableFile> OpenForWriting(const Text& name, bool create,
                                               FileError& error) override;
  FileError Replace(const Text& name, std::string_view data) override;
  std::unique_ptr<FileLock> Lock(const Text& name, FileError& error) override;
  std::chrono::milliseconds SinceWritten(const FileStamp& stamp) override;
  void Pause(std::chrono::milliseconds duration) override;

 private:
  struct Plan {
    FileFault fault = FileFault::kNone;
    int times = -1;
    size_t bytes_written = 0;
  };
  // The fault |name| suffers now, counting the operation.
  Plan Take(const Text& name);

  std::map<std::string, Plan> faults_;
  std::chrono::milliseconds waited_{0};
  std::function<void()> on_pause_;
};

}  // namespace feed

#endif  // FEED_COLLECTOR_TESTS_SUPPORT_FAULTY_FILE_STORE_H_
