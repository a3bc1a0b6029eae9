/*
 * Runs CollectionRun with ProductFeedAccess's real fetch and pause against the local test server,
 * checking what goes on the wire and what a run makes of the replies. The fixture wraps the
 * product fetch so that each call goes to one of the given server paths and records its reply and
 * status text. The window, status, record handling, lock and stop signal are fixture members,
 * shared by every run within a test.
 */
#include "collector/feed_access.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "collector/collection_run.h"
#include "collector/status_line.h"
#include "tests/support/fake_main_window.h"
#include "tests/support/http_test_server.h"
#include "tests/support/scratch_directory.h"

namespace feed {
namespace {

using namespace std::chrono_literals;

// The run with the real web request and wait, against the local test
// server. Each fetch may go to a path of its own; the replies are kept.
class FeedAccessTest : public TestServerTest {
 protected:
  FeedAccess Access(std::vector<std::string> paths,
                    const ProgramSettings& settings = {}) {
    FeedAccess access = ProductFeedAccess(settings);
    // The product fetch is kept and called with the test server's URL, so its method, headers,
    // cookies and proxy still apply.
    auto real = access.fetch;
    access.fetch = [this, paths, real](const Text&, const Text& body,
                                       Text& cookies, Text& statusText,
                                       const StopSignal& stop,
                                       ExchangeEnd& end) {
      // The number of replies so far, capped at the last path: fetch k goes to paths[k], and every
      // later fetch goes to the last path. The URL the run passes is ignored, and paths needs at
      // least one entry.
      size_t n = std::min(replies_.size(), paths.size() - 1);
      Text reply = real(TestServerUrl(paths[n]), body, cookies, statusText,
                        stop, end);
      replies_.push_back(reply);
      statuses_.push_back(statusText);
      return reply;
    };
    return access;
  }
  void RunWith(const FeedAccess& access) {
    CollectionRun(window_, records_, status_, access, lock_, stop_);
  }

