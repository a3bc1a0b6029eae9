#include <windows.h>

#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <utility>

#include "text/file_store.h"
#include "text/large_blocks.h"
#include "text/win32_strings.h"

namespace feed {
namespace {

// Closes a handle on every way out.
class FileHandle {
 public:
  explicit FileHandle(HANDLE handle) : handle_(handle) {}
  ~FileHandle() {
    if (ok()) ::CloseHandle(handle_);
  }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  HANDLE get() const { return handle_; }
  // Gives the handle up without closing it.
  HANDLE Release() { return std::exchange(handle_, INVALID_HANDLE_VALUE); }
  bool ok() const { return handle_ != INVALID_HANDLE_VALUE; }
  bool Close() {
    HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    return ::CloseHandle(handle) != 0;
  }

 private:
  HANDLE handle_;
};

// Writes every byte of |data|; false on an error. |written|, when given,
// receives how many bytes were written.
bool WriteAll(HANDLE file, std::string_view data, size_t* written = nullptr) {
  size_t total = 0;
  bool ok = true;
  while (ok && !data.empty()) {
    DWORD chunk = static_cast<DWORD>(std::min<size_t>(data.size(), 1u << 30));
    DWORD n = 0;
    ok = ::WriteFile(file, data.data(), chunk, &n, nullptr) && n != 0;
    total += n;
    data.remove_prefix(n);
  }
  if (written) *written = total;
  return ok;
}

FileError ErrorOf(DWORD error) {
  switch (error) {
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return FileError::kBusy;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return FileError::kMissing;
    default:
      return FileError::kFailed;
  }
}

FileStamp StampOf(HANDLE file) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!::GetFileInformationByHandle(file, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return FileStamp();
  }
  FileStamp stamp;
  stamp.exists = true;
  stamp.volume = info.dwVolumeSerialNumber;
  stamp.index = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) |
                info.nFileIndexLow;
  stamp.size = static_cast<int64_t>(
      (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
  stamp.modified = static_cast<int64_t>(
      (static_cast<uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) |
      info.ftLastWriteTime.dwLowDateTime);
  return stamp;
}

// Its stamp is known from the open on and kept up to date by the writes:
// the file shares no writing while it is held.
class Win32WritableFile : public WritableFile {
 public:
  Win32WritableFile(HANDLE file, FileStamp stamp)
      : file_(file), stamp_(stamp) {}

  FileStamp Stamp() override { return stamp_; }

  // Under Wine every file call costs several system calls, and a record
  // costs two appends: the last byte written and the end are remembered
  // rather than asked of the file each time.
  bool ReadByteAt(int64_t offset, char& byte) override {
    if (last_byte_known_ && offset == stamp_.size - 1) {
      byte = last_byte_;
      return true;
    }
    LARGE_INTEGER at;
    at.QuadPart = offset;
    DWORD n = 0;
    return ::SetFilePointerEx(file_.get(), at, nullptr, FILE_BEGIN) &&
           ::ReadFile(file_.get(), &byte, 1, &n, nullptr) && n == 1;
  }

  FileError Append(std::string_view data) override {
    LARGE_INTEGER end;
    end.QuadPart = stamp_.size;
    if (!::SetFilePointerEx(file_.get(), end, nullptr, FILE_BEGIN)) {
      return FileError::kFailed;
    }
    // Whatever part was written counts, so that a cut can take it back.
    size_t written = 0;
    bool ok = WriteAll(file_.get(), data, &written);
    stamp_.size += static_cast<int64_t>(written);
    last_byte_known_ = written > 0;
    if (last_byte_known_) last_byte_ = data[written - 1];
    return ok ? FileError::kNone : FileError::kFailed;
  }

  bool Truncate(int64_t size) override {
    LARGE_INTEGER at;
    at.QuadPart = size;
    if (!::SetFilePointerEx(file_.get(), at, nullptr, FILE_BEGIN) ||
        !::SetEndOfFile(file_.get())) {
      return false;
    }
    stamp_.size = size;
    last_byte_known_ = false;
    return true;
  }

  bool Sync() override { return ::FlushFileBuffers(file_.get()) != 0; }

 private:
  FileHandle file_;
  FileStamp stamp_;
  bool last_byte_known_ = false;  // last_byte_ is the file's last byte
  char last_byte_ = 0;
};

// The lock file held open without sharing its deletion (so that nobody
// moves or deletes it while held), and locked, let go when closed.
class Win32FileLock : public FileLock {
 public:
  explicit Win32FileLock(HANDLE file) : file_(file) {}

 private:
  FileHandle file_;
};

class Win32FileStore : public FileStore {
 public:
  FileRead Read(const Text& name, int64_t offset) override {
    FileRead result;
    if (name.empty()) return result;
    // Readers share the file; a writer holding it makes the read wait.
    FileHandle file(::CreateFileW(WideFromGbk(name).c_str(), GENERIC_READ,
                                  FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.ok()) {
      FileError error = ErrorOf(::GetLastError());
      if (error != FileError::kMissing) {
        result.status = FileReadStatus::kUnreadable;
        result.busy = error == FileError::kBusy;
      }
      return result;
    }
    result.status = FileReadStatus::kUnreadable;
    FileStamp stamp = StampOf(file.get());
    if (!stamp.exists) return result;
    int64_t length = stamp.size - offset;
    // A seen-id list is read whole and kept, and grows by appends.
    std::string data =
        LargeByteBuffer(static_cast<size_t>(length > 0 ? length : 0));
    LARGE_INTEGER at;
    at.QuadPart = offset;
    if (!data.empty() &&
        !::SetFilePointerEx(file.get(), at, nullptr, FILE_BEGIN)) {
      return result;
    }
    size_t got = 0;
    while (got < data.size()) {
      DWORD chunk =
          static_cast<DWORD>(std::min<size_t>(data.size() - got, 1u << 30));
      DWORD n = 0;
      if (!::ReadFile(file.get(), data.data() + got, chunk, &n, nullptr)) {
        return result;
      }
      if (n == 0) break;
      got += n;
    }
    if (got < data.size()) {  // the file shrank meanwhile
      stamp.size = offset + static_cast<int64_t>(got);
      data.resize(got);
    }
    result.status = FileReadStatus::kRead;
    result.bytes = std::move(data);
    result.stamp = stamp;
    return result;
  }

  FileStamp Stat(const Text& name) override {
    if (name.empty()) return FileStamp();
    // Asking for no access at all opens even a file that others hold.
    FileHandle file(::CreateFileW(
        WideFromGbk(name).c_str(), 0,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.ok()) return FileStamp();
    return StampOf(file.get());
  }

  std::unique_ptr<WritableFile> OpenForWriting(const Text& name, bool create,
                                               FileError& error) override {
    error = FileError::kFailed;
    if (name.empty()) return nullptr;
    // Readers may share the file; no other writer may open it meanwhile.
    FileHandle file(::CreateFileW(
        WideFromGbk(name).c_str(), GENERIC_READ | GENERIC_WRITE,
        FILE_SHARE_READ, nullptr, create ? OPEN_ALWAYS : OPEN_EXISTING,
        FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.ok()) {
      error = ErrorOf(::GetLastError());
      return nullptr;
    }
    FileStamp stamp = StampOf(file.get());
    if (!stamp.exists) return nullptr;  // a directory
    error = FileError::kNone;
    return std::make_unique<Win32WritableFile>(file.Release(), stamp);
  }

  FileError Replace(const Text& name, std::string_view data) override {
    if (name.empty()) return FileError::kFailed;
    std::wstring path = WideFromGbk(name);
    std::wstring temporary = path + L".tmp";
    {
      // No sharing: another copy of the program writing the same temporary
      // file finds it busy.
      FileHandle file(::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0,
                                    nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
      if (!file.ok()) {
        return ErrorOf(::GetLastError()) == FileError::kBusy
                   ? FileError::kBusy
                   : FileError::kFailed;
      }
      bool written =
          WriteAll(file.get(), data) && ::FlushFileBuffers(file.get()) != 0;
      if (!file.Close() || !written) {
        ::DeleteFileW(temporary.c_str());
        return FileError::kFailed;
      }
    }
    if (!::MoveFileExW(temporary.c_str(), path.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      // A program holding the file open keeps it from being replaced
      // (access denied, on Windows): worth another try.
      DWORD error = ::GetLastError();
      ::DeleteFileW(temporary.c_str());
      return ErrorOf(error) == FileError::kBusy || error == ERROR_ACCESS_DENIED
                 ? FileError::kBusy
                 : FileError::kFailed;
    }
    return FileError::kNone;
  }

  std::unique_ptr<FileLock> Lock(const Text& name, FileError& error) override {
    error = FileError::kFailed;
    if (name.empty()) return nullptr;
    FileHandle file(::CreateFileW(
        WideFromGbk(name).c_str(), GENERIC_READ | GENERIC_WRITE,
        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
        FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.ok()) {
      error = ErrorOf(::GetLastError());
      return nullptr;
    }
    OVERLAPPED whole = {};
    if (!::LockFileEx(file.get(),
                      LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0,
                      1, 0, &whole)) {
      error = ErrorOf(::GetLastError());
      return nullptr;
    }
    error = FileError::kNone;
    return std::make_unique<Win32FileLock>(file.Release());
  }

  std::chrono::milliseconds SinceWritten(const FileStamp& stamp) override {
    if (!stamp.exists || stamp.modified == 0) {
      return std::chrono::milliseconds(0);
    }
    FILETIME now;
    ::GetSystemTimeAsFileTime(&now);
    int64_t ticks =  // of 100 ns
        static_cast<int64_t>(
            (static_cast<uint64_t>(now.dwHighDateTime) << 32) |
            now.dwLowDateTime) -
        stamp.modified;
    return std::chrono::milliseconds(ticks > 0 ? ticks / 10000 : 0);
  }

  void Pause(std::chrono::milliseconds duration) override {
    std::this_thread::sleep_for(duration);
  }
};

}  // namespace

FileStore& DiskFiles() {
  static Win32FileStore* files = new Win32FileStore();
  return *files;
}

}  // namespace feed
