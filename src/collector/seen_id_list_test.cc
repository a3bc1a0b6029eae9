#include "collector/seen_id_list.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/fake_main_window.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/whole_files.h"

namespace feed {
namespace {

using namespace std::string_literals;
using namespace std::chrono_literals;

// A list restored from a file that is not there yet, shown by a window_.
class SeenIdListTest : public testing::Test {
 protected:
  SeenIdListTest() {
    window_.ShowSeenIdsFrom(list_);
    list_.Restore();
  }

  ScratchDirectory dir_;
  FakeMainWindow window_;
  WindowSeenIdBox box_{window_};
  WaitDeadline deadline_;
  SeenIdList list_{box_, DiskFiles(), dir_.File("ids.txt"), deadline_};
};

TEST_F(SeenIdListTest, UserEditsWinOverTheListsOwnAppends) {
  ASSERT_EQ(list_.Add("1", 0ms), FileError::kNone);
  ASSERT_EQ(list_.Add("2", 0ms), FileError::kNone);
  EXPECT_EQ(window_.SeenIdsShown(), Text("1\r\n2\r\n"));
  // The user deletes 1 and types 7: the file still holds 1, appended, yet
  // the list does not take it back.
  window_.TypeEditText(kSeenIdBox, "2\r\n7\r\n");
  ASSERT_EQ(list_.CatchUp(0ms), FileError::kNone);
  EXPECT_FALSE(list_.Contains("1"));
  EXPECT_TRUE(list_.Contains("7"));
  ASSERT_TRUE(list_.Save(0ms));
  EXPECT_EQ(ReadWholeFile(dir_.File("ids.txt")), Bytes("2\r\n7\r\n"s));
}

TEST_F(SeenIdListTest, AnIdBothTypedAndAddedSinceTheBoxWasFilledIsListedOnce) {
  ASSERT_EQ(list_.Add("1", 0ms), FileError::kNone);
  window_.EnterSeenIdBox();
  // The run adds 2 and 3 while the box shows only 1; the user types 2.
  ASSERT_EQ(list_.Add("2", 0ms), FileError::kNone);
  ASSERT_EQ(list_.Add("3", 0ms), FileError::kNone);
  window_.TypeEditText(kSeenIdBox, "1\r\n2\r\n");
  EXPECT_TRUE(list_.Contains("3"));
  window_.LeaveSeenIdBox();
  ASSERT_TRUE(list_.Save(0ms));
  EXPECT_EQ(ReadWholeFile(dir_.File("ids.txt")).view(), "1\r\n2\r\n3\r\n");
}

TEST_F(SeenIdListTest, TakesInWhatAnotherCopyAppendedOrSaved) {
  FakeMainWindow otherWindow;
  WindowSeenIdBox otherBox(otherWindow);
  SeenIdList other(otherBox, DiskFiles(), dir_.File("ids.txt"), deadline_);
  otherWindow.ShowSeenIdsFrom(other);
  other.Restore();
  ASSERT_EQ(other.Add("5", 0ms), FileError::kNone);
  other.ReleaseFile();
  EXPECT_FALSE(list_.Contains("5"));
  ASSERT_EQ(list_.CatchUp(0ms), FileError::kNone);
  EXPECT_TRUE(list_.Contains("5"));
  EXPECT_EQ(window_.SeenIdsShown(), Text("5\r\n"));
  // The other copy's user typed an id and it saved: the file was replaced.
  otherWindow.TypeEditText(kSeenIdBox, "5\r\n6\r\n");
  ASSERT_TRUE(other.Save(0ms));
  ASSERT_EQ(list_.CatchUp(0ms), FileError::kNone);
  EXPECT_TRUE(list_.Contains("6"));
  ASSERT_EQ(list_.Add("8", 0ms), FileError::kNone);
  ASSERT_TRUE(list_.Save(0ms));
  EXPECT_EQ(ReadWholeFile(dir_.File("ids.txt")), Bytes("5\r\n6\r\n8\r\n"s));
}

}  // namespace
}  // namespace feed