  ScratchDirectory dir_;
  FakeMainWindow window_;
  // Members are built in declaration order: the status and the record handling take the window,
  // and the record handling also takes the directory's path, so those must be declared first.
  RunStatus status_{window_};
  RecordHandling records_{window_, status_, dir_.path()};
  std::mutex lock_;
  StopSignal stop_;
  std::vector<Text> replies_;
  std::vector<Text> statuses_;
};

TEST_F(FeedAccessTest, PostsTheBodyAndCarriesCookiesWithinARun) {
  window_.TypeEditText(EditBox::编辑框_采集次数, "3");
  window_.TypeEditText(EditBox::编辑框_采集延时, "0");
  // The first path echoes the request and the second sets cookies. The third reply must hold both
  // of those cookies, which shows that they were carried to the next fetch.
  RunWith(Access({"/echo", "/set-cookie", "/cookie-echo"}));
  ASSERT_EQ(replies_.size(), 3u);
  std::string echo(replies_[0].view());
  EXPECT_EQ(echo.rfind("POST /echo HTTP/1.1\r\n", 0), 0u) << echo;
  // The body must follow the blank line that ends the headers and must be the built-in request's
  // body.
  EXPECT_NE(echo.find("\r\n\r\n" + std::string(FeedRequestBody().view())),
            std::string::npos);
  EXPECT_NE(std::string(replies_[2].view()).find("a=1; b=2"), std::string::npos)
      << replies_[2];

  // The next run starts without them.
  replies_.clear();
  window_.TypeEditText(EditBox::编辑框_采集次数, "1");
  RunWith(Access({"/cookie-echo"}));
  ASSERT_EQ(replies_.size(), 1u);
  EXPECT_EQ(std::string(replies_[0].view()).find("a=1"), std::string::npos);
}

TEST_F(FeedAccessTest, SendsTheUserRequestWithItsCookiesUnderTheReplies) {
  ProgramSettings settings;
  settings.request.emplace();
  UserRequest& request = *settings.request;
  request.method = "PUT";
  // This URL ends up in access.url but is never reached, because Access sends every fetch to the
  // test server.
  request.url = "http://unused.invalid/";
  request.headers = {{"X-Sig", "abc"}, {"content-type", "application/json"}};
  request.cookies = "a=0; s=file";
  request.body = "{\"page\":1}";
  FeedAccess access = Access({"/echo", "/set-cookie", "/cookie-echo"}, settings);
  EXPECT_EQ(access.url, Text("http://unused.invalid/"));
  EXPECT_EQ(access.body, Text("{\"page\":1}"));
  window_.TypeEditText(EditBox::编辑框_采集次数, "3");
  window_.TypeEditText(EditBox::编辑框_采集延时, "0");
  RunWith(access);
  ASSERT_EQ(replies_.size(), 3u);
  std::string echo(replies_[0].view());
  EXPECT_EQ(echo.rfind("PUT /echo HTTP/1.1\r\n", 0), 0u) << echo;
  EXPECT_NE(echo.find("\r\nX-Sig: abc\r\n"), std::string::npos) << echo;
  // The test expects the file's lowercase header name to arrive as Content-Type.
  EXPECT_NE(echo.find("\r\nContent-Type: application/json\r\n"),
            std::string::npos)
      << echo;
  // The form type is not added beside the file's own.
  EXPECT_EQ(echo.find("x-www-form-urlencoded"), std::string::npos) << echo;
  EXPECT_NE(echo.find("\r\nCookie: a=0; s=file\r\n"), std::string::npos)
      << echo;
  EXPECT_NE(echo.find("\r\n\r\n{\"page\":1}"), std::string::npos) << echo;
  // The reply's a=1 replaces the file's a=0; the file's s stays.
  std::string cookies(replies_[2].view());
  EXPECT_NE(cookies.find("a=1"), std::string::npos) << cookies;
  EXPECT_NE(cookies.find("s=file"), std::string::npos) << cookies;
  EXPECT_EQ(cookies.find("a=0"), std::string::npos) << cookies;
}

TEST_F(FeedAccessTest, CutReplyKeepsItsStatusAndItsLastPieceIsLeftOut) {
  window_.TypeEditText(EditBox::编辑框_采集次数, "1");
  RunWith(Access({"/short"}));
  ASSERT_EQ(statuses_.size(), 1u);
  // The cut reply still carries its status text and the bytes that did arrive.
  EXPECT_EQ(statuses_[0], Text(kBodyReadFailedStatus));
  EXPECT_FALSE(replies_[0].empty());
  // Its only piece was the cut one: no row, and a failed fetch that says
  // why.
  EXPECT_EQ(window_.RowsNow(), 0);
  RunTally tally = status_.Tally();
  EXPECT_EQ(tally.fetchesFailed, 1);
  EXPECT_EQ(tally.lastFetchFailure.view().rfind(kBodyReadFailedStatus, 0), 0u);
  std::string shown(window_.LabelCaption(Label::透明标签3).view());
  std::string failed = StatusLine(0, {.fetchesFailed = 1}).str() + "(713 ";
  EXPECT_EQ(shown.rfind(failed, 0), 0u) << shown;
}

TEST_F(FeedAccessTest, StopBreaksOffAStalledRequestAndThePause) {
  window_.TypeEditText(EditBox::编辑框_采集次数, "2");
  std::thread stopper([this] {
    // The stop comes 300 ms into a fetch to a stalling path. The run must end within 5 s after
    // that one fetch, without making the second.
    std::this_thread::sleep_for(300ms);
    stop_.Request();
  });
  auto start = std::chrono::steady_clock::now();
  RunWith(Access({"/stall"}));
  stopper.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
  EXPECT_EQ(replies_.size(), 1u);

  // A long pause ends as soon as a stop is requested.
  StopSignal stop;
  std::thread later([&] {
    std::this_thread::sleep_for(100ms);
    stop.Request();
  });
  start = std::chrono::steady_clock::now();
  // A 60-second pause must end soon after the stop that comes 100 ms in.
  PauseBetweenFetches(60000, stop);
  later.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
}

}  // namespace
}  // namespace feed
