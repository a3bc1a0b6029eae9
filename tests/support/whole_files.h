// Whole-file reading and writing for tests and benchmarks: setting up a
// file's content before the program looks at it, and reading what the
// program left. The program itself reaches its files through FileStore
// (text/file_store.h) only; nothing here is part of it.
//
// File names are as in text/file_store.h: Text (code page 936) with
// backslashes. Each call opens, reads or writes and closes the file:
// nothing is held between calls. Safe to call from several threads; calls
// on one file are not serialised here.

#ifndef FEED_COLLECTOR_TESTS_SUPPORT_WHOLE_FILES_H_
#define FEED_COLLECTOR_TESTS_SUPPORT_WHOLE_FILES_H_

#include <chrono>
#include <filesystem>
#include <initializer_list>
#include <string_view>

#include "text/bytes.h"
#include "text/file_store.h"
#include "text/text_primitives.h"

namespace feed {

// The whole content of the file, as DiskFiles reads it. Empty for an empty
// name, a file that does not exist or cannot be opened or read, and an
// empty file. When fewer bytes arrive than the file's length, the bytes
// that arrived. Others may read the file meanwhile but not write it.
Bytes ReadWholeFile(const Text& fileName);

// The whole file as DiskFiles reads it, telling a missing file from one
// that exists and cannot be read. An empty name counts as missing.
struct FileContents {
  FileReadStatus status = FileReadStatus::kMissing;
  Bytes bytes;  // empty unless status is kRead
};
FileContents ReadFileIfPresent(const Text& fileName);

// Creates or truncates the file and writes every non-empty part in order,
// holding it as the program holds its files (DiskFiles' OpenForWriting:
// others may read it meanwhile, nobody else write it). False for an empty
// name, a file that cannot be opened or is held, or a failed write (what
// was written stays). Only empty parts leave an empty file and give true.
bool WriteWholeFileParts(const Text& fileName,
                         std::initializer_list<std::string_view> parts);

template <typename... Parts>
bool WriteWholeFile(const Text& fileName, const Parts&... parts) {
  return WriteWholeFileParts(fileName, {parts.view()...});
}

// Sets the file's last write time |age| back from now, as a file written
// long ago has it. False when it cannot.
bool AgeFile(const Text& fileName, std::chrono::seconds age);

// The file name as std::filesystem takes it.
std::filesystem::path FileSystemPath(const Text& fileName);

}  // namespace feed

#endif  // FEED_COLLECTOR_TESTS_SUPPORT_WHOLE_FILES_H_
