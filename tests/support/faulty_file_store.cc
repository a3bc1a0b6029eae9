#include "tests/support/faulty_file_store.h"

#include <cstdint>
#include <utility>

namespace feed {
namespace {

// A real file whose appends stop after a few bytes, as on a full disk;
// and, when |cuts| is false, that cannot be cut back either; and, when
// |syncs| is false, that the device fails to force to disk.
class FillingFile : public WritableFile {
 public:
  FillingFile(std::unique_ptr<WritableFile> file, size_t room, bool cuts,
              bool syncs = true)
      : file_(std::move(file)), room_(room), cuts_(cuts), syncs_(syncs) {}

  FileStamp Stamp() override { return file_->Stamp(); }
  bool ReadByteAt(int64_t offset, char& byte) override {
    return file_->ReadByteAt(offset, byte);
  }
  FileError Append(std::string_view data) override {
    if (data.size() <= room_) {
      room_ -= data.size();
      return file_->Append(data);
    }
    file_->Append(data.substr(0, room_));
    room_ = 0;
    return FileError::kFailed;
  }
  bool Truncate(int64_t size) override {
    return cuts_ && file_->Truncate(size);
  }
  bool Sync() override { return syncs_ && file_->Sync(); }

 private:
  std::unique_ptr<WritableFile> file_;
  size_t room_;
  bool cuts_;
  bool syncs_;
};

}  // namespace

void FaultyFileStore::Set(const Text& name, FileFault fault, int times,
                          size_t bytesWritten) {
  faults_[name.str()] = Plan{fault, times, bytesWritten};
}

FaultyFileStore::Plan FaultyFileStore::Take(const Text& name) {
  auto found = faults_.find(name.str());
  if (found == faults_.end()) return Plan();
  Plan plan = found->second;
  if (found->second.times > 0 && --found->second.times == 0) {
    faults_.erase(found);
  }
  return plan;
}

FileRead FaultyFileStore::Read(const Text& name, int64_t offset) {
  if (Take(name).fault == FileFault::kBusy) {
    FileRead busy;
    busy.status = FileReadStatus::kUnreadable;
    busy.busy = true;
    return busy;
  }
  return DiskFiles().Read(name, offset);
}

FileStamp FaultyFileStore::Stat(const Text& name) {
  return DiskFiles().Stat(name);
}

std::unique_ptr<WritableFile> FaultyFileStore::OpenForWriting(
    const Text& name, bool create, FileError& error) {
  Plan plan = Take(name);
  switch (plan.fault) {
    case FileFault::kBusy:
      error = FileError::kBusy;
      return nullptr;
    case FileFault::kNoAccess:
      error = FileError::kFailed;
      return nullptr;
    case FileFault::kNoSpace:
    case FileFault::kNoCut: {
      std::unique_ptr<WritableFile> file =
          DiskFiles().OpenForWriting(name, create, error);
      if (!file) return nullptr;
      return std::make_unique<FillingFile>(
          std::move(file), plan.bytes_written,
          /*cuts=*/plan.fault == FileFault::kNoSpace);
    }
    case FileFault::kNoSync: {
      std::unique_ptr<WritableFile> file =
          DiskFiles().OpenForWriting(name, create, error);
      if (!file) return nullptr;
      return std::make_unique<FillingFile>(std::move(file), SIZE_MAX,
                                           /*cuts=*/true, /*syncs=*/false);
    }
    case FileFault::kNone:
      break;
  }
  return DiskFiles().OpenForWriting(name, create, error);
}

FileError FaultyFileStore::Replace(const Text& name, std::string_view data) {
  switch (Take(name).fault) {
    case FileFault::kBusy:
      return FileError::kBusy;
    case FileFault::kNoAccess:
    case FileFault::kNoSpace:
    case FileFault::kNoCut:
    case FileFault::kNoSync:
      return FileError::kFailed;
    case FileFault::kNone:
      break;
  }
  return DiskFiles().Replace(name, data);
}

std::unique_ptr<FileLock> FaultyFileStore::Lock(const Text& name,
                                                FileError& error) {
  switch (Take(name).fault) {
    case FileFault::kBusy:
      error = FileError::kBusy;
      return nullptr;
    case FileFault::kNone:
      break;
    default:
      error = FileError::kFailed;
      return nullptr;
  }
  return DiskFiles().Lock(name, error);
}

std::chrono::milliseconds FaultyFileStore::SinceWritten(
    const FileStamp& stamp) {
  // A file made old on purpose is old; any other counts as written when
  // the test began, so that only the counted pauses age it, whatever the
  // test's own pace (and the system's clock tick).
  std::chrono::milliseconds real = DiskFiles().SinceWritten(stamp);
  return real >= std::chrono::seconds(10) ? real : waited_;
}

void FaultyFileStore::Pause(std::chrono::milliseconds duration) {
  waited_ += duration;
  if (on_pause_) on_pause_();
}

}  // namespace feed
