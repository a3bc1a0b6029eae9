#include "tests/support/whole_files.h"

#include <memory>
#include <utility>

namespace feed {

Bytes ReadWholeFile(const Text& fileName) {
  FileRead read = DiskFiles().Read(fileName, 0);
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
  if (!file || !file->Truncate(0)) return false;
  for (std::string_view part : parts) {
    if (!part.empty() && file->Append(part) != FileError::kNone) return false;
  }
  return true;
}

}  // namespace feed
