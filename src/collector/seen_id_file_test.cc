/*
 * Tests SeenIdsFromFile's conversion of file bytes into list text, and drive SeenIdFile in a
 * scratch directory through PlainList, a List that is only a string and a flag. The second test
 * walks one file through Restore, Add with TakeBack, CatchUp after another writer changes the
 * file, and Save, checking both the list and the file's bytes after each step.
 */
#include "collector/seen_id_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/scratch_directory.h"
#include "tests/support/whole_files.h"

namespace feed {
namespace {

using namespace std::string_literals;
using namespace std::chrono_literals;

TEST(SeenIdsFromFileTest, FileBytesBecomeTheList) {
  struct Case {
    const char* name;
    std::string file;
    std::string list;
  };
  // Each case pairs the file's bytes with the list text expected from them; as_read must be true
  // exactly when the two are equal.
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
      {"lone carriage returns", "1\r2\r\n3\r\r\n4\r\r",
       "1\r\n2\r\n3\r\n\r\n4\r\n\r\n"},
      {"a zero byte and lone carriage returns", "\r\r1\0" "2\r"s,
       "\r\n\r\n1\n2\r\n"},
      {"GBK and odd bytes kept", "\xD6\xD0\r\n\xFF\x80\r\n",
       "\xD6\xD0\r\n\xFF\x80\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool as_read = false;
    EXPECT_EQ(SeenIdsFromFile(c.file, &as_read), c.list);
    EXPECT_EQ(as_read, c.file == c.list);
  }
}

// A list that is only its text, for the file alone.
class PlainList : public SeenIdFile::List {
 public:
  void Replace(std::string ids, bool fileHoldsIt) override {
    text = std::move(ids);
    file_holds_it = fileHoldsIt;
  }
  // Lines ended by "\r\n" only, as the test writes them.
  void Merge(std::string_view ids) override {
    // Only "\r\n" ends a line here; a trailing piece without it is dropped.
    for (size_t end; (end = ids.find("\r\n")) != std::string_view::npos;
         ids.remove_prefix(end + 2)) {
      std::string line(ids.substr(0, end + 2));
      // Putting "\n" before both the text and the line matches whole lines only, so "1\r\n" is not
      // found inside "21\r\n".
      if (("\n" + text).find("\n" + line) == std::string::npos) text += line;
    }
    file_holds_it = false;
  }
  void Added(std::string_view id) override {
    text += std::string(id) + "\r\n";
  }
  // The text is left as it is; only the flag changes.
  void Forget(const std::vector<std::string>&) override {
    file_holds_it = false;
  }
  std::string Snapshot() override { return text; }
  bool FileHoldsIt() override { return file_holds_it; }
  void Saved(const std::string& saved, bool asSaved) override {
    file_holds_it = asSaved && saved == text;
  }
  void FileDiffers() override { file_holds_it = false; }

  std::string text;
  bool file_holds_it = false;
};

TEST(SeenIdFileTest, KeepsAListWithoutAWindow) {
  ScratchDirectory dir;
  // The file holds exactly what Restore reads, so Replace is told the file holds the list.
  ASSERT_TRUE(WriteWholeFile(dir.File("ids.txt"), Text("1\r\n")));
  PlainList list;
  WaitDeadline deadline;
  SeenIdFile file(DiskFiles(), dir.File("ids.txt"), list, deadline);
  file.Restore();
  EXPECT_EQ(list.text, "1\r\n");
  EXPECT_TRUE(list.file_holds_it);

  // Add appends "2\r\n" and reports it through Added, and it keeps the file held for TakeBack.
  ASSERT_EQ(file.Add("2", 0ms), FileError::kNone);
  EXPECT_EQ(list.text, "1\r\n2\r\n");
  EXPECT_TRUE(file.TakeBack({"2"}));
  file.ReleaseFile();
  EXPECT_EQ(ReadWholeFile(dir.File("ids.txt")).view(), "1\r\n");

  // Another hand appends: the list takes in the new end alone.
  ASSERT_TRUE(WriteWholeFile(dir.File("ids.txt"), Text("1\r\n3\r\n")));
  // PlainList::Forget kept "2" in the text, so it is dropped by hand. Merge then adds only
  // "3\r\n", because "1\r\n" is already a whole line.
  list.text = "1\r\n";
  ASSERT_EQ(file.CatchUp(0ms), FileError::kNone);
  EXPECT_EQ(list.text, "1\r\n3\r\n");

  // "4" joins the list but not the file. CatchUp's Merge already cleared the flag, so Save writes
  // the file, and Saved sets the flag again because the text it saved is still the list.
  list.text = "1\r\n3\r\n4\r\n";
  ASSERT_TRUE(file.Save(0ms));
  EXPECT_TRUE(list.file_holds_it);
  EXPECT_EQ(ReadWholeFile(dir.File("ids.txt")).view(), "1\r\n3\r\n4\r\n");
}

}  // namespace
}  // namespace feed
