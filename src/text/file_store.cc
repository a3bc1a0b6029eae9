#include "text/file_store.h"

#include <string>

namespace feed {
namespace {

// Runs |attempt| until it is no longer busy or |wait| has been spent in
// pauses between tries. Counting the pauses instead of reading a clock
// keeps a fake store's pauses free and its tests exact.
template <typename Attempt, typename IsBusy>
auto RetryWhileBusy(FileStore& files, std::chrono::milliseconds wait,
                    const WaitDeadline* deadline, Attempt attempt,
                    IsBusy busy) {
  auto result = attempt();
  for (std::chrono::milliseconds spent{0};
       busy(result) && spent < wait && !(deadline && deadline->Passed());
       spent += kBusyFileRetry) {
    files.Pause(kBusyFileRetry);
    result = attempt();
  }
  return result;
}

}  // namespace

std::unique_ptr<WritableFile> OpenWaiting(FileStore& files, const Text& name,
                                          bool create,
                                          std::chrono::milliseconds wait,
                                          FileError& error,
                                          const WaitDeadline* deadline) {
  return RetryWhileBusy(
      files, wait, deadline,
      [&] { return files.OpenForWriting(name, create, error); },
      [&](const std::unique_ptr<WritableFile>& file) {
        return !file && error == FileError::kBusy;
      });
}

FileRead ReadWaiting(FileStore& files, const Text& name, int64_t offset,
                     std::chrono::milliseconds wait,
                     const WaitDeadline* deadline) {
  return RetryWhileBusy(
      files, wait, deadline, [&] { return files.Read(name, offset); },
      [](const FileRead& read) { return read.busy; });
}

std::unique_ptr<FileLock> LockWaiting(FileStore& files, const Text& name,
                                      std::chrono::milliseconds wait,
                                      FileError& error,
                                      const WaitDeadline* deadline) {
  return RetryWhileBusy(
      files, wait, deadline, [&] { return files.Lock(name, error); },
      [&](const std::unique_ptr<FileLock>& lock) {
        return !lock && error == FileError::kBusy;
      });
}

FileError ReplaceWaiting(FileStore& files, const Text& name,
                         std::string_view data, std::chrono::milliseconds wait,
                         const WaitDeadline* deadline) {
  return RetryWhileBusy(
      files, wait, deadline, [&] { return files.Replace(name, data); },
      [](FileError error) { return error == FileError::kBusy; });
}

FileError AppendWhole(WritableFile& file, std::string_view line,
                      std::string_view lineEnd) {
  FileStamp before = file.Stamp();
  if (!before.exists) return FileError::kFailed;
  std::string_view lacking;  // what the last line lacks of its "\r\n"
  if (before.size > 0) {
    char last = 0;
    if (!file.ReadByteAt(before.size - 1, last)) return FileError::kFailed;
    if (last == '\r') {
      lacking = "\n";
    } else if (last != '\n') {
      lacking = lineEnd;
    }
  }
  std::string data;
  data.reserve(lacking.size() + line.size());
  data.append(lacking);
  data.append(line);
  FileError error = file.Append(data);
  if (error != FileError::kNone) {
    // A cut line would stay for good and join the next one: take back
    // whatever part of it reached the file.
    if (file.Stamp().size != before.size && !file.Truncate(before.size)) {
      return FileError::kPieceLeft;
    }
  }
  return error;
}

}  // namespace feed
