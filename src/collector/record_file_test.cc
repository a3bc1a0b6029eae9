/*
 * Tests RecordFile against a scratch directory and a FaultyFileStore that injects no-space, no-cut
 * and no-sync faults on a given path. Each test holds the file, appends lines built from a fixed
 * record that differs only in its photo id, releases the file, then reads the bytes on disk. The
 * checks are that a line is there whole or not at all, that a left-over piece blocks appends until
 * ForgetRefusal, and that CutUnsynced brings the file back to the last KeepSynced or to the hold.
 */
#include "collector/record_file.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string_view>

#include "tests/support/faulty_file_store.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/whole_files.h"
#include "text/bytes.h"

namespace feed {
namespace {

using namespace std::string_view_literals;
using namespace std::chrono_literals;

// Every field is fixed except the photo id, so lines differ only there and are the same length for
// one-character ids.
FeedRecord Record(const char* id) {
  return FeedRecord{"caption", "2026-12-01 08:09:10", id, "42", "name",
                    "http://txmov2.a.yximgs.com/x.mp4"};
}

// The exact bytes RecordLine gives for Record(id), to compare against what is on disk.
Bytes LineBytes(const char* id) { return TextToBytes(RecordLine(Record(id))); }

// A record as a record file takes it, for as long as the call lasts.
class ToStore {
 public:
  // Export fields stay empty and collectedAt blank; the default record file format writes only the
  // FeedRecord.
  explicit ToStore(const char* id) : record_(Record(id)) {}
  operator RecordToStore() const { return {record_, exported_, ""}; }

 private:
  FeedRecord record_;
  ExportRecord exported_;
};

class RecordFileTest : public testing::Test {
 protected:
  // Holds the file, which must be taken just now.
  void Hold() {
    bool taken = false;
    // A zero wait: nothing else holds the file here, so the first hold must succeed at once and
    // report that it was taken.
    ASSERT_EQ(file_.Hold(0ms, &taken), FileError::kNone);
    ASSERT_TRUE(taken);
  }
  Bytes OnDisk() { return ReadWholeFile(file_.path()); }

