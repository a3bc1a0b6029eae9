// The exports: every stored record also as a line of UTF-8 files that keep
// every character of the reply, for spreadsheets and scripts, beside the
// record file (which keeps code page 936, fields verbatim, "----" between
// them):
//   已去重复.jsonl  one JSON object a line, "\n" line ends:
//     {"user_name":"…","user_id":"…","photo_id":"…","caption":"…",
//      "time":"…","url":"…","collected_at":"2026-12-01T08:09:10+08:00"}
//   已去重复.csv    a byte-order mark and a header row, the same seven
//     columns, RFC 4180 quoting, CR LF line ends; the two ids as ="…", so
//     that a spreadsheet keeps every digit as text.
// Values come from the UTF-8 reply, each at the place its marker finds in
// the reply's piece (feed_record.h), JSON escapes decoded: a string runs to
// its closing quote, an id is the value after its marker, unquoted; a field
// the piece lacks is empty. The address is the record file's own.
//
// Pure; any thread.

#ifndef FEED_COLLECTOR_COLLECTOR_RECORD_EXPORTS_H_
#define FEED_COLLECTOR_COLLECTOR_RECORD_EXPORTS_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "collector/feed_record.h"
#include "text/text_primitives.h"

namespace feed {

// Which exports a start writes: the "export" setting, "none" (the default),
// "jsonl", "csv" or "jsonl,csv".
struct RecordExports {
  bool jsonl = false;
  bool csv = false;

  bool any() const { return jsonl || csv; }
  friend bool operator==(const RecordExports&, const RecordExports&) = default;
};

// "none", or "jsonl" and "csv" in any order joined by ",", blanks around
// each allowed, letter case ignored; nullopt for anything else.
std::optional<RecordExports> ParseRecordExports(std::string_view value);
// As the setting names it: "none", "jsonl", "csv" or "jsonl,csv".
std::string RecordExportsName(const RecordExports& exports);

// "\已去重复.jsonl" and "\已去重复.csv", behind the directory's name.
inline constexpr char kJsonlFileName[] =
    "\\\xD2\xD1\xC8\xA5\xD6\xD8\xB8\xB4.jsonl";
inline constexpr char kCsvFileName[] = "\\\xD2\xD1\xC8\xA5\xD6\xD8\xB8\xB4.csv";

// A record as the exports keep it, in UTF-8.
struct ExportRecord {
  std::string user_name;
  std::string user_id;
  std::string photo_id;
  std::string caption;
  std::string time;
  std::string url;

  friend bool operator==(const ExportRecord&, const ExportRecord&) = default;
};

// The fields of |piece|, a piece of the UTF-8 reply, whose record in code
// page 936 is |record| (ExtractFeedRecord of the piece converted).
ExportRecord ExtractExportRecord(std::string_view piece,
                                 const FeedRecord& record);

// The fields of |record| alone, for a record whose UTF-8 piece is not
// known: its code page 936 text in UTF-8 ("?" where the reply had a
// character code page 936 lacks), escapes decoded as above.
ExportRecord ExportRecordOf(const FeedRecord& record);

// The pieces of the UTF-8 |reply| cut at every "reco_reason", as SplitText
// cuts its code page 936 text: empty pieces kept, but none after a
// separator that ends the reply. Views into |reply|.
std::vector<std::string_view> ReplyPieces(std::string_view reply);

// The lines, each with its line end; |collectedAt| as LocalTimeNow gives
// it (local_time.h).
std::string JsonLine(const ExportRecord& record, std::string_view collectedAt);
std::string CsvLine(const ExportRecord& record, std::string_view collectedAt);
// What a new CSV file starts with: the byte-order mark and the header row.
inline constexpr char kCsvHead[] =
    "\xEF\xBB\xBFuser_name,user_id,photo_id,caption,time,url,collected_at"
    "\r\n";

}  // namespace feed

#endif  // FEED_COLLECTOR_COLLECTOR_RECORD_EXPORTS_H_
