#include "collector/status_line.h"

#include <gtest/gtest.h>

#include <string>

#include "collector/main_window_form.h"
#include "text/code_page.h"

namespace feed {
namespace {

Text Gbk(const char* utf8) { return Utf8ToGbk(Text(utf8)); }

TEST(StatusLineTest, SaysTheRowsThenWhatFailed) {
  struct Case {
    int rows;
    RunFailures failures;
    const char* line;  // UTF-8
  } cases[] = {
      {0, {}, "采集到:0 条"},
      {1234, {}, "采集到:1234 条"},
      // A reason alone, without failed fetches, shows nothing.
      {5, {0, false, 0, Gbk("操作太快了")}, "采集到:5 条"},
      {35, {12, true, 0, Text()}, "采集到:35 条 未保存:12 条 去重复未保存"},
      {35,
       {0, false, 3, Gbk("操作太快了")},
       "采集到:35 条 请求失败:3 次(操作太快了)"},
      {0,
       {0, false, 1, Gbk("HTTP 500")},
       "采集到:0 条 请求失败:1 次(HTTP 500)"},
      // No room for a long reason: cut, and ended by an ellipsis.
      {0,
       {0, false, 3, Gbk("712 服务器未响应! (192.0.2.1:80)")},
       "采集到:0 条 请求失败:3 次(712 服务器未响应…)"},
      // No room at all: the count stays, the reason goes.
      {1000000,
       {1000000, true, 99999, Gbk("操作太快了")},
       "采集到:1000000 条 未保存:1000000 条 去重复未保存 请求失败:99999 次"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Text line = StatusLine(c.rows, c.failures);
    EXPECT_EQ(GbkToUtf8(line), c.line);
  }
}

TEST(StatusLineTest, AFailureReasonNeverTakesTheLineBeyondTheLabel) {
  std::string reason;
  for (int length = 0; length < 60; ++length) {
    SCOPED_TRACE(length);
    Text line = StatusLine(35, {0, false, 3, Text(reason)});
    EXPECT_LE(EstimatedWidth(line), form::kStatusLabel.width);
    // Double-byte characters stay whole, one more every other step.
    reason += length % 2 ? "\xB2\xD9" : "a";
  }
}

}  // namespace
}  // namespace feed
