#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "tests/support/whole_files.h"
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
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }
  bool ok() const { return fd_ >= 0; }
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
bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

}  // namespace

bool WriteWholeFileParts(const Text& fileName,
                         std::initializer_list<std::string_view> parts) {
  if (fileName.empty()) return false;
  FileDescriptor file(::open(PosixPath(fileName).c_str(),
                             O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
  if (!file.ok()) return false;
  // Truncate only once nobody else holds the file.
  if (::flock(file.get(), LOCK_EX | LOCK_NB) != 0) return false;
  if (::ftruncate(file.get(), 0) != 0) return false;
  for (std::string_view part : parts) {
    if (!WriteAll(file.get(), part)) return false;
  }
  return file.Close();
}

}  // namespace feed
