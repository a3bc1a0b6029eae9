// Record handling with both exports on: every promise of the record file
// holds for each of the three files, and a record is in all of them or in
// none.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <regex>
#include <string>
#include <vector>

#include "collector/record_handling.h"
#include "tests/support/fake_main_window.h"
#include "tests/support/faulty_file_store.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/whole_files.h"

namespace feed {
namespace {

const std::string kGrin = "\xF0\x9F\x98\x80";

FeedRecord Record(const std::string& id) {
  return FeedRecord{"caption \\ud83d\\ude00", "2026-12-01 08:09:10", Text(id),
                    "42", Text("name" + id),
                    "http://txmov2.a.yximgs.com/x.mp4"};
}

ExportRecord Exported(const std::string& id) {
  return ExportRecord{"name" + id + kGrin, "42", id, "caption " + kGrin,
                      "2026-12-01 08:09:10",
                      "http://txmov2.a.yximgs.com/x.mp4"};
}

// The files' content with every collection time made "T".
std::string Content(const Text& file) {
  static const std::regex kTime(
      R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d)");
  return std::regex_replace(std::string(ReadWholeFile(file).view()), kTime, "T");
}

// What each file holds when the records |ids| are stored, in that order.
std::map<std::string, std::string> Expected(const std::vector<std::string>& ids) {
  std::map<std::string, std::string> files = {
      {"txt", "old\r\n"}, {"jsonl", ""}, {"csv", ""}};
  for (const std::string& id : ids) {
    FeedRecord record = Record(id);
    ExportRecord exported = Exported(id);
    RecordToStore stored{record, exported, "T"};
    files["txt"] += RecordLine(record).str();
    files["jsonl"] += kJsonlFormat.line(stored);
    if (files["csv"].empty()) files["csv"] = kCsvHead;
    files["csv"] += kCsvFormat.line(stored);
  }
  return files;
}

struct ExportRun {
  ScratchDirectory dir;
  FakeMainWindow window;
  FaultyFileStore files;
  RunStatus status{window};
  RecordHandling records{window, status, dir.path(), files,
                         RecordExports{true, true}};
  std::mutex lock;

  ExportRun() {
    EXPECT_TRUE(WriteWholeFile(records.SeenIdFilePath(), Text("0\r\n")));
    EXPECT_TRUE(WriteWholeFile(records.RecordFilePath(), Text("old\r\n")));
    records.RestoreSeenIds();
  }
  void Handle(const std::string& id) {
    ExportRecord exported = Exported(id);
    records.HandleFeedRecord(Record(id), &exported, lock);
  }
  Text Path(const std::string& which) {
    if (which == "txt") return records.RecordFilePath();
    if (which == "jsonl") return records.JsonlFilePath();
    return records.CsvFilePath();
  }
  std::map<std::string, std::string> Files() {
    records.ReleaseFiles();
    return {{"txt", Content(Path("txt"))},
            {"jsonl", Content(Path("jsonl"))},
            {"csv", Content(Path("csv"))}};
  }
};

TEST(RecordHandlingExportsTest, EveryFileGetsEveryStoredRecordOnce) {
  ExportRun run;
  run.records.BeginRun();
  for (const char* id : {"1", "2", "0", "1"}) run.Handle(id);
  EXPECT_EQ(run.Files(), Expected({"1", "2"}));
  EXPECT_EQ(run.status.Tally().stored, 2);
  // A record handed in without its UTF-8 fields takes them from its own
  // code page 936 text, escapes decoded.
  run.records.HandleFeedRecord(Record("3"), run.lock);
  std::string jsonl = run.Files()["jsonl"];
  EXPECT_NE(jsonl.find("{\"user_name\":\"name3\",\"user_id\":\"42\","
                       "\"photo_id\":\"3\",\"caption\":\"caption " +
                       kGrin + "\""),
            std::string::npos)
      << jsonl;
  // An export file that lost its line end gets one before the next line.
  ASSERT_TRUE(WriteWholeFile(run.Path("jsonl"), Text("{}")));
  run.Handle("4");
  EXPECT_EQ(run.Files()["jsonl"],
            "{}\n" + Expected({"4"})["jsonl"]);
}

TEST(RecordHandlingExportsTest, AFailingFileTakesTheRecordFromEveryFile) {
  struct Case {
    const char* what;
    const char* file;  // txt, jsonl, csv or seen (the seen-id file)
    FileFault fault;
    int times;
    std::vector<std::string> stored;  // of records 1 and 2
    const char* pieceLeft;            // a cut line left in |file|
  } cases[] = {
      {"JSON Lines file held for the whole run", "jsonl", FileFault::kBusy,
       -1, {}, ""},
      {"CSV file held for a moment", "csv", FileFault::kBusy, 3, {"1", "2"},
       ""},
      {"CSV file read-only", "csv", FileFault::kNoAccess, -1, {}, ""},
      {"disk full in the middle of a JSON line", "jsonl", FileFault::kNoSpace,
       -1, {}, ""},
      {"disk full in the middle of the first CSV line", "csv",
       FileFault::kNoSpace, 1, {"2"}, ""},
      {"an id the seen-id file refuses", "seen", FileFault::kNoAccess, -1, {},
       ""},
      {"a JSON line that cannot be taken back", "jsonl", FileFault::kNoCut, -1,
       {}, "{\"us"},
      {"the CSV file fails to reach the disk", "csv", FileFault::kNoSync, 1,
       {}, ""},
      {"the record file fails to reach the disk", "txt", FileFault::kNoSync, 1,
       {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ExportRun run;
    run.records.BeginRun();
    std::string which = c.file;
    run.files.Set(which == "seen" ? run.records.SeenIdFilePath()
                                  : run.Path(which),
                  c.fault, c.times, 4);
    for (const char* id : {"1", "2", "0"}) run.Handle(id);
    std::map<std::string, std::string> expected = Expected(c.stored);
    if (*c.pieceLeft) expected[which] = c.pieceLeft;
    EXPECT_EQ(run.Files(), expected);
    RunTally tally = run.status.Tally();
    EXPECT_EQ(tally.stored, static_cast<int>(c.stored.size()));
    EXPECT_EQ(tally.unstored, 2 - static_cast<int>(c.stored.size()));

    // The files work again: the next run stores the rest, once in each.
    run.files.Clear(run.Path(which));
    run.files.Clear(run.records.SeenIdFilePath());
    EXPECT_TRUE(run.records.SaveSeenIds());
    if (*c.pieceLeft) {
      // Nothing goes behind the piece in this program start; the user
      // mends the file.
      ASSERT_TRUE(WriteWholeFile(run.Path(which), Text()));
    }
    run.records.BeginRun();
    for (const char* id : {"1", "2"}) run.Handle(id);
    std::vector<std::string> all = c.stored;
    for (const std::string id : {"1", "2"}) {
      if (std::find(all.begin(), all.end(), id) == all.end()) all.push_back(id);
    }
    expected = Expected(all);
    if (*c.pieceLeft) {
      expected[which] = Expected({"1", "2"})[which];
      if (which == "jsonl") expected[which] = Expected({"1", "2"})["jsonl"];
    }
    EXPECT_EQ(run.Files(), expected);
    EXPECT_TRUE(run.records.SaveSeenIds());
    std::string ids = "0\r\n";
    for (const std::string& id : all) ids += id + "\r\n";
    EXPECT_EQ(ReadWholeFile(run.records.SeenIdFilePath()).view(), ids);
  }
}

}  // namespace
}  // namespace feed
