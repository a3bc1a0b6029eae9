/*
 * Tests CollectionRun against FakeFeed, a queue of canned replies behind a FeedAccess, with a fake
 * window, a RunStatus and a RecordHandling over a scratch directory. Each test types a fetch count
 * into the window, queues replies, runs the collection on the test's own thread and then checks
 * the list rows, the status label, the requests and pauses recorded, and the files left behind.
 * Hooks on the feed (onFetch) and on the window (SetOperationHook) let a test change the window or
 * request a stop at a chosen point inside a run.
 */
#include "collector/collection_run.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "collector/fetch_outcome.h"
#include "collector/status_line.h"
#include "tests/support/fake_main_window.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/whole_files.h"
#include "text/bytes.h"
#include "text/file_store.h"

namespace feed {
namespace {

// One feed item as the service writes it (UTF-8), ending with the key the
// run cuts replies at.
std::string Item(const std::string& id, const std::string& name = "u") {
  // The photo id appears twice, as the number and inside the video address, so tests can check
  // either column; user_id is 42 in every item.
  return "{\"user_name\":\"" + name + "\",\"user_id\":42,\"caption\":\"hi\","
         "\"time\":\"2026-12-01 08:09:10\",\"photo_id\":" + id +
         ",\"main_mv_url\":\"http://txmov2.a.yximgs.com/" + id +
         ".mp4\",\"main_mv_urls\":[],\"reco_reason\":\"r\"}";
}

// Every item is followed by a comma, the last one too, so the reply is not strict JSON: ids
// {"1","2"} end in "}, ]}". Reply({}) gives {"result":1,"feeds":[]}, which holds no separator.
std::string Reply(const std::vector<std::string>& ids) {
  std::string reply = "{\"result\":1,\"feeds\":[";
  for (const std::string& id : ids) reply += Item(id) + ",";
  return reply + "]}";
}

// "712 服务器未响应!", as a request to an address where nothing listens
// ends.
constexpr char kNothingListening[] =
    "712 \xB7\xFE\xCE\xF1\xC6\xF7\xCE\xB4\xCF\xEC\xD3\xA6!";

// The feed service as a run sees it: a queue of replies, and every request
// and pause recorded.
struct FakeFeed {
  // A queued reply; a brace list holding only the body keeps the 200 status and sets no cookie.
  struct Answer {
    std::string body;
    std::string status = "200 OK";
    std::string setCookie = {};  // merged into the run's cookies
  };
  // What the run passed in at one fetch; cookies is the value before that answer's cookie is
  // merged in.
  struct Request {
    Text url, body, cookies;
  };

  // Both lambdas capture this, so the FakeFeed must outlive every run handed this access; the
  // ExchangeEnd is left as it came.
  FeedAccess Access() {
    FeedAccess access;
    access.fetch = [this](const Text& url, const Text& body, Text& cookies,
                          Text& statusText, const StopSignal& stop,
                          ExchangeEnd&) {
      // Recorded before anything else, so a request counts even when it then fails, and onFetch
      // receives its own 1-based number.
      requests.push_back({url, body, cookies});
      // Runs before an answer is taken, so a test can change the window or request a stop while
      // the run is inside this fetch.
      if (onFetch) onFetch(static_cast<int>(requests.size()), stop);
      // An empty queue plays a server that does not answer: an empty body and the 712 status text,
      // which the run must count as a failed fetch.
      if (answers.empty()) {
        statusText = kNothingListening;
        return Text();
      }
      Answer answer = answers.front();
      answers.pop_front();
      // Cookies join with "; ": an empty jar plus "a=1" gives "a=1", and a later "b=2" makes it
      // "a=1; b=2".
      if (!answer.setCookie.empty()) {
        cookies = cookies.empty()
                      ? Text(answer.setCookie)
                      : ConcatText(cookies, "; ", answer.setCookie.c_str());
      }
      statusText = Text(answer.status);
      return Text(answer.body);
    };
    // Keeps only the requested length and returns at once, so no test sleeps through a pause.
    access.pause = [this](int32_t milliseconds, const StopSignal&) {
      pauses.push_back(milliseconds);
    };
    return access;
  }