  ScratchDirectory dir_;
  FaultyFileStore files_;
  WaitDeadline deadline_;
  // Declared last, so the store, directory and deadline it refers to are built before it and
  // destroyed after it.
  RecordFile file_{files_, dir_.File("records.txt"), deadline_};
};

TEST(RecordFormatTest, Line) {
  EXPECT_EQ(RecordLine(FeedRecord{"c", "t", "p", "u", "n", "m"}),
            Text("n----u----p----c----t----m\r\n"));
  // The constant must keep these exact bytes, a leading backslash and then the name, because it is
  // appended straight to the directory.
  EXPECT_EQ(Text(kRecordFileName),
            Text("\\\xD2\xD1\xC8\xA5\xD6\xD8\xB8\xB4.txt"));  // \已去重复.txt
}

TEST_F(RecordFileTest, HoldMakesTheFileAndHoldsItOnce) {
  Hold();
  EXPECT_TRUE(dir_.Exists("records.txt"));
  // Starts true, so a false after the second hold shows that Hold set it.
  bool taken = true;
  EXPECT_EQ(file_.Hold(0ms, &taken), FileError::kNone);
  EXPECT_FALSE(taken);
  file_.Release();
  EXPECT_EQ(file_.HeldFor(), std::chrono::steady_clock::duration::zero());
}

// Each case builds its own directory, store and file, so no case sees another case's file; "no
// file" has the hold create it.
TEST_F(RecordFileTest, AppendsBehindWhatIsThereEndingALastLine) {
  struct Case {
    const char* name;
    std::string_view before;
    std::string_view kept;  // then the new line
  };
  const Case cases[] = {
      {"no file", "", ""},
      {"whole lines", "old\r\n", "old\r\n"},
      {"last line lacks its line end", "old", "old\r\n"},
      {"zero byte kept", "a\0b\r\n"sv, "a\0b\r\n"sv},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory dir;
    FaultyFileStore files;
    WaitDeadline deadline;
    RecordFile file(files, dir.File("records.txt"), deadline);
    // An empty before means no file at all, not an empty file.
    if (!c.before.empty()) {
      ASSERT_TRUE(WriteWholeFile(file.path(), Bytes(c.before)));
    }
    bool taken = false;
    ASSERT_EQ(file.Hold(0ms, &taken), FileError::kNone);
    EXPECT_EQ(file.AppendRecordLine(ToStore("1")), FileError::kNone);
    EXPECT_TRUE(file.Sync());
    file.Release();
    EXPECT_EQ(ReadWholeFile(file.path()),
              ConcatBytes(Bytes(c.kept), LineBytes("1")));
  }
}

TEST_F(RecordFileTest, TakeBackRestoresWhatWentBefore) {
  ASSERT_TRUE(WriteWholeFile(file_.path(), Text("old")));
  Hold();
  ASSERT_EQ(file_.AppendRecordLine(ToStore("1")), FileError::kNone);
  EXPECT_TRUE(file_.TakeBackLastLine());
  // The first take-back clears the recorded line start, so a second call finds nothing to cut.
  EXPECT_FALSE(file_.TakeBackLastLine());  // only the last line, once
  file_.Release();
  EXPECT_EQ(OnDisk(), Bytes("old"sv));
}

TEST_F(RecordFileTest, NothingIsAppendedUnlessHeld) {
  EXPECT_EQ(file_.AppendRecordLine(ToStore("1")), FileError::kFailed);
  EXPECT_TRUE(file_.Sync());
  // Never held: Sync reports true, CutUnsynced false, and the file is never made.
  EXPECT_FALSE(file_.CutUnsynced());
  EXPECT_FALSE(dir_.Exists("records.txt"));
}

TEST_F(RecordFileTest, WriteThatFailsLeavesTheFileAsItWas) {
  // The disk fills up 5 bytes into the second line.
  files_.Set(file_.path(), FileFault::kNoSpace, 1, LineBytes("1").size() + 5);
  Hold();
  ASSERT_EQ(file_.AppendRecordLine(ToStore("1")), FileError::kNone);
  EXPECT_EQ(file_.AppendRecordLine(ToStore("2")), FileError::kFailed);
  EXPECT_FALSE(file_.refused());
  file_.Release();
  EXPECT_EQ(OnDisk(), LineBytes("1"));

  Hold();
  EXPECT_EQ(file_.AppendRecordLine(ToStore("3")), FileError::kNone);
  file_.Release();
  EXPECT_EQ(OnDisk(), ConcatBytes(LineBytes("1"), LineBytes("3")));
}

TEST_F(RecordFileTest, PieceLeftRefusesEveryLineUntilForgotten) {
  // 5 bytes go in, and cutting them back fails.
  files_.Set(file_.path(), FileFault::kNoCut, 1, 5);
  Hold();
  EXPECT_EQ(file_.AppendRecordLine(ToStore("1")), FileError::kPieceLeft);
  EXPECT_TRUE(file_.refused());
  // While refused, an append fails at once without touching the file.
  EXPECT_EQ(file_.AppendRecordLine(ToStore("2")), FileError::kFailed);
  file_.Release();
  const Bytes piece = OnDisk();
  EXPECT_EQ(piece.view(), LineBytes("1").view().substr(0, 5));

  file_.ForgetRefusal();
  Hold();
  EXPECT_EQ(file_.AppendRecordLine(ToStore("3")), FileError::kNone);
  file_.Release();
  // After ForgetRefusal the 5-byte piece lacks a line end, so the format's CR LF goes in before
  // the new line and the piece stays a line of its own.
  EXPECT_EQ(OnDisk(), ConcatBytes(piece, Bytes("\r\n"sv), LineBytes("3")));
}

TEST_F(RecordFileTest, SyncThatFailsCanCutBackToWhereTheHoldBegan) {
  ASSERT_TRUE(WriteWholeFile(file_.path(), Text("old\r\n")));
  // The failed sync lets CutUnsynced cut back to the size seen at the hold, which removes both
  // lines and keeps the old content.
  files_.Set(file_.path(), FileFault::kNoSync, 1);
  Hold();
  ASSERT_EQ(file_.AppendRecordLine(ToStore("1")), FileError::kNone);
  ASSERT_EQ(file_.AppendRecordLine(ToStore("2")), FileError::kNone);
  EXPECT_FALSE(file_.Sync());
  EXPECT_TRUE(file_.CutUnsynced());
  file_.Release();
  EXPECT_EQ(OnDisk(), Bytes("old\r\n"sv));
}

TEST_F(RecordFileTest, CutUnsyncedKeepsWhatTheLastGoodSyncKept) {
  Hold();
  ASSERT_EQ(file_.AppendRecordLine(ToStore("1")), FileError::kNone);
  ASSERT_TRUE(file_.Sync());
  file_.KeepSynced();
  ASSERT_EQ(file_.AppendRecordLine(ToStore("2")), FileError::kNone);
  EXPECT_TRUE(file_.CutUnsynced());
  file_.Release();
  EXPECT_EQ(OnDisk(), LineBytes("1"));
}

}  // namespace
}  // namespace feed
