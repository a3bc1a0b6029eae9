/*
 * Tests the file store on the real disk and through FaultyFileStore, which lets a test make a
 * chosen file fail or stay busy and adds up the pauses a wait would take. Each test works in a
 * fresh ScratchDirectory: it sets up files with WriteWholeFile, acts through DiskFiles() or the
 * waiting helpers, then compares the file's whole bytes or the returned status. Together they
 * cover where AppendWhole starts a line, taking back a cut line, busy files and how long they are
 * waited for, read offsets and stamps, Replace and locks.
 */
#include "text/file_store.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "tests/support/busy_file.h"
#include "tests/support/faulty_file_store.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/whole_files.h"

namespace feed {
namespace {

using namespace std::string_view_literals;

// Opens |name| on the real disk without waiting; fails the test otherwise.
std::unique_ptr<WritableFile> Open(const Text& name, bool create = true) {
  FileError error = FileError::kFailed;
  std::unique_ptr<WritableFile> file =
      DiskFiles().OpenForWriting(name, create, error);
  EXPECT_TRUE(file) << static_cast<int>(error);
  return file;
}

TEST(FileStoreTest, AppendWholeStartsALineOfItsOwn) {
  struct Case {
    const char* name;
    std::string_view before;  // the file's content; "missing" creates none
    std::string_view after;
  };
  // The last case needs the sv suffix: a plain string literal turned into a string_view would stop
  // at its zero byte.
  const Case cases[] = {
      {"missing file is created", "missing", "new\r\n"},
      {"empty file", "", "new\r\n"},
      {"last line ended", "a\r\n", "a\r\nnew\r\n"},
      {"last line ended by a bare line feed", "a\n", "a\nnew\r\n"},
      {"last line without a line break", "a\r\nb", "a\r\nb\r\nnew\r\n"},
      {"last line ended by a lone carriage return", "a\r", "a\r\nnew\r\n"},
      {"zero bytes are kept", "a\0b\r\n"sv, "a\0b\r\nnew\r\n"sv},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory dir;
    Text name = dir.File("records.txt");
    // In the "missing" case Open creates the file, so AppendWhole finds size 0, adds nothing in
    // front, and the file becomes just "new\r\n".
    if (c.before != "missing") {
      ASSERT_TRUE(WriteWholeFile(name, Bytes(c.before)));
    }
    std::unique_ptr<WritableFile> file = Open(name);
    ASSERT_TRUE(file);
    EXPECT_EQ(AppendWhole(*file, "new\r\n"), FileError::kNone);
    // The file is closed before it is read back, so the check never meets a file this test still
    // holds open.
    file.reset();
    EXPECT_EQ(ReadWholeFile(name), Bytes(c.after));
  }
}

// AppendWhole reads the file's last byte anew on every call rather than keeping anything between
// calls. Traced: "a" gets "\r\n" then "b\r\n"; the raw "c\r" leaves a lone carriage return, so
// only "\n" goes before "d\r\n".
TEST(FileStoreTest, AppendsThroughOneHeldFileEachStartALineOfTheirOwn) {
  ScratchDirectory dir;
  Text name = dir.File("records.txt");
  ASSERT_TRUE(WriteWholeFile(name, Bytes("a"sv)));
  std::unique_ptr<WritableFile> file = Open(name);
  ASSERT_TRUE(file);
  EXPECT_EQ(AppendWhole(*file, "b\r\n"), FileError::kNone);
  EXPECT_EQ(file->Append("c\r"), FileError::kNone);
  EXPECT_EQ(AppendWhole(*file, "d\r\n"), FileError::kNone);
  // What was cut back is no longer the last byte.
  EXPECT_EQ(file->Append("e"), FileError::kNone);
  // Cutting off the "e" leaves '\n' as the last byte again, so "f\r\n" follows with nothing added
  // in front.
  EXPECT_TRUE(file->Truncate(file->Stamp().size - 1));
  EXPECT_EQ(AppendWhole(*file, "f\r\n"), FileError::kNone);
  file.reset();
  EXPECT_EQ(ReadWholeFile(name), Bytes("a\r\nb\r\nc\r\nd\r\nf\r\n"sv));
}

// The rollback must work wherever the write stops. With "a", AppendWhole first writes the two-byte
// "\r\n", so room 1 stops inside that line break and room 4 stops inside the line. With "" nothing
// goes in front. Truncate then restores the old length, so the error stays kFailed and is not
// kPieceLeft.
TEST(FileStoreTest, ShortWriteIsTakenBackWhole) {
  // The disk fills after a few bytes of the line (or of the line break in
  // front of it): the file is left exactly as it was.
  for (std::string_view before : {"a\r\n"sv, "a"sv, ""sv}) {
    for (size_t room : {0u, 1u, 4u}) {
      SCOPED_TRACE(std::string(before) + " room " + std::to_string(room));
      ScratchDirectory dir;
      FaultyFileStore files;
      Text name = dir.File("records.txt");
      ASSERT_TRUE(WriteWholeFile(name, Bytes(before)));
      files.Set(name, FileFault::kNoSpace, 1, room);
      FileError error = FileError::kNone;
      std::unique_ptr<WritableFile> file =
          files.OpenForWriting(name, true, error);
      ASSERT_TRUE(file);
      EXPECT_EQ(AppendWhole(*file, "new line\r\n"), FileError::kFailed);
      file.reset();
      EXPECT_EQ(ReadWholeFile(name), Bytes(before));
    }
  }
}

TEST(FileStoreTest, FileHeldByAnotherProgramIsBusy) {
  ScratchDirectory dir;
  Text name = dir.File("records.txt");
  ASSERT_TRUE(WriteWholeFile(name, Text("old\r\n")));
  {
    // BusyFile holds the file for the rest of this block; opening it for writing and reading it
    // must both report it as busy rather than as failed or missing.
    BusyFile busy(name);
    ASSERT_TRUE(busy.held());
    FileError error = FileError::kNone;
    EXPECT_FALSE(DiskFiles().OpenForWriting(name, true, error));
    EXPECT_EQ(error, FileError::kBusy);
    FileRead read = DiskFiles().Read(name, 0);
    EXPECT_EQ(read.status, FileReadStatus::kUnreadable);
    EXPECT_TRUE(read.busy);
  }
  // After the holder lets go, the file still has its old content: the busy open and read changed
  // nothing.
  EXPECT_EQ(ReadWholeFile(name), Bytes("old\r\n"sv));
  // One copy of the program holding it keeps the next one out.
  std::unique_ptr<WritableFile> first = Open(name);
  FileError error = FileError::kNone;
  EXPECT_FALSE(DiskFiles().OpenForWriting(name, true, error));
  EXPECT_EQ(error, FileError::kBusy);
  first.reset();
  EXPECT_TRUE(Open(name));
}

// None of these files is busy, so OpenWaiting returns after its first attempt, and waited()
// staying at zero shows RetryWhileBusy never paused.
TEST(FileStoreTest, FilesThatCannotBeOpenedFailWithoutWaiting) {
  ScratchDirectory dir;
  ASSERT_TRUE(std::filesystem::create_directory(
      std::filesystem::path(dir.path().str()) / "folder.txt"));
  struct Case {
    const char* name;
    Text file;
    bool create;
    FileError error;
  };
  const Case cases[] = {
      {"a directory", dir.File("folder.txt"), true, FileError::kFailed},
      {"no name", Text(), true, FileError::kFailed},
      {"missing, not to be created", dir.File("missing.txt"), false,
       FileError::kMissing},
      {"missing directory", dir.File("no\\such.txt"), true,
       FileError::kMissing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FaultyFileStore files;  // the real disk, counting its pauses
    FileError error = FileError::kNone;
    EXPECT_FALSE(OpenWaiting(files, c.file, c.create, kBusyFileWait, error));
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(files.waited().count(), 0);
  }
  // The failed open with create unset must not have made the file.
  EXPECT_FALSE(dir.Exists("missing.txt"));
}

TEST(FileStoreTest, BusyFileIsWaitedForThenGivenUp) {
  ScratchDirectory dir;
  Text name = dir.File("records.txt");
  FaultyFileStore files;
  // Free again after a few tries: the wait ends there.
  files.Set(name, FileFault::kBusy, 5);
  FileError error = FileError::kFailed;
  EXPECT_TRUE(OpenWaiting(files, name, true, kBusyFileWait, error));
  EXPECT_EQ(files.waited(), 5 * kBusyFileRetry);
  // Held for good: given up after the wait.
  files.Set(name, FileFault::kBusy);
  EXPECT_FALSE(OpenWaiting(files, name, true, kBusyFileWait, error));
  EXPECT_EQ(error, FileError::kBusy);
  // Held for good, the loop pauses until spent reaches the wait: 2000 / 20 = 100 pauses, exactly
  // kBusyFileWait more.
  EXPECT_EQ(files.waited(), 5 * kBusyFileRetry + kBusyFileWait);
  // With a wait of zero each helper tries once, does not pause, and returns the busy result as it
  // got it.
  EXPECT_EQ(ReadWaiting(files, name, 0, std::chrono::milliseconds(0)).busy,
            true);
  EXPECT_EQ(ReplaceWaiting(files, name, "x", std::chrono::milliseconds(0)),
            FileError::kBusy);
}

TEST(FileStoreTest, ReadFromAnOffsetAndStampsFollowTheFile) {
  ScratchDirectory dir;
  Text name = dir.File("ids.txt");
  ASSERT_TRUE(WriteWholeFile(name, Text("1\r\n2\r\n")));
  // Offset 3 skips "1\r\n", but the stamp still gives the whole file's size: 6, not the 3 bytes
  // read.
  FileRead read = DiskFiles().Read(name, 3);
  ASSERT_EQ(read.status, FileReadStatus::kRead);
  EXPECT_EQ(read.bytes, "2\r\n");
  EXPECT_EQ(read.stamp.size, 6);
  FileStamp before = DiskFiles().Stat(name);
  EXPECT_TRUE(before.SameFile(read.stamp));
  {
    std::unique_ptr<WritableFile> file = Open(name);
    ASSERT_EQ(AppendWhole(*file, "3\r\n"), FileError::kNone);
  }
  // The file grew from 6 to 9 bytes through the append and is still the same file, because its
  // volume and index did not change.
  FileStamp grown = DiskFiles().Stat(name);
  EXPECT_TRUE(grown.SameFile(before));
  EXPECT_EQ(grown.size, 9);
  // Replaced: another file now has the name.
  ASSERT_EQ(DiskFiles().Replace(name, "9\r\n"), FileError::kNone);
  // Replace renames a new file over the name, so the stamp now has another index.
  EXPECT_FALSE(DiskFiles().Stat(name).SameFile(before));
  EXPECT_FALSE(DiskFiles().Stat(dir.File("missing.txt")).exists);
}

TEST(FileStoreTest, ReplaceLeavesOnlyTheNewContent) {
  ScratchDirectory dir;
  Text name = dir.File("ids.txt");
  ASSERT_EQ(DiskFiles().Replace(name, "1\r\n"), FileError::kNone);
  EXPECT_EQ(ReadWholeFile(name), Bytes("1\r\n"sv));
  // A temporary file left by an interrupted save is simply overwritten.
  ASSERT_TRUE(WriteWholeFile(dir.File("ids.txt.tmp"), Text("stale")));
  ASSERT_EQ(DiskFiles().Replace(name, "1\r\n2\r\n"), FileError::kNone);
  EXPECT_EQ(ReadWholeFile(name), Bytes("1\r\n2\r\n"sv));
  // Replacing with no data leaves an empty file that exists, which reads as kRead and not as
  // kMissing.
  ASSERT_EQ(DiskFiles().Replace(name, ""), FileError::kNone);
  EXPECT_EQ(ReadFileIfPresent(name).status, FileReadStatus::kRead);
  EXPECT_EQ(ReadWholeFile(name), Bytes());
  EXPECT_FALSE(dir.Exists("ids.txt.tmp"));
}

TEST(FileStoreTest, ReplaceKeepsASymbolicLinkAndReplacesWhatItLeadsTo) {
  ScratchDirectory dir;
  ASSERT_TRUE(WriteWholeFile(dir.File("shared.txt"), Text("1\r\n")));
  std::error_code error;
  std::filesystem::create_symlink(FileSystemPath(dir.File("shared.txt")),
                                  FileSystemPath(dir.File("ids.txt")), error);
  // Where the system refuses to make a link the test is skipped, not failed.
  if (error) GTEST_SKIP() << "no symbolic links here: " << error.message();
  ASSERT_EQ(DiskFiles().Replace(dir.File("ids.txt"), "1\r\n2\r\n"),
            FileError::kNone);
  EXPECT_TRUE(std::filesystem::is_symlink(FileSystemPath(dir.File("ids.txt"))));
  // Replace followed the link: the link stays a link, and the file it leads to gets the new
  // content.
  EXPECT_EQ(ReadWholeFile(dir.File("shared.txt")), Bytes("1\r\n2\r\n"sv));
}

TEST(FileStoreTest, ALockIsHeldByOneAtATimeAndByItsName) {
  ScratchDirectory dir;
  Text name = dir.File("ids.lock");
  FileError error = FileError::kFailed;
  std::unique_ptr<FileLock> first = DiskFiles().Lock(name, error);
  ASSERT_TRUE(first);
  EXPECT_FALSE(DiskFiles().Lock(name, error));
  EXPECT_EQ(error, FileError::kBusy);
  // Deleted while held (where the system lets it be): the name leads to a
  // new lock, which the next one takes.
  std::error_code removed;
  // Where the system refuses to delete the held file, the check inside the if is skipped.
  std::filesystem::remove(FileSystemPath(name), removed);
  if (!removed) {
    // The name now leads to a newly made lock file, so this second lock is taken while the first
    // is still held.
    EXPECT_TRUE(DiskFiles().Lock(name, error));
  }
  first.reset();
  EXPECT_TRUE(DiskFiles().Lock(name, error));
}

TEST(FileStoreTest, ReplaceThatFailsKeepsTheOldFile) {
  ScratchDirectory dir;
  // A directory in the file's place cannot be replaced.
  ASSERT_TRUE(std::filesystem::create_directory(
      std::filesystem::path(dir.path().str()) / "ids.txt"));
  // A failed Replace must leave the directory where it was and no temporary file beside it; a
  // missing directory and an empty name must fail too.
  EXPECT_NE(DiskFiles().Replace(dir.File("ids.txt"), "1\r\n"),
            FileError::kNone);
  EXPECT_TRUE(std::filesystem::is_directory(
      std::filesystem::path(dir.path().str()) / "ids.txt"));
  EXPECT_FALSE(dir.Exists("ids.txt.tmp"));
  EXPECT_NE(DiskFiles().Replace(dir.File("no\\such\\ids.txt"), "1"),
            FileError::kNone);
  EXPECT_NE(DiskFiles().Replace(Text(), "1"), FileError::kNone);
}

}  // namespace
}  // namespace feed
