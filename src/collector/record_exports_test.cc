/*
 * Tests the export side of stored records: parsing and naming the export setting, pulling a
 * record's export fields out of a raw reply piece, and how the record file, JSONL and CSV formats
 * each turn one record into a line. ExtractFeedRecord reads the piece after it is converted to the
 * code page, while ExtractExportRecord reads the UTF-8 piece itself, so most cases feed the same
 * piece to both and compare the results. The CSV cases pin quoting and the wrapped ids. The last
 * test checks that ReplyPieces cuts a UTF-8 reply into the same pieces that SplitText gives for
 * its code-page form.
 */
#include "collector/record_exports.h"

#include <gtest/gtest.h>

#include <string>

#include "collector/feed_record.h"
#include "collector/record_file.h"
#include "text/code_page.h"

namespace feed {
namespace {

const std::string kGrin = "\xF0\x9F\x98\x80";             // U+1F600
const std::string kChinese = "\xE4\xB8\xAD\xE6\x96\x87";  // 中文

// Accepted settings ignore case and the blanks around each name, take the two names in either
// order, and allow a repeated name; each parsed value must also come back unchanged after a round
// trip through RecordExportsName.
TEST(RecordExportsTest, Setting) {
  struct Case {
    const char* value;
    bool jsonl;
    bool csv;
  } taken[] = {
      {"none", false, false},    {" NONE ", false, false},
      {"jsonl", true, false},    {"csv", false, true},
      {"jsonl,csv", true, true}, {"csv , JSONL", true, true},
      {"csv,csv", false, true},
  };
  for (const Case& c : taken) {
    std::optional<RecordExports> exports = ParseRecordExports(c.value);
    ASSERT_TRUE(exports) << c.value;
    EXPECT_EQ(*exports, (RecordExports{c.jsonl, c.csv})) << c.value;
    EXPECT_EQ(ParseRecordExports(RecordExportsName(*exports)), exports);
  }
  // Refused: empty or blank text, unknown names, another separator, an empty item on either side
  // of a comma, none combined with a name, and names split only by a space.
  for (const char* refused :
       {"", " ", "json", "jsonl;csv", "jsonl,", ",csv", "none,csv", "xlsx",
        "jsonl csv"}) {
    EXPECT_FALSE(ParseRecordExports(refused)) << refused;
  }
}

// One item of a reply, as the service writes it, with what each file
// makes of it.
const std::string kPiece =
    "\",\"user_name\":\"\\u5f20" + kGrin +
    "\",\"caption\":\"say \\\"hi\\\", ----\\n2nd line \\ud83d\\ude00 " +
    kChinese +
    "\",\"time\":\"2026-12-01 08:09:10\",\"photo_id\":5230948571230948571,"
    "\"user_id\":42,\"main_mv_url\":\"http://alimov2.a.yximgs.com/x.mp4\"}";

TEST(RecordExportsTest, EachFormatsLineFromOneRecord) {
  // The record comes from the piece converted to the code page, as the record file sees it, while
  // the export fields come from the UTF-8 piece, so characters the code page lacks survive only in
  // the exports.
  const FeedRecord record = ExtractFeedRecord(Utf8ToGbk(Text(kPiece)));
  const ExportRecord exported = ExtractExportRecord(kPiece, record);
  const std::string caption =
      "say \"hi\", ----\n2nd line " + kGrin + " " + kChinese;
  // The user name's escape and the caption's JSON escapes (quote, newline, surrogate pair) come
  // out decoded, the numeric ids come out as strings, and the url comes back with its host changed
  // as shown.
  EXPECT_EQ(exported, (ExportRecord{"\xE5\xBC\xA0" + kGrin, "42",
                                    "5230948571230948571", caption,
                                    "2026-12-01 08:09:10",
                                    "http://txmov2.a.yximgs.com/x.mp4"}));
  const std::string at = "2026-12-01T08:09:10+08:00";
  RecordToStore stored{record, exported, at};
  // The record file keeps its fields verbatim, the emoji as "?", and the
  // caption cut at its escaped quote and comma.
  EXPECT_EQ(kRecordFileFormat.line(stored),
            "\\u5f20??" "----42----5230948571230948571----say \\\"hi\\"
            "----2026-12-01 08:09:10----http://txmov2.a.yximgs.com/x.mp4\r\n");
  // JSONL writes every field as a JSON string, ids included, escapes quote and newline again,
  // keeps non-ASCII text as raw UTF-8, and ends the line with a bare LF.
  EXPECT_EQ(kJsonlFormat.line(stored),
            "{\"user_name\":\"\xE5\xBC\xA0" + kGrin +
                "\",\"user_id\":\"42\",\"photo_id\":\"5230948571230948571\","
                "\"caption\":\"say \\\"hi\\\", ----\\n2nd line " +
                kGrin + " " + kChinese +
                "\",\"time\":\"2026-12-01 08:09:10\","
                "\"url\":\"http://txmov2.a.yximgs.com/x.mp4\","
                "\"collected_at\":\"2026-12-01T08:09:10+08:00\"}\n");
  // CSV puts each id in a quoted field as an = formula with its inner quotes doubled, quotes the
  // caption because it holds a quote, a comma and a newline, doubles the caption's quotes, and
  // ends the line with CR LF.
  EXPECT_EQ(kCsvFormat.line(stored),
            "\xE5\xBC\xA0" + kGrin +
                ",\"=\"\"42\"\"\",\"=\"\"5230948571230948571\"\"\","
                "\"say \"\"hi\"\", ----\n2nd line " +
                kGrin + " " + kChinese +
                "\",2026-12-01 08:09:10,http://txmov2.a.yximgs.com/x.mp4,"
                "2026-12-01T08:09:10+08:00\r\n");
  // Only CSV has a head, the bytes shown followed by the column names; an empty JSONL file gets
  // nothing before its first line.
  EXPECT_EQ(kCsvFormat.head,
            "\xEF\xBB\xBFuser_name,user_id,photo_id,caption,time,url,"
            "collected_at\r\n");
  EXPECT_EQ(kJsonlFormat.head, "");
}

// The content decides the quoting: a comma, quote, CR or LF forces quotes and doubles inner
// quotes, while tab and single quote do not; an empty caption stays empty; a zero byte is replaced
// by the three bytes shown and the field is quoted.
TEST(RecordExportsTest, CsvQuoting) {
  struct Case {
    std::string caption;
    std::string field;
  } cases[] = {
      {"plain", "plain"},
      {"", ""},
      {"a,b", "\"a,b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"\"", "\"\"\"\""},
      {"one\ntwo", "\"one\ntwo\""},
      {"one\r\ntwo", "\"one\r\ntwo\""},
      {"tab\tand 'quote'", "tab\tand 'quote'"},
      {std::string("a\0b", 3), "\"a\xEF\xBF\xBD" "b\""},
  };
  for (const Case& c : cases) {
    ExportRecord record;
    record.caption = c.caption;
    // With only the caption set and collected_at "t", the line holds three empty columns, the
    // caption field, two more empty columns and t, which shows that empty ids are not wrapped as
    // formulas.
    EXPECT_EQ(CsvLine(record, "t"), ",,," + c.field + ",,,t\r\n")
        << c.caption;
  }
  ExportRecord ids;
  ids.photo_id = "12\"3";
  // A quote inside an id is doubled twice, once inside the formula and once more for the CSV
  // field, so 12"3 yields four quotes between 12 and 3.
  EXPECT_EQ(CsvLine(ids, ""), ",,\"=\"\"12\"\"\"\"3\"\"\",,,,\r\n");
}

// Builds the expected fields with url left empty, because each case checks url on its own.
ExportRecord Fields(std::string name, std::string user, std::string photo,
                    std::string caption = "", std::string time = "") {
  return ExportRecord{name, user, photo, caption, time, ""};
}

TEST(RecordExportsTest, FieldsOfAPiece) {
  struct Case {
    const char* what;
    std::string piece;
    ExportRecord fields;  // url aside
  } cases[] = {
      {"no fields", "{\"x\":1}", Fields("", "", "")},
      {"a quoted id and blanks",
       "\"photo_id\": \"77\" ,\"user_id\":\"8\"}", Fields("", "8", "77")},
      {"an id that is the last key", "\"photo_id\":77}", Fields("", "", "77")},
      {"a caption that is the last key", "\"caption\":\"end\"}",
       Fields("", "", "", "end")},
      {"a caption cut by the piece's end inside an escape",
       "\"caption\":\"cut \\u12", Fields("", "", "", "cut ")},
      {"the first occurrence of a marker",
       "\"user_name\":\"a\",\"user_name\":\"b\",", Fields("a", "", "")},
      {"time is found inside a longer key, as the record file finds it",
       "\"create_time\":\"1\",\"time\":\"2\",",
       Fields("", "", "", "", "1")},
  };
  for (const Case& c : cases) {
    FeedRecord record = ExtractFeedRecord(Utf8ToGbk(Text(c.piece)));
    ExportRecord fields = ExtractExportRecord(c.piece, record);
    // None of these pieces has a main_mv_url key, yet url comes out as "mp4" for each one, so it
    // is checked separately and cleared before the rest are compared.
    EXPECT_EQ(fields.url, "mp4") << c.what;
    fields.url.clear();
    EXPECT_EQ(fields, c.fields) << c.what;
  }
}

TEST(RecordExportsTest, RecordAloneGivesItsOwnFieldsDecoded) {
  const FeedRecord record = ExtractFeedRecord(Utf8ToGbk(Text(kPiece)));
  ExportRecord fields = ExportRecordOf(record);
  EXPECT_EQ(fields.user_name, "\xE5\xBC\xA0??");
  EXPECT_EQ(fields.caption, "say \"hi\\");
  EXPECT_EQ(fields.photo_id, "5230948571230948571");
  EXPECT_EQ(fields.url, "http://txmov2.a.yximgs.com/x.mp4");
}

// ReplyPieces must cut exactly where SplitText cuts the code-page form, with the same count and
// piece i matching element i + 1. The cases cover an empty reply, no separator, separators at
// either end or back to back, and multibyte text around them.
TEST(RecordExportsTest, PiecesAreCutAsTheCodePageTextIs) {
  for (std::string reply :
       {std::string(), std::string("no separator"),
        std::string("reco_reason"), std::string("a reco_reason b"),
        std::string("a reco_reasonreco_reason"),
        std::string("reco_reason a reco_reason"),
        kChinese + "reco_reason" + kGrin + "reco_reason" + kChinese}) {
    TextArray expected = SplitText(Utf8ToGbk(Text(reply)), "reco_reason");
    std::vector<std::string_view> pieces = ReplyPieces(reply);
    ASSERT_EQ(pieces.size(), static_cast<size_t>(expected.Count())) << reply;
    for (size_t i = 0; i < pieces.size(); ++i) {
      EXPECT_EQ(Utf8ToGbk(Text(pieces[i])), expected[static_cast<int>(i) + 1])
          << reply;
    }
  }
}

}  // namespace
}  // namespace feed
