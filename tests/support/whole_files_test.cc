/*
 * Exercises the whole-file helpers in a scratch directory. Missing, unnamed and directory names
 * read as empty, while embedded NUL and non-ASCII bytes survive a round trip. A second write
 * replaces the first, and empty parts leave an empty file. ReadFileIfPresent tells missing from
 * unreadable, covering a directory and a held file. Code-page-936 names reach the file system as
 * the expected UTF-8 names.
 */
#include "tests/support/whole_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/busy_file.h"
#include "tests/support/scratch_directory.h"
#include "text/file_store.h"

namespace feed {
namespace {

using namespace std::string_view_literals;

TEST(WholeFilesTest, MissingOrUnnamedFilesReadAsEmpty) {
  ScratchDirectory dir;
  EXPECT_EQ(ReadWholeFile(dir.File("missing.txt")), Bytes());
  EXPECT_EQ(ReadWholeFile(Text()), Bytes());
  EXPECT_EQ(ReadWholeFile(dir.path()), Bytes());  // a directory
}

TEST(WholeFilesTest, WriteThenReadKeepsEveryByte) {
  ScratchDirectory dir;
  Text name = dir.File("data.bin");
  // The sv suffix keeps the NUL byte in the view's length. The empty Bytes part adds nothing, so
  // the expected content is the other two parts joined.
  ASSERT_TRUE(WriteWholeFile(name, Bytes("a\0b"sv), Bytes(), Text("\xD6\xD0")));
  EXPECT_EQ(ReadWholeFile(name), Bytes("a\0b\xD6\xD0"sv));
  // A second write replaces the contents.
  ASSERT_TRUE(WriteWholeFile(name, Text("x")));
  EXPECT_EQ(ReadWholeFile(name), Bytes("x"sv));
}

TEST(WholeFilesTest, OnlyEmptyPartsLeaveAnEmptyFile) {
  ScratchDirectory dir;
  Text name = dir.File("empty.txt");
  ASSERT_TRUE(WriteWholeFile(name, Text("old")));
  // The file held "old" before, so this shows that the empty write truncates it.
  EXPECT_TRUE(WriteWholeFile(name, Bytes(), Text()));
  EXPECT_TRUE(dir.Exists("empty.txt"));
  EXPECT_EQ(ReadWholeFile(name), Bytes());
}

TEST(WholeFilesTest, WritesThatCannotOpenFail) {
  ScratchDirectory dir;
  EXPECT_FALSE(WriteWholeFile(Text(), Text("x")));
  // The backslashes make "no" and "such" directories that do not exist, so the open fails.
  EXPECT_FALSE(WriteWholeFile(dir.File("no\\such\\dir.txt"), Text("x")));
}

TEST(WholeFilesTest, ReadFileIfPresentTellsMissingFromUnreadable) {
  ScratchDirectory dir;
  ASSERT_TRUE(WriteWholeFile(dir.File("data.bin"), Bytes("a\0b"sv)));
  ASSERT_TRUE(WriteWholeFile(dir.File("empty.txt"), Text()));
  // A directory named like a file: ReadFileIfPresent must call it unreadable, not missing.
  ASSERT_TRUE(std::filesystem::create_directory(
      std::filesystem::path(dir.path().str()) / "folder.txt"));

  FileContents read = ReadFileIfPresent(dir.File("data.bin"));
  EXPECT_EQ(read.status, FileReadStatus::kRead);
  EXPECT_EQ(read.bytes, Bytes("a\0b"sv));
  read = ReadFileIfPresent(dir.File("empty.txt"));
  EXPECT_EQ(read.status, FileReadStatus::kRead);
  EXPECT_EQ(read.bytes, Bytes());

  EXPECT_EQ(ReadFileIfPresent(dir.File("missing.txt")).status,
            FileReadStatus::kMissing);
  // A missing parent directory counts as missing too.
  EXPECT_EQ(ReadFileIfPresent(dir.File("no\\such.txt")).status,
            FileReadStatus::kMissing);
  EXPECT_EQ(ReadFileIfPresent(Text()).status, FileReadStatus::kMissing);
  EXPECT_EQ(ReadFileIfPresent(dir.File("folder.txt")).status,
            FileReadStatus::kUnreadable);

  // While |busy| holds data.bin, the read is expected to be unreadable, with empty bytes.
  BusyFile busy(dir.File("data.bin"));
  ASSERT_TRUE(busy.held());
  read = ReadFileIfPresent(dir.File("data.bin"));
  EXPECT_EQ(read.status, FileReadStatus::kUnreadable);
  EXPECT_EQ(read.bytes, Bytes());
}

// The names of the files in |dir| as the file system holds them.
std::vector<std::u8string> FileNames(const Text& dir) {
  std::vector<std::u8string> names;
  for (const auto& entry :
       std::filesystem::directory_iterator(std::filesystem::path(dir.str()))) {
    // u8string gives the stored name in UTF-8 on any platform, so the comparison with u8 literals
    // does not depend on the narrow encoding.
    names.push_back(entry.path().filename().u8string());
  }
  return names;
}

TEST(WholeFilesTest, ChineseFileNamesReachTheFileSystemAsThemselves) {
  struct NameCase {
    const char* gbk;
    std::u8string_view stored;
  };
  const NameCase cases[] = {
      {"\xD2\xD1\xC8\xA5\xD6\xD8\xB8\xB4.txt", u8"已去重复.txt"},
      // The second byte of this character is 0x5C, the backslash.
      {"\xD5\x5C.txt", u8"誠.txt"},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.gbk);
    // A fresh directory for each case, so exactly one entry is listed.
    ScratchDirectory dir;
    Text name = dir.File(c.gbk);
    ASSERT_TRUE(WriteWholeFile(name, Text("\xD6\xD0")));
    EXPECT_EQ(ReadWholeFile(name), Bytes("\xD6\xD0"sv));
    std::vector<std::u8string> names = FileNames(dir.path());
    // One entry with the expected name shows that the name was neither split at its 0x5C byte nor
    // stored as raw code-page bytes.
    ASSERT_EQ(names.size(), 1u);
    EXPECT_TRUE(names[0] == c.stored);
  }
}

}  // namespace
}  // namespace feed
