#include "tests/support/whole_files.h"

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

}  // namespace feed
