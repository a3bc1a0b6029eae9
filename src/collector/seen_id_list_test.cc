#include "collector/seen_id_list.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/fake_main_window.h"
#include "tests/support/scratch_directory.h"
#include "text/files.h"

namespace feed {
namespace {

using namespace std::string_literals;
using namespace std::chrono_literals;

constexpr EditBox kBox = EditBox::编辑框_去重复;


TEST(SeenIdListTest, FileBytesBecomeTheList) {
  struct Case {
    const char* name;
    std::string file;
    std::string list;
  };
  const Case cases[] = {
      {"empty", "", ""},
      {"ids", "1\r\n2\r\n", "1\r\n2\r\n"},
      {"bare line feeds get no extra line", "1\n2\n", "1\n2\n"},
      {"last id ended", "1\r\n2", "1\r\n2\r\n"},
      {"last id ended by a lone carriage return", "1\r", "1\r\n"},
      {"byte order mark", "\xEF\xBB\xBF" "1\r\n", "1\r\n"},
      {"byte order mark alone", "\xEF\xBB\xBF", ""},
      {"mark only at the start", "1\r\n\xEF\xBB\xBF" "2\r\n",
       "1\r\n\xEF\xBB\xBF" "2\r\n"},
      {"zero bytes", "1\0" "2\0\0" "3"s, "1\n2\n\n3\r\n"},
      {"GBK and odd bytes kept", "\xD6\xD0\r\n\xFF\x80\r\n",
       "\xD6\xD0\r\n\xFF\x80\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SeenIdsFromFile(c.file), c.list);
  }
}

TEST(SeenIdListTest, UserEditsWinOverTheListsOwnAppends) {
  ScratchDirectory dir;
  FakeMainWindow window;
  SeenIdList list(window, DiskFiles(), dir.File("ids.txt"));
  window.ShowSeenIdsFrom(list);
  list.Restore();
  ASSERT_TRUE(list.Add("1", 0ms));
  ASSERT_TRUE(list.Add("2", 0ms));
  EXPECT_EQ(window.SeenIdsShown(), Text("1\r\n2\r\n"));
  // The user deletes 1 and types 7: the file still holds 1, appended, yet
  // the list does not take it back.
  window.TypeEditText(kBox, "2\r\n7\r\n");
  list.CatchUp();
  EXPECT_FALSE(list.Contains("1"));
  EXPECT_TRUE(list.Contains("7"));
  ASSERT_TRUE(list.Save(0ms));
  EXPECT_EQ(ReadWholeFile(dir.File("ids.txt")), Bytes("2\r\n7\r\n"s));
}

TEST(SeenIdListTest, AnIdBothTypedAndAddedSinceTheBoxWasFilledIsListedOnce) {
  ScratchDirectory dir;
  FakeMainWindow window;
  SeenIdList list(window, DiskFiles(), dir.File("ids.txt"));
  window.ShowSeenIdsFrom(list);
  list.Restore();
  ASSERT_TRUE(list.Add("1", 0ms));
  window.EnterSeenIdBox();
  // The run adds 2 and 3 while the box shows only 1; the user types 2.
  ASSERT_TRUE(list.Add("2", 0ms));
  ASSERT_TRUE(list.Add("3", 0ms));
  window.TypeEditText(kBox, "1\r\n2\r\n");
  EXPECT_TRUE(list.Contains("3"));
  window.LeaveSeenIdBox();
  ASSERT_TRUE(list.Save(0ms));
  EXPECT_EQ(ReadWholeFile(dir.File("ids.txt")).view(), "1\r\n2\r\n3\r\n");
}

TEST(SeenIdListTest, TakesInWhatAnotherCopyAppendedOrSaved) {
  ScratchDirectory dir;
  FakeMainWindow window;
  FakeMainWindow otherWindow;
  SeenIdList list(window, DiskFiles(), dir.File("ids.txt"));
  SeenIdList other(otherWindow, DiskFiles(), dir.File("ids.txt"));
  window.ShowSeenIdsFrom(list);
  otherWindow.ShowSeenIdsFrom(other);
  list.Restore();
  other.Restore();
  ASSERT_TRUE(other.Add("5", 0ms));
  other.ReleaseFile();
  EXPECT_FALSE(list.Contains("5"));
  list.CatchUp();
  EXPECT_TRUE(list.Contains("5"));
  EXPECT_EQ(window.SeenIdsShown(), Text("5\r\n"));
  // The other copy's user typed an id and it saved: the file was replaced.
  otherWindow.TypeEditText(kBox, "5\r\n6\r\n");
  ASSERT_TRUE(other.Save(0ms));
  list.CatchUp();
  EXPECT_TRUE(list.Contains("6"));
  ASSERT_TRUE(list.Add("8", 0ms));
  ASSERT_TRUE(list.Save(0ms));
  EXPECT_EQ(ReadWholeFile(dir.File("ids.txt")), Bytes("5\r\n6\r\n8\r\n"s));
}

}  // namespace
}  // namespace feed
