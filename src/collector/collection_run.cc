#include "collector/collection_run.h"

#include <utility>

#include "collector/feed_record.h"
#include "collector/fetch_outcome.h"
#include "collector/json_closed.h"
#include "collector/record_exports.h"
#include "text/code_page.h"

#ifndef FEED_API_HOST
#error "FEED_API_HOST must name the feed service's host (set by CMake)"
#endif

namespace feed {
namespace {

constexpr char kFeedPathAndQuery[] =
    "/rest/n/feed/list?type=7&lat=23.364088&lon=110.080621&ver=4.46&ud=0"
    "&sys=ANDROID_4.4.4&c=BAIDU&oc=BAIDU&net=WIFI&did=ANDROID_4f81b0c2d7e65a93"
    "&mod=Xiaomi%28MI+4LTE%29&app=0&language=zh-cn&country_code=CN"
    "&appver=4.46.1.1739";

constexpr char kFeedBody[] =
    "id=21&os=android&client_key=9b07a1e4&last=1049&count=20&token=&page=1"
    "&pcursor=&pv=false&mtype=2&type=7&sig=5f1c7a0b3e8d2946c0b7e15a9d3f6284";

constexpr char kPieceSeparator[] = "reco_reason";

}  // namespace

Text DefaultApiHost() { return Text(FEED_API_HOST); }

Text FeedRequestUrl(const Text& apiHost) {
  return ConcatText("http://", apiHost, kFeedPathAndQuery);
}

Text FeedRequestBody() { return Text(kFeedBody); }

void CollectionRun(MainWindow& window, RecordHandling& records,
                   RunStatus& status, const FeedAccess& access,
                   std::mutex& recordLock, const StopSignal& stop) {
  // The count is fixed when the run starts; the pause is read afresh after
  // every fetch.
  const int64_t fetches = TextToInt(window.EditText(EditBox::编辑框_采集次数));
  records.BeginRun();
  Text cookies = access.cookies;
  for (int64_t fetch = 1; fetch <= fetches && !stop.Requested(); ++fetch) {
    FetchReport report;
    auto started = std::chrono::steady_clock::now();
    ExchangeEnd end;
    end.url = access.url;
    Text reply = access.fetch(access.url, access.body, cookies,
                              report.statusText, stop, end);
    report.tooManyRedirects = end.tooManyRedirects;
    report.timedOut =
        std::chrono::steady_clock::now() - started >= access.timeout;
    // The last piece of a reply whose body broke off may hold a cut item;
    // so may a reply whose JSON is left open (a body ended early without an
    // error, as some HTTP services end a cut chunked reply). Judged on the
    // UTF-8 reply, whose multi-byte characters hold no ASCII bytes.
    report.cut = report.statusText == Text(kBodyReadFailedStatus) ||
                 !JsonClosed(reply.view());
    // The reply goes once it is cut into pieces: a large one is not held
    // twice while its records are handled, unless the exports take their
    // fields from it.
    const bool exporting = records.exports().any();
    TextArray pieces = SplitText(
        Utf8ToGbk(exporting ? reply : std::exchange(reply, Text())),
        kPieceSeparator);
    std::vector<std::string_view> utf8Pieces;
    if (exporting) utf8Pieces = ReplyPieces(reply.view());
    // Both are cut at the same places, unless a character outside code
    // page 936 turned into an ASCII look-alike of the separator; the
    // exports then take each record's own fields.
    const bool paired =
        utf8Pieces.size() == static_cast<size_t>(pieces.Count());
    int count = pieces.Count();
    if (count > 0) report.replyHead = pieces[1];
    if (report.cut && count > 0) --count;
    for (int piece = 1; piece <= count && !stop.Requested(); ++piece) {
      FeedRecord record = ExtractFeedRecord(pieces[piece]);
      if (!record.photo_id.empty()) ++report.items;
      if (exporting && paired && !record.photo_id.empty()) {
        ExportRecord exported = ExtractExportRecord(
            utf8Pieces[static_cast<size_t>(piece - 1)], record);
        records.HandleFeedRecord(record, &exported, recordLock);
      } else {
        records.HandleFeedRecord(record, recordLock);
      }
      status.ShowProgress();
    }
    // Nobody else gets the files during the pause otherwise.
    records.ReleaseFiles();
    // A failure is named by where it happened: the proxy, when every
    // connection goes there; after a redirect, the place redirected to.
    FetchOutcome outcome = JudgeFetch(
        report, access.server.empty() ? ServerOfUrl(end.url) : access.server);
    // A request broken off because the run is stopping did not fail.
    if (outcome.fed || !stop.Requested()) status.FetchEnded(outcome);
    if (stop.Requested()) break;
    access.pause(TextToInt(window.EditText(EditBox::编辑框_采集延时)), stop);
  }
  records.SaveSeenIds();
}

}  // namespace feed
