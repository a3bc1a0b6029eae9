#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cerrno>
#include <ctime>
#include <memory>
#include <string>
#include <thread>

#include "text/file_store.h"
#include "text/large_blocks.h"
#include "text/posix_path.h"

namespace feed {
namespace {

// Closes a descriptor on every way out.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(FileDescriptor&& other) : fd_(other.fd_) { other.fd_ = -1; }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }
  bool ok() const { return fd_ >= 0; }
  // Gives the descriptor up without closing it.
  void Release() { fd_ = -1; }
  // Closes now and tells whether the close succeeded.
  bool Close() {
    int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

// Writes every byte of |data|; false on an error (no space, too big, I/O).
// |written|, when given, receives how many bytes were written.
bool WriteAll(int fd, std::string_view data, size_t* written = nullptr) {
  size_t total = 0;
  bool ok = true;
  while (ok && !data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) {
      total += static_cast<size_t>(n);
      data.remove_prefix(static_cast<size_t>(n));
    }
  }
  if (written) *written = total;
  return ok;
}

FileError ErrorOf(int error) {
  switch (error) {
    case EWOULDBLOCK:
      return FileError::kBusy;
    case ENOENT:
    case ENOTDIR:
      return FileError::kMissing;
    default:
      return FileError::kFailed;
  }
}

// |path| opened with |flags| and locked for this descriptor alone, without
// waiting: held elsewhere, it is not opened (kBusy). A descriptor that is
// not ok() on failure, with |error| set.
FileDescriptor OpenLocked(const std::string& path, int flags,
                          FileError& error) {
  FileDescriptor file(::open(path.c_str(), flags, 0644));
  if (!file.ok() || ::flock(file.get(), LOCK_EX | LOCK_NB) != 0) {
    error = ErrorOf(errno);
    return FileDescriptor(-1);
  }
  return file;
}

FileStamp StampOf(const struct stat& info) {
  FileStamp stamp;
  stamp.exists = true;
  stamp.volume = static_cast<uint64_t>(info.st_dev);
  stamp.index = static_cast<uint64_t>(info.st_ino);
  stamp.size = static_cast<int64_t>(info.st_size);
  stamp.modified = static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 +
                   static_cast<int64_t>(info.st_mtim.tv_nsec);
  return stamp;
}

// Forces the directory holding |path| to disk: a rename is an entry of its
// directory, and without this a power cut may undo it.
bool SyncDirectoryOf(const std::string& path) {
  size_t slash = path.rfind('/');
  std::string directory = slash == std::string::npos ? "."
                          : slash == 0               ? "/"
                                                     : path.substr(0, slash);
  FileDescriptor folder(
      ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return folder.ok() && ::fsync(folder.get()) == 0;
}

// Its stamp is kept up to date by the writes, and read again when asked.
class PosixWritableFile : public WritableFile {
 public:
  PosixWritableFile(int fd, FileStamp stamp) : fd_(fd), stamp_(stamp) {}

  // Asked of the system each time: a writer that takes no lock (a shell's
  // ">>") may append while the file is held, and what it wrote must be
  // seen before anything is appended behind it.
  FileStamp Stamp() override {
    struct stat info;
    if (::fstat(fd_.get(), &info) == 0) stamp_ = StampOf(info);
    return stamp_;
  }

  bool ReadByteAt(int64_t offset, char& byte) override {
    return ::pread(fd_.get(), &byte, 1, offset) == 1;
  }

  FileError Append(std::string_view data) override {
    // Whatever part was written counts, so that a cut can take it back.
    size_t written = 0;
    bool ok = WriteAll(fd_.get(), data, &written);
    stamp_.size += static_cast<int64_t>(written);
    return ok ? FileError::kNone : FileError::kFailed;
  }

  bool Truncate(int64_t size) override {
    if (::ftruncate(fd_.get(), size) != 0) return false;
    stamp_.size = size;
    return true;
  }

  bool Sync() override { return ::fdatasync(fd_.get()) == 0; }

 private:
  FileDescriptor fd_;
  FileStamp stamp_;
};

// An exclusive flock on the lock file, let go when the descriptor closes.
class PosixFileLock : public FileLock {
 public:
  explicit PosixFileLock(int fd) : fd_(fd) {}

 private:
  FileDescriptor fd_;
};

class PosixFileStore : public FileStore {
 public:
  FileRead Read(const Text& name, int64_t offset) override {
    FileRead result;
    if (name.empty()) return result;
    FileDescriptor file(::open(PosixPath(name).c_str(), O_RDONLY | O_CLOEXEC));
    if (!file.ok()) {
      if (ErrorOf(errno) != FileError::kMissing) {
        result.status = FileReadStatus::kUnreadable;
      }
      return result;
    }
    result.status = FileReadStatus::kUnreadable;
    // Readers share the file; a writer holding it makes the read wait.
    if (::flock(file.get(), LOCK_SH | LOCK_NB) != 0) {
      result.busy = errno == EWOULDBLOCK;
      return result;
    }
    struct stat info;
    if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
      return result;
    }
    int64_t length = static_cast<int64_t>(info.st_size) - offset;
    // A seen-id list is read whole and kept, and grows by appends.
    std::string data =
        LargeByteBuffer(static_cast<size_t>(length > 0 ? length : 0));
    size_t got = 0;
    while (got < data.size()) {
      ssize_t n = ::pread(file.get(), data.data() + got, data.size() - got,
                          offset + static_cast<int64_t>(got));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return result;
      if (n == 0) break;
      got += static_cast<size_t>(n);
    }
    result.stamp = StampOf(info);
    if (got < data.size()) {  // the file shrank meanwhile
      result.stamp.size = offset + static_cast<int64_t>(got);
      data.resize(got);
    }
    result.status = FileReadStatus::kRead;
    result.bytes = std::move(data);
    return result;
  }

  FileStamp Stat(const Text& name) override {
    struct stat info;
    if (name.empty() || ::stat(PosixPath(name).c_str(), &info) != 0 ||
        !S_ISREG(info.st_mode)) {
      return FileStamp();
    }
    return StampOf(info);
  }

  std::unique_ptr<WritableFile> OpenForWriting(const Text& name, bool create,
                                               FileError& error) override {
    error = FileError::kFailed;
    if (name.empty()) return nullptr;
    int flags = O_RDWR | O_APPEND | O_CLOEXEC | (create ? O_CREAT : 0);
    FileDescriptor file = OpenLocked(PosixPath(name), flags, error);
    if (!file.ok()) return nullptr;
    struct stat info;
    if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
      return nullptr;
    }
    error = FileError::kNone;
    int fd = file.get();
    file.Release();
    return std::make_unique<PosixWritableFile>(fd, StampOf(info));
  }

