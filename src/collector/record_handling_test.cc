/*
 * Tests RecordHandling against a scratch folder: records go in through HandleFeedRecord, and each
 * test reads back the window's rows, the seen-id box, the status line, the run tally and the exact
 * bytes of the record and seen-id files. Most tests use the fixture's window, status and handling
 * object, built on a FaultyFileStore that can make a named file busy, read-only, full, uncuttable
 * or unsyncable for some number of tries, and that adds up waits instead of sleeping. Table-driven
 * tests build fresh objects for each row, so no list or file carries over between rows. Files are
 * read back only after ReleaseFiles, because between records the handling may still hold them.
 */
#include "collector/record_handling.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "collector/status_line.h"
#include "tests/support/busy_file.h"
#include "tests/support/fake_main_window.h"
#include "tests/support/faulty_file_store.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/whole_files.h"
#include "text/bytes.h"
#include "text/code_page.h"
#include "text/file_store.h"

namespace feed {
namespace {

using namespace std::string_view_literals;
using namespace std::chrono_literals;

// 中文 in code page 936.
const char kChinese[] = "\xD6\xD0\xCE\xC4";

// Builds a record whose caption carries non-ASCII code page 936 bytes and whose user_name is
// "name" followed by the id, so that the rows and lines of different ids differ. The id is passed
// on as given, so tests can hand in empty, multi-line or overlong ids.
FeedRecord Record(const char* id) {
  return FeedRecord{ConcatText("caption ", kChinese), "2026-12-01 08:09:10",
                    id, "42", ConcatText("name", id),
                    "http://txmov2.a.yximgs.com/x.mp4"};
}


// The members are declared in the order they depend on each other: dir_, window_ and files_ come
// before status_ and records_, which keep references to them. Construction therefore follows that
// order and destruction runs in reverse, so every reference stays valid. lock_ is the run's record
// lock, passed to every HandleFeedRecord call.
class RecordHandlingTest : public testing::Test {
 protected:
  // The list as the window's box shows it, which is not necessarily what the seen-id file holds.
  Text SeenIds() { return window_.SeenIdsShown(); }
  // The files as a run leaves them after a reply.
  Bytes RecordFile() {
    // Lets go first, as a run does after each reply, so the read sees the file after the forced
    // sync, with any lines already taken back.
    records_.ReleaseFiles();
    return ReadWholeFile(records_.RecordFilePath());
  }
  Bytes SeenIdFile() {
    records_.ReleaseFiles();
    return ReadWholeFile(records_.SeenIdFilePath());
  }
  // Uses the overload without |exported|. The fixture asks for no exports, so only the record file
  // and the seen-id file are written.
  void Handle(const char* id) { records_.HandleFeedRecord(Record(id), lock_); }
  // Each row is index, user_name, user_id, photo_id and so on, so column 3 gives the photo ids in
  // the order they were shown.
  std::vector<Text> PhotoIdsInRows() const {
    std::vector<Text> ids;
    for (const auto& row : window_.Rows()) ids.push_back(row[3]);
    return ids;
  }

  // The status line's label; tests compare it with StatusLine built from the counts they expect.
  Text Status() const { return window_.LabelCaption(Label::透明标签3); }