  std::deque<Answer> answers;
  std::vector<Request> requests;
  std::vector<int32_t> pauses;
  // Called with the 1-based number of the fetch in progress and the run's stop signal.
  std::function<void(int fetch, const StopSignal& stop)> onFetch;
};

class CollectionRunTest : public testing::Test {
 protected:
  // Types into the fetch count box, which the run reads once at its start.
  void SetCount(const char* count) {
    window_.TypeEditText(EditBox::编辑框_采集次数, count);
  }
  void Run() {
    CollectionRun(window_, records_, status_, feed_.Access(), lock_, stop_);
  }
  // Column 3 of every row holds the photo id.
  std::vector<Text> PhotoIdsInRows() const {
    std::vector<Text> ids;
    for (const auto& row : window_.Rows()) ids.push_back(row[3]);
    return ids;
  }
  FileContents SeenIdFile() const {
    return ReadFileIfPresent(records_.SeenIdFilePath());
  }

  // Declaration order is construction order: status_ refers to window_ and records_ to window_,
  // status_ and dir_, so those must come first.
  ScratchDirectory dir_;
  FakeMainWindow window_;
  RunStatus status_{window_};
  RecordHandling records_{window_, status_, dir_.path()};
  FakeFeed feed_;
  std::mutex lock_;
  StopSignal stop_;
};

TEST(FeedRequestTest, FixedUrlAndBody) {
  std::string url(FeedRequestUrl().view());
  const std::string path =
      "/rest/n/feed/list?type=7&lat=23.364088&lon=110.080621&ver=4.46&ud=0"
      "&sys=ANDROID_4.4.4&c=BAIDU&oc=BAIDU&net=WIFI&did=ANDROID_"
      "4f81b0c2d7e65a93&mod=Xiaomi%28MI+4LTE%29&app=0&language=zh-cn"
      "&country_code=CN&appver=4.46.1.1739";
  ASSERT_EQ(url.rfind("http://", 0), 0u);
  std::string host = url.substr(7, url.size() - 7 - path.size());
  EXPECT_EQ(url.substr(7 + host.size()), path);
  // An IPv4 address on the default port.
  EXPECT_EQ(host.find_first_not_of("0123456789."), std::string::npos) << host;
  // Exactly three dots, as in a.b.c.d.
  EXPECT_EQ(std::count(host.begin(), host.end(), '.'), 3);
  EXPECT_EQ(FeedRequestBody(),
            Text("id=21&os=android&client_key=9b07a1e4&last=1049&count=20"
                 "&token=&page=1&pcursor=&pv=false&mtype=2&type=7"
                 "&sig=5f1c7a0b3e8d2946c0b7e15a9d3f6284"));
  // A FeedAccess made with no arguments already carries the fixed URL and body.
  FeedAccess defaults;
  EXPECT_EQ(defaults.url, FeedRequestUrl());
  EXPECT_EQ(defaults.body, FeedRequestBody());
}

// Fetch 1 answers ids 1 and 2, fetch 2 answers 2 and 3; the count typed up to 5 during fetch 1
// still gives only two requests.
TEST_F(CollectionRunTest, EveryPieceIsHandledAndEveryFetchPauses) {
  SetCount("2");
  feed_.answers = {{Reply({"1", "2"})}, {Reply({"2", "3"})}};
  feed_.onFetch = [&](int fetch, const StopSignal&) {
    // The count is read once; the pause after every fetch.
    if (fetch == 1) window_.TypeEditText(EditBox::编辑框_采集次数, "5");
    // The delay box is changed while fetch 2 is in progress.
    if (fetch == 2) window_.TypeEditText(EditBox::编辑框_采集延时, "250");
  };
  Run();
  ASSERT_EQ(feed_.requests.size(), 2u);
  for (const auto& request : feed_.requests) {
    EXPECT_EQ(request.url, FeedRequestUrl());
    EXPECT_EQ(request.body, FeedRequestBody());
  }
  // 10 is the delay box's value at fetch 1; 250 was typed during fetch 2 and used for the pause
  // after it, so each pause reads the box after its fetch.
  EXPECT_EQ(feed_.pauses, (std::vector<int32_t>{10, 250}));
  // Id 2 came in both replies yet takes one row.
  EXPECT_EQ(PhotoIdsInRows(), (std::vector<Text>{"1", "2", "3"}));
  EXPECT_EQ(window_.LabelCaption(Label::透明标签3), StatusLine(3));
  // The last of the three rows, index 2, was scrolled into view.
  EXPECT_TRUE(window_.IsRowInView(2));
  // Each id once, in the order it arrived, every line ending in CRLF.
  EXPECT_EQ(SeenIdFile().bytes, Bytes(std::string_view("1\r\n2\r\n3\r\n")));
}

// The reply's name is UTF-8; the row's column 1 holds it as code page 936 bytes.
TEST_F(CollectionRunTest, RepliesAreConvertedToCodePage936) {
  SetCount("1");
  feed_.answers = {{"{\"feeds\":[" + Item("7", "\xE4\xB8\xAD\xE6\x96\x87") + "]}"}};
  Run();
  ASSERT_EQ(window_.RowsNow(), 1);
  EXPECT_EQ(window_.Rows()[0][1], Text("\xD6\xD0\xCE\xC4"));  // 中文
}

// A count of zero, below zero, not a number or empty gives no fetch and no pause, yet the text of
// the seen-id box is still written out as the list. Each case has its own window and directory so
// no file carries over.
TEST_F(CollectionRunTest, CountThatGivesNoFetchStillSavesTheList) {
  for (const char* count : {"0", "-3", "abc", ""}) {
    SCOPED_TRACE(count);
    ScratchDirectory dir;
    FakeMainWindow window;
    RunStatus status(window);
    RecordHandling records(window, status, dir.path());
    window.TypeEditText(EditBox::编辑框_采集次数, count);
    window.TypeEditText(EditBox::编辑框_去重复, "9\r\n");
    FakeFeed feed;
    CollectionRun(window, records, status, feed.Access(), lock_, stop_);
    EXPECT_TRUE(feed.requests.empty());
    EXPECT_TRUE(feed.pauses.empty());
    FileContents saved = ReadFileIfPresent(records.SeenIdFilePath());
    EXPECT_EQ(saved.status, FileReadStatus::kRead);
    EXPECT_EQ(saved.bytes, Bytes(std::string_view("9\r\n")));
  }
}

// Cookies set by replies build up across the fetches of one run; the next run starts again from
// access.cookies, empty here, so its request (the fourth recorded) carries none.
TEST_F(CollectionRunTest, CookiesLastForOneRun) {
  SetCount("3");
  feed_.answers = {{Reply({}), "200 OK", "a=1"}, {Reply({}), "200 OK", "b=2"},
                   {Reply({})}};
  Run();
  ASSERT_EQ(feed_.requests.size(), 3u);
  EXPECT_EQ(feed_.requests[0].cookies, Text());
  EXPECT_EQ(feed_.requests[1].cookies, Text("a=1"));
  EXPECT_EQ(feed_.requests[2].cookies, Text("a=1; b=2"));

  SetCount("1");
  feed_.answers = {{Reply({})}};
  Run();
  EXPECT_EQ(feed_.requests[3].cookies, Text());
}

// With no answers queued both fetches fail, each is still followed by its pause, and the tally
// keeps the last reason with the server appended in parentheses.
TEST_F(CollectionRunTest, FailedRequestsAreCountedShownAndGoneAtTheNextRun) {
  SetCount("2");
  Run();  // no answers: both requests fail, and the run goes on
  EXPECT_EQ(feed_.requests.size(), 2u);
  EXPECT_EQ(feed_.pauses.size(), 2u);
  EXPECT_EQ(window_.RowsNow(), 0);
  RunTally tally = status_.Tally();
  EXPECT_EQ(tally.fetchesFailed, 2);
  EXPECT_EQ(tally.fetchesFed, 0);
  Text reason =
      ConcatText(kNothingListening, " (", ServerOfUrl(FeedRequestUrl()), ")");
  EXPECT_EQ(tally.lastFetchFailure, reason);
  // The status line puts the number and the address first.
  Text shortReason =
      ConcatText("712 ", ServerOfUrl(FeedRequestUrl()), " ",
                 Text(std::string_view(kNothingListening).substr(4)));
  // The short form puts 712 first, then the server, then the status text after its first four
  // bytes, "712 ".
  EXPECT_EQ(window_.LabelCaption(Label::透明标签3),
            StatusLine(
                0, {.fetchesFailed = 2, .lastFetchShortFailure = shortReason}));

  // The next run starts afresh, and a fed fetch shows the rows alone.
  feed_.answers = {{Reply({"1"})}};
  // The failure count is reset when the next run starts.
  SetCount("1");
  Run();
  EXPECT_EQ(status_.Tally().fetchesFailed, 0);
  EXPECT_EQ(status_.Tally().fetchesFed, 1);
  EXPECT_EQ(window_.LabelCaption(Label::透明标签3), StatusLine(1));
}

// A time-out of zero means every failed fetch took at least its whole time-out, so the reason
// gains the timed-out prefix ahead of the 712 text.
TEST_F(CollectionRunTest, ARequestThatTookItsWholeTimeOutTimedOut) {
  SetCount("1");
  FeedAccess access = feed_.Access();
  access.timeout = std::chrono::milliseconds(0);
  CollectionRun(window_, records_, status_, access, lock_, stop_);
  // "请求超时: "
  EXPECT_EQ(status_.Tally().lastFetchFailure.view().rfind(
                "\xC7\xEB\xC7\xF3\xB3\xAC\xCA\xB1: 712 ", 0),
            0u);
}

// Each case is a reply that yields at most one record; the status label must still end on the
// right line and be set at least once per piece plus once for the fetch.
TEST_F(CollectionRunTest, ReplyWithoutItemsStillRefreshesTheStatus) {
  struct Case {
    const char* name;
    std::string reply;
    std::vector<Text> rows;
    size_t pieces;
    RunTally failures;
  };
  const Case cases[] = {
      {"an error object",
       "{\"result\":2,\"error_msg\":\"busy\"}",
       {},
       1,
       {.fetchesFailed = 1, .lastFetchShortFailure = Text("busy")}},
      // An empty first piece and the item; what follows its separator is
      // left, for a reply that is no closed JSON object is not whole.
      {"beginning with the separator", "reco_reason" + Item("5"), {"5"}, 2, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory dir;
    FakeMainWindow window;
    RunStatus status(window);
    RecordHandling records(window, status, dir.path());
    window.TypeEditText(EditBox::编辑框_采集次数, "1");
    FakeFeed feed;
    feed.answers = {{c.reply}};
    std::vector<Text> captions;
    // Only the operation's name is counted, not the caption written.
    window.SetOperationHook([&](std::string_view operation) {
      if (operation == "SetLabelCaption") captions.emplace_back("set");
    });
    CollectionRun(window, records, status, feed.Access(), lock_, stop_);
    std::vector<Text> ids;
    for (const auto& row : window.Rows()) ids.push_back(row[3]);
    EXPECT_EQ(ids, c.rows);
    EXPECT_EQ(window.LabelCaption(Label::透明标签3),
              StatusLine(static_cast<int>(c.rows.size()), c.failures));
    // Once per piece and once when the fetch is told (and again at the
    // end while it shows a failure).
    EXPECT_GE(captions.size(), c.pieces + 1);
  }
}

// Only the final piece of a reply that is not a closed JSON object is held back; the pieces before
// it end at a reco_reason and are whole.
TEST_F(CollectionRunTest, LastPieceOfAReplyThatIsNotWholeIsNotHandled) {
  // The body broke off inside the third item's video address.
  std::string third = Item("345678");
  // The cut falls inside the third item's video address, before its separator.
  std::string cut = "{\"feeds\":[" + Item("1") + "," + Item("2") + "," +
                    third.substr(0, third.find("yximgs"));
  std::string whole = Reply({"1", "2", "345678"});
  // Broken off right after a "}" inside the third item: its last byte is
  // one, yet the reply is left open.
  std::string cutAfterBrace =
      "{\"feeds\":[" + Item("1") + "," + Item("2") + "," +
      "{\"user_name\":\"u2\",\"photo_id\":345678,\"ext_params\":{\"w\":720}";
  struct Case {
    const char* name;
    std::string body;
    const char* status;
    bool lastHandled;
  };
  // Whether the body broke off on a read error or ended early with 200 OK, the open third item is
  // dropped; blanks after the closing brace still leave the reply whole.
  const Case cases[] = {
      {"read broke off", cut, kBodyReadFailedStatus, false},
      {"ended early without an error", cut, "200 OK", false},
      {"ended early right after a \"}\"", cutAfterBrace, "200 OK", false},
      {"whole", whole, "200 OK", true},
      {"whole, blanks behind", whole + " \r\n\t", "200 OK", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory dir;
    FakeMainWindow window;
    RunStatus status(window);
    RecordHandling records(window, status, dir.path());
    FakeFeed feed;
    window.TypeEditText(EditBox::编辑框_采集次数, "1");
    feed.answers = {{c.body, c.status}};
    CollectionRun(window, records, status, feed.Access(), lock_, stop_);
    std::vector<FakeMainWindow::Row> rows = window.Rows();
    // Items 1 and 2 make rows in every case, so the last row tells whether the third was handled.
    ASSERT_GE(rows.size(), 2u);
    EXPECT_EQ(rows.back()[3], Text(c.lastHandled ? "345678" : "2"));
  }
}

// With the box unchecked every piece gets a row, listed ids and duplicates included, no record
// file is written, and the seen-id list is saved unchanged.
TEST_F(CollectionRunTest, UncheckedRunShowsAllButStillSavesTheList) {
  window_.TypeEditText(EditBox::编辑框_去重复, "1\r\n");
  window_.SetChecked(false);
  SetCount("2");
  feed_.answers = {{Reply({"1", "2"})}, {Reply({"2"})}};
  Run();
  EXPECT_EQ(PhotoIdsInRows(), (std::vector<Text>{"1", "2", "2"}));
  EXPECT_EQ(ReadFileIfPresent(records_.RecordFilePath()).status,
            FileReadStatus::kMissing);
  EXPECT_EQ(SeenIdFile().bytes, Bytes(std::string_view("1\r\n")));
}

// The stop comes during fetch 3: its queued reply is not turned into rows and no pause follows it,
// leaving two pauses and the ids of fetches 1 and 2.
TEST_F(CollectionRunTest, StopDuringAFetchEndsTheRunAndSavesTheList) {
  SetCount("100");
  for (int i = 0; i < 100; ++i) feed_.answers.push_back({Reply({std::to_string(i)})});
  feed_.onFetch = [&](int fetch, const StopSignal&) {
    if (fetch == 3) stop_.Request();  // the window closed meanwhile
  };
  Run();
  EXPECT_EQ(feed_.requests.size(), 3u);
  EXPECT_EQ(feed_.pauses.size(), 2u);
  EXPECT_EQ(PhotoIdsInRows(), (std::vector<Text>{"0", "1"}));
  EXPECT_EQ(SeenIdFile().bytes, Bytes(std::string_view("0\r\n1\r\n")));
}

// The stop comes inside the second row insert; that record still gets its row, record line and
// seen id, the third gets none, and no pause is taken.
TEST_F(CollectionRunTest, StopDuringARecordFinishesThatRecordOnly) {
  SetCount("1");
  feed_.answers = {{Reply({"1", "2", "3"})}};
  int inserts = 0;
  window_.SetOperationHook([&](std::string_view operation) {
    if (operation == "InsertRow" && ++inserts == 2) stop_.Request();
  });
  Run();
  std::vector<FakeMainWindow::Row> rows = window_.Rows();
  ASSERT_EQ(rows.size(), 2u);
  // Column 6 holds the video address.
  EXPECT_EQ(rows[1][6], Text("http://txmov2.a.yximgs.com/2.mp4"));
  EXPECT_EQ(window_.LabelCaption(Label::透明标签3), StatusLine(2));
  EXPECT_TRUE(feed_.pauses.empty());
  Bytes records = ReadWholeFile(records_.RecordFilePath());
  // Two records, two newline-ended lines in the record file.
  EXPECT_EQ(std::count(records.view().begin(), records.view().end(), '\n'), 2);
  EXPECT_EQ(SeenIdFile().bytes, Bytes(std::string_view("1\r\n2\r\n")));
}

}  // namespace
}  // namespace feed

namespace feed {
namespace {

// The same replies with and without the exports: the record file is the
// same, and the exports hold what the reply held, every character.
TEST(CollectionRunExportsTest, ExportsKeepTheRepliesOwnCharacters) {
  // A four-byte UTF-8 character that code page 936 cannot hold.
  const std::string grin = "\xF0\x9F\x98\x80";
  // Three items: one with the raw character and an id too large for 32 bits, one with the same
  // character as a JSON surrogate-pair escape, and one cut after 40 bytes.
  std::string items = Item("5230948571230948571", "a" + grin) + "," +
                      Item("7", "b\\ud83d\\ude00") + "," +
                      Item("8", "cut").substr(0, 40);
  // The reply breaks off inside its last item: that piece is not handled.
  std::string reply = "{\"result\":1,\"feeds\":[" + items;
  Bytes recordFiles[2];
  // Runs once without and once with both exports, each in a fresh directory.
  for (bool exporting : {false, true}) {
    ScratchDirectory dir;
    FakeMainWindow window;
    RunStatus status(window);
    RecordHandling records(window, status, dir.path(), DiskFiles(),
                           RecordExports{exporting, exporting});
    FakeFeed feed;
    feed.answers = {{reply}};
    window.TypeEditText(EditBox::编辑框_采集次数, "1");
    std::mutex lock;
    StopSignal stop;
    CollectionRun(window, records, status, feed.Access(), lock, stop);
    // Indexed by the bool: 0 without exports, 1 with.
    recordFiles[exporting] = ReadWholeFile(records.RecordFilePath());
    if (!exporting) {
      EXPECT_FALSE(dir.Exists("\xD2\xD1\xC8\xA5\xD6\xD8\xB8\xB4.jsonl"));
      continue;
    }
    std::string jsonl(ReadWholeFile(records.JsonlFilePath()).view());
    std::vector<std::string> names;
    // Collects each user_name value in the JSON lines file; 13 is the length of the "user_name":"
    // prefix searched for.
    for (size_t at = 0; (at = jsonl.find("\"user_name\":\"", at)) !=
                        std::string::npos;) {
      at += 13;
      names.push_back(jsonl.substr(at, jsonl.find('"', at) - at));
    }
    // The escaped pair and the raw character come out as the same UTF-8 bytes.
    EXPECT_EQ(names, (std::vector<std::string>{"a" + grin, "b" + grin}));
    // The long id is written as a JSON string, every digit kept.
    EXPECT_NE(jsonl.find("\"photo_id\":\"5230948571230948571\""),
              std::string::npos);
    std::string csv(ReadWholeFile(records.CsvFilePath()).view());
    // The CSV begins with the UTF-8 byte order mark and then its header.
    EXPECT_EQ(csv.rfind("\xEF\xBB\xBFuser_name,", 0), 0u);
    // Numbers appear as ="42" inside a quoted field, their inner quotes doubled.
    EXPECT_NE(csv.find("a" + grin + ",\"=\"\"42\"\"\",\"=\"\"5230948571230948571"),
              std::string::npos);
  }
  // The exports leave the record file byte for byte the same.
  EXPECT_EQ(recordFiles[0], recordFiles[1]);
  // Fields join with "----"; the character code page 936 lacks becomes two question marks.
  EXPECT_NE(recordFiles[0].view().find("a??" "----42----5230948571230948571"),
            std::string::npos);
}

}  // namespace
}  // namespace feed
