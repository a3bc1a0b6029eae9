#include <windows.h>

#include <algorithm>

#include "tests/support/whole_files.h"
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
  bool ok() const { return handle_ != INVALID_HANDLE_VALUE; }
  // Closes now and tells whether the close succeeded.
  bool Close() {
    HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    return ::CloseHandle(handle) != 0;
  }

 private:
  HANDLE handle_;
};

// Writes every byte of |data|; false on an error.
bool WriteAll(HANDLE file, std::string_view data) {
  while (!data.empty()) {
    DWORD chunk = static_cast<DWORD>(std::min<size_t>(data.size(), 1u << 30));
    DWORD n = 0;
    if (!::WriteFile(file, data.data(), chunk, &n, nullptr) || n == 0) {
      return false;
    }
    data.remove_prefix(n);
  }
  return true;
}

}  // namespace

bool WriteWholeFileParts(const Text& fileName,
                         std::initializer_list<std::string_view> parts) {
  if (fileName.empty()) return false;
  // No sharing: while the file is open, nobody else can open it.
  FileHandle file(::CreateFileW(WideFromGbk(fileName).c_str(), GENERIC_WRITE, 0,
                                nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                nullptr));
  if (!file.ok()) return false;
  for (std::string_view part : parts) {
    if (!WriteAll(file.get(), part)) return false;
  }
  return file.Close();
}

}  // namespace feed