  ScratchDirectory dir_;
  FakeMainWindow window_;
  FaultyFileStore files_;
  RunStatus status_{window_};
  RecordHandling records_{window_, status_, dir_.path(), files_};
  std::mutex lock_;
};

// Even with nothing handled, ShowProgress must write the status line for zero rows.
TEST_F(RecordHandlingTest, EmptyListShowsZeroAndScrollsNowhere) {
  status_.ShowProgress();
  EXPECT_EQ(window_.LabelCaption(Label::透明标签3), StatusLine(0));
}

// The same ids are dropped with the check box in either state: no row is added, nothing is listed,
// and the record file is never created.
TEST_F(RecordHandlingTest, RecordWithoutIdAddsNothingButStatusIsRefreshed) {
  for (bool checked : {true, false}) {
    window_.SetChecked(checked);
    Handle("");
    // No line of the list can hold these.
    Handle("123\n456");
    Handle("123\r456");
    // kLongestSeenId + 1 sevens is the shortest id that is over the limit.
    records_.HandleFeedRecord(
        Record(std::string(kLongestSeenId + 1, '7').c_str()), lock_);
    status_.ShowProgress();
    EXPECT_EQ(window_.RowsNow(), 0);
    EXPECT_EQ(SeenIds(), Text());
    EXPECT_EQ(window_.LabelCaption(Label::透明标签3), StatusLine(0));
  }
  // ReadFileIfPresent tells a missing file from an empty one, so kMissing shows that dropping
  // records does not even create the record file.
  EXPECT_EQ(ReadFileIfPresent(records_.RecordFilePath()).status,
            FileReadStatus::kMissing);
}

// The fixture's window starts with the box checked, as the listed id and the stored line below
// show.
TEST_F(RecordHandlingTest, FirstRecordIsRowZeroLineAndId) {
  FeedRecord record = Record("5230948571230948571");
  records_.HandleFeedRecord(record, lock_);
  status_.ShowProgress();

  std::vector<FakeMainWindow::Row> rows = window_.Rows();
  ASSERT_EQ(rows.size(), 1u);
  // Column 0 is the index "0", followed by the fields in the order AddListRow documents.
  EXPECT_EQ(rows[0], (FakeMainWindow::Row{"0", record.user_name,
                                          record.user_id, record.photo_id,
                                          record.caption, record.time,
                                          record.main_mv_url}));
  EXPECT_EQ(window_.LabelCaption(Label::透明标签3), StatusLine(1));
  // Each stored id goes into the list with a CRLF line end.
  EXPECT_EQ(SeenIds(), Text("5230948571230948571\r\n"));
  // With no record file before, the new file holds exactly this one record's line.
  EXPECT_EQ(RecordFile(), TextToBytes(RecordLine(record)));
}

// With the box unchecked, the same id is shown 50 times, numbered 0 to 49. ShowProgress brings the
// last of them into view.
TEST_F(RecordHandlingTest, ShowProgressScrollsToTheLastRow) {
  window_.SetChecked(false);
  for (int i = 0; i < 50; ++i) Handle("7");
  status_.ShowProgress();
  EXPECT_EQ(window_.Rows()[49][0], Text("49"));
  EXPECT_TRUE(window_.IsRowInView(49));
  EXPECT_EQ(window_.LabelCaption(Label::透明标签3), StatusLine(50));
}

// An id counts as seen only when it equals a whole line of the list. A substring, a prefix or a
// longer id is appended as a new line. A last line without a line break still counts as seen. An
// id added after such a line gets CRLF in front of it: "1\r\n22" plus "3" gives
// "1\r\n22\r\n3\r\n". Lines ended by bare LF are matched as they are.
TEST_F(RecordHandlingTest, OnlyWholeLinesCountAsSeen) {
  struct Case {
    const char* name;
    const char* list;
    const char* id;
    bool seen;
    const char* list_after;
  };
  const Case cases[] = {
      {"equal line", "111\r\n12345\r\n", "12345", true, "111\r\n12345\r\n"},
      {"inside a longer id", "12345\r\n", "234", false, "12345\r\n234\r\n"},
      {"start of a longer id", "12345\r\n", "123", false, "12345\r\n123\r\n"},
      {"longer than a seen id", "123\r\n", "1234", false, "123\r\n1234\r\n"},
      {"last line without a line break", "1\r\n22", "22", true, "1\r\n22"},
      {"id after a last line without a line break", "1\r\n22", "3", false,
       "1\r\n22\r\n3\r\n"},
      {"lines ended by bare line feeds", "1\n22\n", "22", true, "1\n22\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every row gets its own folder, window, status and handling on real disk files, so no list
    // from one case reaches the next.
    ScratchDirectory dir;
    FakeMainWindow window;
    RunStatus status(window);
    RecordHandling records(window, status, dir.path());
    // Sets the box as the user would, so the list comes from the box and no seen-id file exists.
    window.TypeEditText(kSeenIdBox, c.list);
    records.HandleFeedRecord(Record(c.id), lock_);
    EXPECT_EQ(window.RowsNow(), c.seen ? 0 : 1);
    EXPECT_EQ(window.SeenIdsShown(), Text(c.list_after));
  }
}

TEST_F(RecordHandlingTest, IdTwiceInOneRunIsStoredOnce) {
  Handle("1");
  Handle("2");
  Handle("1");
  EXPECT_EQ(PhotoIdsInRows(), (std::vector<Text>{"1", "2"}));
  EXPECT_EQ(SeenIds(), Text("1\r\n2\r\n"));
  EXPECT_EQ(RecordFile(), ConcatBytes(TextToBytes(RecordLine(Record("1"))),
                                      TextToBytes(RecordLine(Record("2")))));
}

// The box is the list. An id the user types in is seen straight away, and an id the user deletes
// is shown and stored again, appended after 777.
TEST_F(RecordHandlingTest, WhatTheUserTypesIntoTheListCounts) {
  Handle("1");
  window_.TypeEditText(kSeenIdBox, ConcatText(SeenIds(), "777\r\n"));
  Handle("777");
  EXPECT_EQ(window_.RowsNow(), 1);
  // Ids the user deletes are no longer seen.
  window_.TypeEditText(kSeenIdBox, "777\r\n");
  Handle("1");
  EXPECT_EQ(PhotoIdsInRows(), (std::vector<Text>{"1", "1"}));
  EXPECT_EQ(SeenIds(), Text("777\r\n1\r\n"));
}

// Tally trace: record 1 is stored while checked; then 1, 2 and 2 are shown unchecked, with no
// tally as stored or as duplicates; after rechecking, 2 is stored and 1 is found in the list. That
// gives 5 rows, 2 stored, 1 duplicate and none unstored.
TEST_F(RecordHandlingTest, UncheckedBoxShowsEveryRecordAndStoresNothing) {
  Handle("1");
  window_.SetChecked(false);
  Handle("1");
  Handle("2");
  Handle("2");
  EXPECT_EQ(PhotoIdsInRows(), (std::vector<Text>{"1", "1", "2", "2"}));
  EXPECT_EQ(SeenIds(), Text("1\r\n"));
  EXPECT_EQ(RecordFile(), TextToBytes(RecordLine(Record("1"))));
  // Checked again, from the next record on.
  window_.SetChecked(true);
  Handle("2");
  Handle("1");
  EXPECT_EQ(SeenIds(), Text("1\r\n2\r\n"));
  EXPECT_EQ(window_.RowsNow(), 5);
  RunTally tally = status_.Tally();
  EXPECT_EQ(tally.shown, 5);
  EXPECT_EQ(tally.stored, 2);
  EXPECT_EQ(tally.duplicates, 1);
  EXPECT_EQ(tally.unstored, 0);
}

// The hook runs on the test thread during each window operation. The probe uses another thread
// because calling try_lock on a std::mutex the calling thread already owns is undefined behaviour.
// If the probe gets the lock, it unlocks it again so that the handling is never blocked.
TEST_F(RecordHandlingTest, LockIsHeldOnlyWhileStoringInTheCheckedCase) {
  std::vector<std::pair<std::string, bool>> seen;
  window_.SetOperationHook([&](std::string_view operation) {
    // Another thread finds out whether the lock is taken.
    bool held = false;
    std::thread probe([&] {
      held = !lock_.try_lock();
      if (!held) lock_.unlock();
    });
    probe.join();
    seen.emplace_back(std::string(operation), held);
  });
  Handle("1");
  // The test for a seen id runs unlocked; the row runs under the lock.
  auto test = std::find_if(seen.begin(), seen.end(), [](const auto& entry) {
    return entry.first == "EditTextRevision";
  });
  ASSERT_NE(test, seen.end());
  EXPECT_FALSE(test->second);
  for (const auto& [operation, held] : seen) {
    SCOPED_TRACE(operation);
    if (operation == "InsertRow" || operation == "SetCellText") {
      EXPECT_TRUE(held);
    }
  }
  seen.clear();
  // Unchecked, nothing is stored, so no operation may find the lock held. The non-empty check
  // keeps the loop from passing when no operation happened at all.
  window_.SetChecked(false);
  Handle("2");
  for (const auto& [operation, held] : seen) {
    SCOPED_TRACE(operation);
    EXPECT_FALSE(held);
  }
  EXPECT_FALSE(seen.empty());
}

// Existing bytes are never rewritten. A last line without a break gets CRLF before the new line,
// and content after a zero byte is kept whole.
TEST_F(RecordHandlingTest, RecordFileIsOnlyAppendedTo) {
  struct Case {
    const char* name;
    std::string_view before;
    std::string_view after_prefix;  // then the new line
  };
  const Case cases[] = {
      {"last line lacks its line break", "old", "old\r\n"},
      {"whole file kept beyond a zero byte", "a\0b\r\n"sv, "a\0b\r\n"sv},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory dir;
    FakeMainWindow window;
    RunStatus status(window);
    RecordHandling records(window, status, dir.path());
    // The sv literal keeps the embedded zero byte, which a plain char-pointer literal would cut
    // off.
    ASSERT_TRUE(WriteWholeFile(records.RecordFilePath(), Bytes(c.before)));
    records.HandleFeedRecord(Record("1"), lock_);
    records.ReleaseFiles();
    EXPECT_EQ(ReadWholeFile(records.RecordFilePath()),
              ConcatBytes(Bytes(c.after_prefix),
                          TextToBytes(RecordLine(Record("1")))));
  }
}

// Restoring reads the file into the box without changing the file. Lone CRs become CRLF, UTF-16 in
// either byte order is read, a UTF-8 byte order mark is dropped, a zero byte reads as a line
// break, and bare LF endings stay as they are. An unfinished last id gets CRLF, unless the file
// was written just now, in which case that line is left out.
TEST_F(RecordHandlingTest, RestoreTakesTheFileAsTheList) {
  struct Case {
    const char* name;
    std::string_view file;  // "missing": no file
    const char* list;
    bool age = true;  // written long before the program starts
  };
  const Case cases[] = {
      {"missing file", "missing", ""},
      {"empty file", "", ""},
      {"ids", "1\r\n2\r\n", "1\r\n2\r\n"},
      {"last id without a line break gets one", "1\r\n2", "1\r\n2\r\n"},
      // Another program may be writing it: it waits for its end (or for
      // the file to stay as it is for a while, as the run does).
      {"last line just written", "1\r\n2", "1\r\n", /*age=*/false},
      {"lines ended by lone carriage returns", "1\r2\r", "1\r\n2\r\n"},
      {"UTF-16, little end first", "\xFF\xFE" "1\0\r\0\n\0" "2\0\r\0\n\0"sv,
       "1\r\n2\r\n"},
      {"UTF-16, big end first", "\xFE\xFF" "\0" "1\0\r\0\n\0" "2\0\r\0\n"sv,
       "1\r\n2\r\n"},
      {"last line ended by a bare line feed", "1\n2\n", "1\n2\n"},
      {"a zero byte reads as a line break", "1\r\n2\0" "3\r\n"sv,
       "1\r\n2\n3\r\n"},
      {"a byte order mark is no part of the first id",
       "\xEF\xBB\xBF" "2\r\n", "2\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory dir;
    FakeMainWindow window;
    FaultyFileStore files;  // waits counted, not slept
    RunStatus status(window);
    RecordHandling records(window, status, dir.path(), files);
    window.TypeEditText(kSeenIdBox, "old\r\n");
    if (c.file != "missing") {
      ASSERT_TRUE(WriteWholeFile(records.SeenIdFilePath(), Bytes(c.file)));
      // Dates the file back 60 s so that its unfinished last line counts as finished; the "just
      // written" row skips this.
      if (c.age) ASSERT_TRUE(AgeFile(records.SeenIdFilePath(), 60s));
    }
    records.RestoreSeenIds();
    records.ReleaseFiles();
    // The file must hold byte for byte what was written: restoring never rewrites it.
    EXPECT_EQ(ReadWholeFile(records.SeenIdFilePath()),
              c.file == "missing" ? Bytes() : Bytes(c.file));
    EXPECT_EQ(window.SeenIdsShown(), Text(c.list));
    // The restored ids count as seen straight away.
    records.HandleFeedRecord(Record("2"), lock_);
    records.HandleFeedRecord(Record("9"), lock_);
    EXPECT_EQ(window.Rows().back()[3], Text("9"));
  }
}

// While unchecked, restoring leaves the box as it is, even though the file has ids.
TEST_F(RecordHandlingTest, RestoreDoesNothingWhileUnchecked) {
  ASSERT_TRUE(WriteWholeFile(records_.SeenIdFilePath(), Text("1\r\n")));
  window_.TypeEditText(kSeenIdBox, "old\r\n");
  window_.SetChecked(false);
  records_.RestoreSeenIds();
  EXPECT_EQ(SeenIds(), Text("old\r\n"));
}

// The save goes through a ".tmp" file beside the seen-id file, which must be gone afterwards. An
// emptied list is saved as an empty file that still exists, not as a deleted one.
TEST_F(RecordHandlingTest, SaveReplacesTheFileWithTheList) {
  ASSERT_TRUE(WriteWholeFile(records_.SeenIdFilePath(), Text("1\r\n")));
  records_.RestoreSeenIds();
  Handle("2");
  window_.SetChecked(false);  // saved whatever the check box says
  EXPECT_TRUE(records_.SaveSeenIds());
  EXPECT_EQ(SeenIdFile(), Bytes("1\r\n2\r\n"sv));
  EXPECT_EQ(ReadFileIfPresent(ConcatText(records_.SeenIdFilePath(), ".tmp"))
                .status,
            FileReadStatus::kMissing);

  window_.TypeEditText(kSeenIdBox, Text());
  EXPECT_TRUE(records_.SaveSeenIds());
  FileContents saved = ReadFileIfPresent(records_.SeenIdFilePath());
  EXPECT_EQ(saved.status, FileReadStatus::kRead);
  EXPECT_EQ(saved.bytes, Bytes());
}

// A run that only appended leaves a file that holds the list already: the
// save at its end keeps that file (and does not write ten million ids
// again) but forces it to disk as a replaced one would be. A file that
// differs from the list is replaced.
TEST(RecordHandlingSaveTest, RewritesOnlyAFileThatIsNotTheList) {
  // |replaced| is judged with FileStamp::SameFile against the file as it was before the run: a
  // kept file is the same file, and a replaced one is a new file.
  struct Case {
    const char* name;
    std::string file;
    FileFault fault;
    bool saved;
    bool replaced;
    std::string after;
  };
  const Case cases[] = {
      {"only appended to", "1\r\n", FileFault::kNone, true, false,
       "1\r\n2\r\n"},
      {"bare line feeds, only appended to", "1\n", FileFault::kNone, true,
       false, "1\n2\r\n"},
      {"a byte order mark the list leaves out", "\xEF\xBB\xBF" "1\r\n",
       FileFault::kNone, true, true, "1\r\n2\r\n"},
      {"only appended to, but it cannot be forced to disk", "1\r\n",
       FileFault::kNoSync, false, false, "1\r\n2\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory dir;
    FakeMainWindow window;
    FaultyFileStore files;
    RunStatus status(window);
    RecordHandling records(window, status, dir.path(), files);
    std::mutex lock;
    ASSERT_TRUE(WriteWholeFile(records.SeenIdFilePath(), Text(c.file)));
    // Stats the real file through DiskFiles, bypassing the faulty store.
    const FileStamp before = DiskFiles().Stat(records.SeenIdFilePath());
    records.RestoreSeenIds();
    records.BeginRun();
    records.HandleFeedRecord(Record("2"), lock);
    records.ReleaseFiles();
    // The fault is set only after the run's release, so it hits the save alone. With kNoSync the
    // file already matches the list but cannot be forced to disk, so the save returns false and
    // the content stays.
    files.Set(records.SeenIdFilePath(), c.fault);
    EXPECT_EQ(records.SaveSeenIds(), c.saved);
    files.Clear(records.SeenIdFilePath());
    const FileStamp after = DiskFiles().Stat(records.SeenIdFilePath());
    EXPECT_EQ(!after.SameFile(before), c.replaced);
    EXPECT_EQ(ReadWholeFile(records.SeenIdFilePath()), Bytes(c.after));
  }
}

// A file busy for 200 tries outlasts the start-up wait, which is spent once (kBusyFileWait), and
// the list stays empty. Because the list never held the file's ids, the save returns false instead
// of writing a list that lacks 1 and 2. The stored id 3 is still appended to the file.
TEST_F(RecordHandlingTest, SeenIdFileThatCouldNotBeReadIsNeverReplaced) {
  // Held by another program for all of start-up.
  ASSERT_TRUE(WriteWholeFile(records_.SeenIdFilePath(), Text("1\r\n2\r\n")));
  files_.Set(records_.SeenIdFilePath(), FileFault::kBusy, 200);
  records_.RestoreSeenIds();
  files_.Clear(records_.SeenIdFilePath());
  EXPECT_EQ(files_.waited(), kBusyFileWait);
  EXPECT_EQ(SeenIds(), Text());
  Handle("3");
  EXPECT_FALSE(records_.SaveSeenIds());
  // Ids still reach it, appended.
  EXPECT_EQ(SeenIdFile(), Bytes("1\r\n2\r\n3\r\n"sv));
}

// The zero byte reads as a line break, so 2 is seen and only 3 gets a row. The save writes the
// list, which turns the zero byte into "\n".
TEST_F(RecordHandlingTest, ZeroByteInTheSeenIdFileHealsAtTheNextSave) {
  ASSERT_TRUE(WriteWholeFile(records_.SeenIdFilePath(),
                             Bytes("1\r\n\0" "2\r\n"sv)));
  records_.RestoreSeenIds();
  Handle("2");
  Handle("3");
  EXPECT_EQ(PhotoIdsInRows(), (std::vector<Text>{"3"}));
  EXPECT_TRUE(records_.SaveSeenIds());
  EXPECT_EQ(SeenIdFile(), Bytes("1\r\n\n2\r\n3\r\n"sv));
}

// What remains when a file fails during a run: the rows always show; a
// record is seen only once its line is stored; no file is left cut; the
// status line tells.
TEST_F(RecordHandlingTest, FilesThatFailLoseNothingAndAreShown) {
  // |times| is the number of tries the fault lasts; |waited| is the total the store counted for
  // busy files.
  struct Case {
    const char* name;
    bool recordFile;  // which file fails: the record file or the seen-id file
    FileFault fault;
    int times;  // -1: for the whole run
    const char* records;  // ids whose lines are in the record file
    const char* seenIdFile;
    const char* list;
    Text status;
    std::chrono::milliseconds waited;
  };
  using std::chrono::milliseconds;
  // A record file busy for the whole run spends kBusyFileWait once, for record 1; record 2 then
  // tries without waiting. Busy for 3 tries, it costs 3 × kBusyFileRetry and both records are
  // stored.
  const Case cases[] = {
      {"record file held for the whole run", true, FileFault::kBusy, -1, "",
       "0\r\n", "0\r\n", StatusLine(2, {.unstored = 2}), kBusyFileWait},
      {"record file held for a moment", true, FileFault::kBusy, 3, "1 2",
       "0\r\n1\r\n2\r\n", "0\r\n1\r\n2\r\n", StatusLine(2), 3 * kBusyFileRetry},
      {"record file read-only", true, FileFault::kNoAccess, -1, "", "0\r\n",
       "0\r\n", StatusLine(2, {.unstored = 2}), milliseconds(0)},
      {"disk full in the middle of a record line", true, FileFault::kNoSpace,
       -1, "", "0\r\n", "0\r\n", StatusLine(2, {.unstored = 2}),
       milliseconds(0)},
      {"disk full for the first record only", true, FileFault::kNoSpace, 1, "2",
       "0\r\n2\r\n", "0\r\n2\r\n", StatusLine(2, {.unstored = 1}),
       milliseconds(0)},
      // The list cannot take in what another copy may have stored: nothing
      // is stored.
      {"seen-id file held", false, FileFault::kBusy, -1, "", "0\r\n", "0\r\n",
       StatusLine(2, {.unstored = 2}), kBusyFileWait},
      // An id that cannot be listed takes its record line back.
      {"disk full in the middle of an id", false, FileFault::kNoSpace, -1, "",
       "0\r\n", "0\r\n", StatusLine(2, {.unstored = 2}), milliseconds(0)},
      {"seen-id file read-only", false, FileFault::kNoAccess, -1, "", "0\r\n",
       "0\r\n", StatusLine(2, {.unstored = 2}), milliseconds(0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory dir;
    FakeMainWindow window;
    FaultyFileStore files;
    RunStatus status(window);
    RecordHandling records(window, status, dir.path(), files);
    // The file lists 0, so record 0 is a duplicate in every row, which gives tally.duplicates ==
    // 1.
    ASSERT_TRUE(WriteWholeFile(records.SeenIdFilePath(), Text("0\r\n")));
    ASSERT_TRUE(WriteWholeFile(records.RecordFilePath(), Text("old\r\n")));
    records.RestoreSeenIds();
    records.BeginRun();
    // Set after restoring and after BeginRun, so the fault hits only the run's stores.
    files.Set(c.recordFile ? records.RecordFilePath() : records.SeenIdFilePath(),
              c.fault, c.times);
    for (const char* id : {"1", "2", "0"}) {
      records.HandleFeedRecord(Record(id), lock_);
      status.ShowProgress();
    }
    EXPECT_EQ(window.RowsNow(), 2);
    std::string lines = "old\r\n";
    for (std::string_view id : {"1"sv, "2"sv}) {
      // |c.records| names the ids whose lines must be in the file; searching in "1 2" picks them.
      if (std::string_view(c.records).find(id) != std::string_view::npos) {
        lines += RecordLine(Record(std::string(id).c_str())).str();
      }
    }
    records.ReleaseFiles();
    EXPECT_EQ(ReadWholeFile(records.RecordFilePath()), Bytes(lines));
    records.ReleaseFiles();
    EXPECT_EQ(ReadWholeFile(records.SeenIdFilePath()),
              Bytes(std::string_view(c.seenIdFile)));
    EXPECT_EQ(window.SeenIdsShown(), Text(c.list));
    EXPECT_EQ(window.LabelCaption(Label::透明标签3), c.status);
    EXPECT_EQ(files.waited(), c.waited);
    int storedFirst = 0;
    for (std::string_view id : {"1"sv, "2"sv}) {
      if (std::string_view(c.records).find(id) != std::string_view::npos) {
        ++storedFirst;
      }
    }
    RunTally tally = status.Tally();
    EXPECT_EQ(tally.shown, 2);
    EXPECT_EQ(tally.duplicates, 1);
    EXPECT_EQ(tally.stored, storedFirst);
    EXPECT_EQ(tally.unstored, 2 - storedFirst);
    EXPECT_FALSE(tally.seenIdsUnstored);

    // The files work again: the end of the run saves the list, the next
    // run stores what could not be stored, once, and the note goes.
    files.Clear(records.RecordFilePath());
    files.Clear(records.SeenIdFilePath());
    // With the faults cleared the save succeeds. BeginRun then starts a new tally, so the status
    // line loses its unstored note while the two earlier rows remain.
    EXPECT_TRUE(records.SaveSeenIds());
    records.BeginRun();
    EXPECT_EQ(window.LabelCaption(Label::透明标签3), StatusLine(2));
    // Ids not stored in the first run are stored now; those stored earlier, plus the repeated 1,
    // are duplicates. For "disk full for the first record only" that means 1 is stored and 2 and
    // the second 1 are duplicates.
    for (const char* id : {"1", "2", "1"}) {
      records.HandleFeedRecord(Record(id), lock_);
    }
    // The tally is the new run's own.
    tally = status.Tally();
    EXPECT_EQ(tally.stored, 2 - storedFirst);
    EXPECT_EQ(tally.duplicates, storedFirst + 1);
    EXPECT_EQ(tally.unstored, 0);
    EXPECT_FALSE(tally.seenIdsUnstored);
    std::string ids = "0\r\n";
    lines = "old\r\n";
    // The expected files list the first run's stored records first, then the records this run
    // adds, each in the order 1, 2.
    for (bool firstRun : {true, false}) {
      for (std::string_view id : {"1"sv, "2"sv}) {
        bool stored =
            std::string_view(c.records).find(id) != std::string_view::npos;
        if (stored != firstRun) continue;
        lines += RecordLine(Record(std::string(id).c_str())).str();
        ids += std::string(id) + "\r\n";
      }
    }
    records.ReleaseFiles();
    EXPECT_EQ(ReadWholeFile(records.RecordFilePath()), Bytes(lines));
    records.ReleaseFiles();
    EXPECT_EQ(ReadWholeFile(records.SeenIdFilePath()), Bytes(ids));
  }
}

// Faults that could lose ids or store a record twice: another copy stuck
// holding the files, a hand edit of the seen-id file in place, an id that
// cannot be listed, a line that cannot be taken back, a stop during a
// wait. Each row: record 1 is stored, then the fault comes, then the run
// handles more records and saves.
TEST(RecordHandlingFaultsTest, NothingIsLostOrStoredTwice) {
  // Bundles one row's objects so that each fault lambda can act on the store, the handling, the
  // window and the folder.
  struct Files {
    FaultyFileStore& store;
    RecordHandling& records;
    FakeMainWindow& window;
    ScratchDirectory& dir;
    void RewriteSeenIds(const std::string& text) {
      // In place, as an editor that writes over the same file does.
      ASSERT_TRUE(WriteWholeFile(records.SeenIdFilePath(), Text(text)));
    }
    // A fresh mutex for each call; nothing else contends for it here.
    void Handle(const char* id) {
      std::mutex lock;
      records.HandleFeedRecord(Record(id), lock);
    }
    // As a user moves a file away (to "archive") or deletes it (to null).
    void Move(const Text& file, const char* archive) {
      std::error_code error;
      std::filesystem::path from(ToU8(file));
      // |archive| names a file in the same scratch folder.
      if (archive) {
        std::filesystem::rename(from, std::filesystem::path(ToU8(dir.File(archive))),
                                error);
      } else {
        std::filesystem::remove(from, error);
      }
      ASSERT_FALSE(error) << error.message();
    }
    // As another program appends to a file.
    static void Append(const Text& file, const std::string& bytes) {
      // Opens, appends and closes through std::ofstream, bypassing the faulty store, so the
      // handling finds bytes it did not write itself.
      std::ofstream out(FileSystemPath(file), std::ios::binary | std::ios::app);
      out << bytes;
    }
    static std::filesystem::path ToU8(const Text& name) {
      return FileSystemPath(name);
    }
  };
  // Only some systems let a file held open be moved or deleted; where they
  // do not, nobody can take the files from under a run.
  const bool heldFilesMove = [] {
    // Opens a file for writing through the store and tries to rename it while it is held. The
    // result is true only when the open worked and the rename did not fail; rows that move held
    // files are skipped otherwise.
    ScratchDirectory dir;
    FaultyFileStore probe;
    FileError error = FileError::kFailed;
    auto held = probe.OpenForWriting(dir.File("held"), true, error);
    std::error_code moved;
    std::filesystem::rename(
        std::filesystem::path(Files::ToU8(dir.File("held"))),
        std::filesystem::path(Files::ToU8(dir.File("moved"))), moved);
    return held && !moved;
  }();
  // Long ids, so that the file is longer than what the list keeps of its
  // end to check it.
  auto Id = [](int n) { return std::to_string(5230948571230000000LL + n); };
  // Eight ids of the form 5230948571230000000 + n, each followed by CRLF. |oldIds| adds "1", as
  // the file stands once record 1 is stored.
  std::string older;
  for (int n = 0; n < 8; ++n) older += Id(n) + "\r\n";
  const std::string oldIds = older + "1\r\n";  // as record 1 leaves it
  using std::chrono::milliseconds;
  struct Case {
    const char* name;
    std::function<void(Files&)> fault;
    std::vector<const char*> ids;  // handled after the fault
    bool saved;
    std::string recordFile;  // after "old\r\n" and record 1's line
    std::string seenIdFile;
    Text status;
    std::string seenIdFileAfterRetry;  // once the fault is gone
    milliseconds waited;               // for busy files
    // The record file's content is |recordFile| alone (a new file).
    bool newRecordFile = false;
    // The fault moves or writes a held file: left out where the system
    // keeps others from that.
    bool movesHeldFile = false;
  };
  // The record-file line of a record with the given id.
  auto Line = [](const char* id) { return RecordLine(Record(id)).str(); };
  const Case cases[] = {
      {"another copy stored 9 and holds both files past the wait",
       [&](Files& f) {
         // The lock and both files stay busy for the rest of the run, so the save cannot get the
         // lock. It still returns true because the list already holds everything the file has.
         f.RewriteSeenIds(oldIds + "9\r\n");
         std::string lines = "old\r\n" + Line("1") + Line("9");
         ASSERT_TRUE(WriteWholeFile(f.records.RecordFilePath(), Text(lines)));
         f.store.Set(f.records.LockFilePath(), FileFault::kBusy);
         f.store.Set(f.records.RecordFilePath(), FileFault::kBusy);
         f.store.Set(f.records.SeenIdFilePath(), FileFault::kBusy);
       },
       {},
       true,  // the list lacks nothing of the file: nothing to save
       Line("9"),
       oldIds + "9\r\n",
       StatusLine(1),
       oldIds + "9\r\n",
       kBusyFileWait},
      {"another copy stored 9 and holds both files past the wait while the "
       "user added 8 by hand",
       [&](Files& f) {
         // The user's 8 is an id the file lacks, so the save that cannot get the lock fails and
         // the status line notes it. Once the lock is free, the retry writes the list with the
         // file's 9 taken in after 8.
         f.window.TypeEditText(kSeenIdBox, Text(oldIds + "8\r\n"));
         f.RewriteSeenIds(oldIds + "9\r\n");
         std::string lines = "old\r\n" + Line("1") + Line("9");
         ASSERT_TRUE(WriteWholeFile(f.records.RecordFilePath(), Text(lines)));
         f.store.Set(f.records.LockFilePath(), FileFault::kBusy);
         f.store.Set(f.records.RecordFilePath(), FileFault::kBusy);
         f.store.Set(f.records.SeenIdFilePath(), FileFault::kBusy);
       },
       {},
       false,
       Line("9"),
       oldIds + "9\r\n",
       StatusLine(1, {.seenIdsUnstored = true}),
       oldIds + "8\r\n9\r\n",
       kBusyFileWait},
      {"seen-id file rewritten in place: an id appended",
       [&](Files& f) { f.RewriteSeenIds(oldIds + "7\r\n"); },
       {"3"},
       true,
       Line("3"),
       oldIds + "7\r\n3\r\n",
       StatusLine(2),
       oldIds + "7\r\n3\r\n",
       milliseconds(0)},
      {"seen-id file rewritten in place: a short id put in front",
       [&](Files& f) { f.RewriteSeenIds("5\r\n" + oldIds); },
       {"3"},
       true,
       Line("3"),
       oldIds + "5\r\n3\r\n",
       StatusLine(2),
       oldIds + "5\r\n3\r\n",
       milliseconds(0)},
      {"seen-id file rewritten in place: a whole line put in front",
       [&](Files& f) { f.RewriteSeenIds(Id(99) + "\r\n" + oldIds); },
       {"3"},
       true,
       Line("3"),
       oldIds + Id(99) + "\r\n3\r\n",
       StatusLine(2),
       oldIds + Id(99) + "\r\n3\r\n",
       milliseconds(0)},
      {"seen-id file rewritten in place: a line changed at the same length",
       [&](Files& f) {
         // A hand edit comes well after the program's last write; file
         // times have a coarse tick.
         std::this_thread::sleep_for(milliseconds(50));
         // Id(0) and Id(50) have the same length, so the edit changes a line without changing the
         // file's size. As in the other in-place rewrites, the list keeps its own ids and appends
         // the one it lacks, so the saved file keeps Id(0) first and adds Id(50) before 3.
         std::string edited = oldIds;
         edited.replace(0, Id(0).size(), Id(50));
         f.RewriteSeenIds(edited);
       },
       {"3"},
       true,
       Line("3"),
       oldIds + Id(50) + "\r\n3\r\n",
       StatusLine(2),
       oldIds + Id(50) + "\r\n3\r\n",
       milliseconds(0)},
      {"an id the seen-id file refuses takes its record line back",
       [&](Files& f) {
         // The refused id 3 takes its record line back, so record 3 is unstored. The save fails
         // against the same fault, so the status line also notes the seen-id list.
         f.store.Set(f.records.SeenIdFilePath(), FileFault::kNoAccess);
       },
       {"3"},
       false,
       "",
       oldIds,
       StatusLine(2, {.unstored = 1, .seenIdsUnstored = true}),
       oldIds,
       milliseconds(0)},
      {"a record line that cannot be taken back ends the record file's run",
       [&](Files& f) {
         // The record file keeps only the first five bytes of record 3's line. Record 4 is not
         // appended behind that piece, and neither id is listed, so both count as unstored.
         f.store.Set(f.records.RecordFilePath(), FileFault::kNoCut, -1, 5);
       },
       {"3", "4"},
       true,
       Line("3").substr(0, 5),
       oldIds,
       StatusLine(3, {.unstored = 2}),
       oldIds,
       milliseconds(0)},
      {"an id that cannot be taken back is never read as one",
       [&](Files& f) {
         // The piece "3" stays in the file without a line end but is never taken in as an id. The
         // retry save writes the list, oldIds, over it, and record 3's line is taken back from the
         // record file.
         f.store.Set(f.records.SeenIdFilePath(), FileFault::kNoCut, -1, 1);
       },
       {"3", "4"},
       false,
       "",
       oldIds + "3",
       StatusLine(3, {.unstored = 2, .seenIdsUnstored = true}),
       oldIds,
       milliseconds(0)},
      {"a record file that fails to reach the disk takes the reply back",
       [&](Files& f) {
         // Forcing the record file fails once, at the release after records 3 and 4. Both are
         // taken back from both files, ids first, and counted as unstored.
         f.store.Set(f.records.RecordFilePath(), FileFault::kNoSync, 1);
       },
       {"3", "4"},
       true,
       "",
       oldIds,
       StatusLine(3, {.unstored = 2}),
       oldIds,
       milliseconds(0)},
      {"a record file moved away during a reply: the next line goes into a "
       "new one",
       [&](Files& f) {
         // Record 2 is stored and the files stay held; then the held record file is moved away.
         // Record 3 goes into a new file under the old name, which holds only record 3's line.
         f.Handle("2");
         f.Move(f.records.RecordFilePath(), "archive.txt");
       },
       {"3"},
       true,
       Line("3"),
       oldIds + "2\r\n3\r\n",
       StatusLine(3),
       oldIds + "2\r\n3\r\n",
       milliseconds(0),
       /*newRecordFile=*/true,
       /*movesHeldFile=*/true},
      {"a record file deleted during a reply: the next line goes into a new "
       "one",
       [&](Files& f) {
         f.Handle("2");
         f.Move(f.records.RecordFilePath(), nullptr);
       },
       {"3"},
       true,
       Line("3"),
       oldIds + "2\r\n3\r\n",
       StatusLine(3),
       oldIds + "2\r\n3\r\n",
       milliseconds(0),
       /*newRecordFile=*/true,
       /*movesHeldFile=*/true},
      {"a seen-id file moved away during a reply: the next id goes into a "
       "new one, the save lists them all",
       [&](Files& f) {
         // Id 3 goes into a new seen-id file. The save then writes the whole list, so the file
         // lists oldIds, 2 and 3 even though 2 went away with the moved file.
         f.Handle("2");
         f.Move(f.records.SeenIdFilePath(), "archive.txt");
       },
       {"3"},
       true,
       Line("2") + Line("3"),
       oldIds + "2\r\n3\r\n",
       StatusLine(3),
       oldIds + "2\r\n3\r\n",
       milliseconds(0),
       false,
       /*movesHeldFile=*/true},
      {"another copy saves while this one stores into a folder without a "
       "record file: its save waits for the lock and replaces nothing",
       [&](Files& f) {
         // Both copies share the folder and the store. After the record file is deleted, record 2
         // makes a new one and keeps the lock. The other copy's save waits kBusyFileWait for the
         // lock, gives up, and fails because its list holds 8, which the file lacks. The file is
         // never replaced by that list.
         f.Move(f.records.RecordFilePath(), nullptr);
         FakeMainWindow otherWindow;
         RunStatus otherStatus(otherWindow);
         RecordHandling other(otherWindow, otherStatus, f.dir.path(), f.store);
         other.RestoreSeenIds();
         f.Handle("2");  // makes the record file, holds the lock
         // The other copy's user added 8: its list needs saving.
         otherWindow.TypeEditText(kSeenIdBox, Text(oldIds + "8\r\n"));
         EXPECT_FALSE(other.SaveSeenIds());
       },
       {"3"},
       true,
       Line("2") + Line("3"),
       oldIds + "2\r\n3\r\n",
       StatusLine(3),
       oldIds + "2\r\n3\r\n",
       kBusyFileWait,
       /*newRecordFile=*/true},
      {"another copy holds the lock past the wait: nothing is stored",
       [&](Files& f) {
         // The lock stays busy, so record 3 cannot be stored and counts as unstored. Its id and
         // line reach neither file.
         f.store.Set(f.records.LockFilePath(), FileFault::kBusy);
       },
       {"3"},
       true,  // the list lacks nothing of the file: nothing to save
       "",
       oldIds,
       StatusLine(2, {.unstored = 1}),
       oldIds,
       2 * kBusyFileWait},
      {"another program writes a line in two pieces: the list waits for its "
       "end",
       [&](Files& f) {
         // Half of a line, with no end, is in the file. The store's first pause appends the rest,
         // so the list waits one kBusyFileRetry and takes in 9876543210 as one id, not 98765.
         f.Append(f.records.SeenIdFilePath(), "98765");
         f.store.OnPause([&f] {
           f.Append(f.records.SeenIdFilePath(), "43210\r\n");
           f.store.OnPause(nullptr);
         });
       },
       {"3"},
       true,
       Line("3"),
       oldIds + "9876543210\r\n3\r\n",
       StatusLine(2),
       oldIds + "9876543210\r\n3\r\n",
       kBusyFileRetry},
      {"another program appends a line in two pieces while the list holds "
       "the file",
       [&](Files& f) {
         // Record 2 leaves the files held, so the half line is appended while the handling holds
         // the seen-id file. It still ends up as one id, listed after 2.
         f.Handle("2");  // the files stay held
         f.Append(f.records.SeenIdFilePath(), "98765");
         f.store.OnPause([&f] {
           f.Append(f.records.SeenIdFilePath(), "43210\r\n");
           f.store.OnPause(nullptr);
         });
       },
       {"3"},
       true,
       Line("2") + Line("3"),
       oldIds + "2\r\n9876543210\r\n3\r\n",
       StatusLine(3),
       oldIds + "2\r\n9876543210\r\n3\r\n",
       kBusyFileRetry,
       false,
       /*movesHeldFile=*/true},
      {"another program's line that stays without its end for a while is an "
       "id",
       [&](Files& f) { f.Append(f.records.SeenIdFilePath(), "98765"); },
       {"3"},
       true,
       Line("3"),
       oldIds + "98765\r\n3\r\n",
       StatusLine(2),
       oldIds + "98765\r\n3\r\n",
       kBusyFileWait},
      {"a stop during a wait for a held record file ends the wait",
       [&](Files& f) {
         // The pause hook stops the waits at once, so the busy record file costs one try and one
         // pause, kBusyFileRetry. Record 3 is unstored.
         f.store.Set(f.records.RecordFilePath(), FileFault::kBusy);
         f.store.OnPause(
             [&f] { f.records.EndWaitsBy(std::chrono::steady_clock::now()); });
       },
       {"3"},
       true,
       "",
       oldIds,
       StatusLine(2, {.unstored = 1}),
       oldIds,
       kBusyFileRetry},
  };
  // Each row: eight older ids and an "old" record file, record 1 stored and released, the fault,
  // the further ids, a release and a save. Then all faults and hooks are cleared, a new run
  // begins, and a save must succeed and leave |seenIdFileAfterRetry|.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Skips rows that move a held file where the system does not allow that.
    if (c.movesHeldFile && !heldFilesMove) continue;
    ScratchDirectory dir;
    FakeMainWindow window;
    FaultyFileStore store;
    RunStatus status(window);
    RecordHandling records(window, status, dir.path(), store);
    std::mutex lock;
    ASSERT_TRUE(WriteWholeFile(records.SeenIdFilePath(), Text(older)));
    ASSERT_TRUE(WriteWholeFile(records.RecordFilePath(), Text("old\r\n")));
    records.RestoreSeenIds();
    records.BeginRun();
    records.HandleFeedRecord(Record("1"), lock);
    status.ShowProgress();
    records.ReleaseFiles();
    Files files{store, records, window, dir};
    c.fault(files);
    for (const char* id : c.ids) {
      records.HandleFeedRecord(Record(id), lock);
      status.ShowProgress();
    }
    records.ReleaseFiles();
    EXPECT_EQ(records.SaveSeenIds(), c.saved);
    EXPECT_EQ(ReadWholeFile(records.RecordFilePath()).view(),
              c.newRecordFile ? c.recordFile
                              : "old\r\n" + Line("1") + c.recordFile);
    EXPECT_EQ(ReadWholeFile(records.SeenIdFilePath()).view(), c.seenIdFile);
    EXPECT_EQ(window.LabelCaption(Label::透明标签3), c.status);
    // A stopped wait is one try and one pause, not two seconds.
    EXPECT_EQ(store.waited(), c.waited);

    store.Clear(records.RecordFilePath());
    store.Clear(records.SeenIdFilePath());
    store.Clear(records.LockFilePath());
    // Clears any pause hook still set, so it cannot append again during the retry.
    store.OnPause(nullptr);
    records.BeginRun();
    EXPECT_TRUE(records.SaveSeenIds());
    EXPECT_EQ(ReadWholeFile(records.SeenIdFilePath()).view(),
              c.seenIdFileAfterRetry);
  }
}

// A save refused with kNoAccess returns false and adds the note to the status line. The old file
// stays, with id 1 appended when it was stored, and no temporary file is left behind.
TEST_F(RecordHandlingTest, SaveThatFailsIsShownAndKeepsTheOldFile) {
  ASSERT_TRUE(WriteWholeFile(records_.SeenIdFilePath(), Text("0\r\n")));
  records_.RestoreSeenIds();
  records_.BeginRun();
  Handle("1");
  status_.ShowProgress();
  files_.Set(records_.SeenIdFilePath(), FileFault::kNoAccess);
  EXPECT_FALSE(records_.SaveSeenIds());
  EXPECT_EQ(Status(), StatusLine(1, {.seenIdsUnstored = true}));
  EXPECT_EQ(SeenIdFile(), Bytes("0\r\n1\r\n"sv));
  EXPECT_FALSE(dir_.Exists("\xC8\xA5\xD6\xD8\xB8\xB4\xCE\xC4\xB1\xBE.txt.tmp"));
}

// Each id is appended to the seen-id file while its record is stored, not only when the list is
// saved at the end.
TEST_F(RecordHandlingTest, IdsReachTheFileAsTheyAreStored) {
  // Killed before the end of the run: the file already holds every id
  // whose record line was written.
  records_.RestoreSeenIds();
  Handle("1");
  Handle("2");
  EXPECT_EQ(SeenIdFile(), Bytes("1\r\n2\r\n"sv));
  EXPECT_EQ(RecordFile(), ConcatBytes(TextToBytes(RecordLine(Record("1"))),
                                      TextToBytes(RecordLine(Record("2")))));
}

// Both copies share the folder and the store. Each takes in the seen-id file when it takes the
// lock, so the other copy finds 1 already stored and shows it as a duplicate. Each copy ends with
// two rows, and the last save lists 1 to 4, keeping what the other copy saved.
TEST_F(RecordHandlingTest, TwoCopiesInOneDirectoryStoreEachIdOnce) {
  FakeMainWindow otherWindow;
  RunStatus otherStatus(otherWindow);
  RecordHandling other(otherWindow, otherStatus, dir_.path(), files_);
  records_.RestoreSeenIds();
  other.RestoreSeenIds();
  // Each copy lets go of the files after its reply, as a run does.
  Handle("1");
  records_.ReleaseFiles();
  other.HandleFeedRecord(Record("1"), lock_);  // stored by the first copy
  other.HandleFeedRecord(Record("2"), lock_);
  other.ReleaseFiles();
  Handle("2");
  records_.ReleaseFiles();
  EXPECT_EQ(RecordFile(), ConcatBytes(TextToBytes(RecordLine(Record("1"))),
                                      TextToBytes(RecordLine(Record("2")))));
  // Each save keeps what the other stored, also after the other's save.
  other.HandleFeedRecord(Record("3"), lock_);
  EXPECT_TRUE(other.SaveSeenIds());
  Handle("4");
  records_.ReleaseFiles();
  EXPECT_TRUE(records_.SaveSeenIds());
  EXPECT_EQ(SeenIdFile(), Bytes("1\r\n2\r\n3\r\n4\r\n"sv));
  EXPECT_EQ(otherWindow.RowsNow(), 2);
  EXPECT_EQ(window_.RowsNow(), 2);
}

// After Quit the box reads empty. The save still succeeds and keeps 1 and 2 in the file; it is not
// taken as an empty list that wipes the file.
TEST_F(RecordHandlingTest, NothingIsSavedFromAWindowThatIsGone) {
  ASSERT_TRUE(WriteWholeFile(records_.SeenIdFilePath(), Text("1\r\n")));
  records_.RestoreSeenIds();
  Handle("2");
  // The loop ends; the box reads empty from now on.
  window_.Quit();
  window_.Run({});
  EXPECT_TRUE(records_.SaveSeenIds());
  EXPECT_EQ(SeenIdFile(), Bytes("1\r\n2\r\n"sv));
}

}  // namespace
}  // namespace feed
