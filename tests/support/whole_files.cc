/*
 * Reads use DiskFiles' Read from offset 0, the path the program's own store takes. Writes open
 * through DiskFiles, truncate, then append. The std::filesystem helpers turn a code-page-936 name
 * into a UTF-8 path with forward slashes.
 */
#include "tests/support/whole_files.h"

#include "text/code_page.h"

#include <algorithm>
#include <memory>
#include <string>
#include <system_error>
#include <utility>

namespace feed {

Bytes ReadWholeFile(const Text& fileName) {
  FileRead read = DiskFiles().Read(fileName, 0);
  // Missing and unreadable files both give empty bytes here; ReadFileIfPresent keeps the status.
  if (read.status != FileReadStatus::kRead) return Bytes();
  return Bytes(std::move(read.bytes));
}

FileContents ReadFileIfPresent(const Text& fileName) {
  FileRead read = DiskFiles().Read(fileName, 0);
  FileContents contents;
  contents.status = read.status;
  if (read.status == FileReadStatus::kRead) {
    contents.bytes = Bytes(std::move(read.bytes));
  }
  return contents;
}

bool WriteWholeFileParts(const Text& fileName,
                         std::initializer_list<std::string_view> parts) {
  if (fileName.empty()) return false;
  FileError error = FileError::kNone;
  // Held while it is written: truncated only once nobody else holds it.
  std::unique_ptr<WritableFile> file =
      DiskFiles().OpenForWriting(fileName, /*create=*/true, error);
  // A failed truncate returns false before anything is written, so the old content stays.
  if (!file || !file->Truncate(0)) return false;
  for (std::string_view part : parts) {
    if (!part.empty() && file->Append(part) != FileError::kNone) return false;
  }
  return true;
}

}  // namespace feed

namespace feed {

std::filesystem::path FileSystemPath(const Text& fileName) {
  std::string utf8 = GbkToUtf8(fileName);
  // Replaced only after conversion: in UTF-8 a 0x5C byte is always a backslash, whereas in code
  // page 936 it can be the second byte of a character.
  std::replace(utf8.begin(), utf8.end(), '\\', '/');
  // A u8string makes the path read the bytes as UTF-8 rather than in the native narrow encoding.
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

bool AgeFile(const Text& fileName, std::chrono::seconds age) {
  std::error_code error;
  std::filesystem::path path = FileSystemPath(fileName);
  std::filesystem::last_write_time(
      path, std::filesystem::file_time_type::clock::now() - age, error);
  return !error;
}

}  // namespace feed