  FileError Replace(const Text& name, std::string_view data) override {
    if (name.empty()) return FileError::kFailed;
    std::string path = PosixPath(name);
    // A name that is a symbolic link keeps it: the file it leads to is
    // replaced (a list shared among folders stays shared).
    struct stat link;
    char target[PATH_MAX];
    if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode) &&
        ::realpath(path.c_str(), target)) {
      path = target;
    }
    std::string temporary = path + ".tmp";
    FileDescriptor file(::open(temporary.c_str(),
                               O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
    if (!file.ok()) return FileError::kFailed;
    // Another copy of the program may be writing the same temporary file:
    // only one at a time, and only while the name still leads to it (the
    // other may have renamed it over the file meanwhile).
    if (::flock(file.get(), LOCK_EX | LOCK_NB) != 0) {
      return errno == EWOULDBLOCK ? FileError::kBusy : FileError::kFailed;
    }
    struct stat opened, named;
    if (::fstat(file.get(), &opened) != 0 ||
        ::stat(temporary.c_str(), &named) != 0 ||
        opened.st_ino != named.st_ino || opened.st_dev != named.st_dev) {
      return FileError::kBusy;
    }
    bool written = ::ftruncate(file.get(), 0) == 0 &&
                   WriteAll(file.get(), data) && ::fsync(file.get()) == 0;
    if (!written || ::rename(temporary.c_str(), path.c_str()) != 0) {
      ::unlink(temporary.c_str());
      return FileError::kFailed;
    }
    // The new content is in place whatever the directory's sync says; a
    // failure there only leaves the rename to the system's own timing.
    SyncDirectoryOf(path);
    return FileError::kNone;
  }

  std::unique_ptr<FileLock> Lock(const Text& name, FileError& error) override {
    error = FileError::kFailed;
    if (name.empty()) return nullptr;
    std::string path = PosixPath(name);
    FileDescriptor file =
        OpenLocked(path, O_RDWR | O_CREAT | O_CLOEXEC, error);
    if (!file.ok()) return nullptr;
    // A lock on a file that lost its name meanwhile shuts nobody out: the
    // next copy makes a new one.
    struct stat opened, named;
    if (::fstat(file.get(), &opened) != 0 ||
        ::stat(path.c_str(), &named) != 0 || opened.st_ino != named.st_ino ||
        opened.st_dev != named.st_dev) {
      error = FileError::kBusy;
      return nullptr;
    }
    error = FileError::kNone;
    int fd = file.get();
    file.Release();
    return std::make_unique<PosixFileLock>(fd);
  }

  std::chrono::milliseconds SinceWritten(const FileStamp& stamp) override {
    struct timespec now;
    if (!stamp.exists || stamp.modified == 0 ||
        ::clock_gettime(CLOCK_REALTIME, &now) != 0) {
      return std::chrono::milliseconds(0);
    }
    int64_t nanoseconds = static_cast<int64_t>(now.tv_sec) * 1000000000 +
                          now.tv_nsec - stamp.modified;
    return std::chrono::milliseconds(nanoseconds > 0 ? nanoseconds / 1000000
                                                     : 0);
  }

  void Pause(std::chrono::milliseconds duration) override {
    std::this_thread::sleep_for(duration);
  }
};

}  // namespace

FileStore& DiskFiles() {
  static PosixFileStore* files = new PosixFileStore();
  return *files;
}

}  // namespace feed
