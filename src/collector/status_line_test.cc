#include "collector/status_line.h"

#include <gtest/gtest.h>

#include <string>

#include "text/code_page.h"

namespace feed {
namespace {

Text Gbk(const char* utf8) { return Utf8ToGbk(Text(utf8)); }

// A label's font where every byte of code page 936 is one pixel: a
// double-byte character is two, as wide as two digits.
int BytesWide(const Text& text) { return static_cast<int>(text.view().size()); }

TEST(StatusLineTest, SaysTheRowsThenWhatFailed) {
  struct Case {
    int rows;
    RunTally failures;
    const char* line;  // UTF-8
  } cases[] = {
      {0, {}, "采集到:0 条"},
      {1234, {}, "采集到:1234 条"},
      // A reason alone, without failed fetches, shows nothing.
      {5, {.lastFetchShortFailure = Gbk("操作太快了")}, "采集到:5 条"},
      {35,
       {.unstored = 12, .seenIdsUnstored = true},
       "采集到:35 条 未保存:12 条 去重复未保存"},
      {35,
       {.fetchesFailed = 3, .lastFetchShortFailure = Gbk("操作太快了")},
       "采集到:35 条 请求失败:3 次(操作太快了)"},
      {0,
       {.fetchesFailed = 1, .lastFetchShortFailure = Gbk("HTTP 500")},
       "采集到:0 条 请求失败:1 次(HTTP 500)"},
      // Never cut here, however long.
      {0,
       {.fetchesFailed = 3,
        .lastFetchShortFailure =
            Gbk("711 192.0.2.1:80 发送请求失败! 发送请求失败!")},
       "采集到:0 条 请求失败:3 次(711 192.0.2.1:80 发送请求失败! "
       "发送请求失败!)"},
      {1000000,
       {.unstored = 1000000,
        .seenIdsUnstored = true,
        .fetchesFailed = 99999,
        .lastFetchShortFailure = Gbk("操作太快了")},
       "采集到:1000000 条 未保存:1000000 条 去重复未保存 请求失败:99999 "
       "次(操作太快了)"},
      // A failed fetch without a reason has no brackets.
      {2, {.fetchesFailed = 1}, "采集到:2 条 请求失败:1 次"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Text line = StatusLine(c.rows, c.failures);
    EXPECT_EQ(GbkToUtf8(line), c.line);
  }
}

TEST(StatusLineTest, FitsTheLabelCountsFirst) {
  // "采集到:0 条 请求失败:3 次" is 25 bytes wide; the whole line 37.
  const char* one = "采集到:0 条 请求失败:3 次(操作太快了)";
  // 52 bytes before the reason.
  const char* three =
      "采集到:35 条 未保存:12 条 去重复未保存 请求失败:3 次(操作太快了)";
  struct Case {
    const char* line;  // UTF-8
    int room;
    const char* shown;  // UTF-8
  } cases[] = {
      {"采集到:0 条", 11, "采集到:0 条"},
      {"采集到:0 条", 3, "采集到:0 条"},  // nothing to cut
      {one, 37, one},
      {one, 36, "采集到:0 条 请求失败:3 次(操作太…)"},
      {one, 34, "采集到:0 条 请求失败:3 次(操作…)"},
      {one, 31, "采集到:0 条 请求失败:3 次(操…)"},
      // Not even one character after the whole count: fewer words for it.
      {one, 30, "采集到:0 条 请求失败:3(操作…)"},
      {one, 25, "采集到:0 条 失败:3(操…)"},
      // No room for the reason at all: the count stays, the brackets go.
      {one, 20, "采集到:0 条 失败:3"},
      {one, 5, "采集到:0 条 失败:3"},
      // Cut at a character's start, never inside a double-byte one.
      {"采集到:0 条 请求失败:3 次(a太bcd)", 31, "采集到:0 条 请求失败:3 次(a…)"},
      {"采集到:0 条 请求失败:3 次(a太bcd)", 32, "采集到:0 条 请求失败:3 次(a太…)"},
      // No blank before the ellipsis.
      {"采集到:0 条 请求失败:3 次(711 a:9 发送)", 38,
       "采集到:0 条 请求失败:3 次(711 a:9…)"},
      // Brackets inside the reason are the reason's own.
      {"采集到:0 条 请求失败:3 次(712 x (192.0.2.1:80))", 37,
       "采集到:0 条 请求失败:3 次(712 x (1…)"},
      // Every count stays visible, before any of the reason.
      {three, 60, "采集到:35 条 未保存:12 条 去重复未保存 请求失败:3 次(操作…)"},
      {three, 55, "采集到:35 条 未保存:12 去重复未保存 请求失败:3(操作…)"},
      {three, 48, "采集到:35 条 未存:12 去重未存 失败:3(操作太快了)"},
      {three, 45, "采集到:35 条 未存:12 去重未存 失败:3(操作…)"},
      {three, 40, "采集到:35 条 未存:12 去重未存 失败:3"},
      {"采集到:35 条 未保存:12 条 去重复未保存", 30,
       "采集到:35 条 未存:12 去重未存"},
      {"采集到:35 条 未保存:12 条 去重复未保存", 35,
       "采集到:35 条 未保存:12 去重复未保存"},
      // A failed fetch without a reason.
      {"采集到:0 条 请求失败:3 次", 22, "采集到:0 条 请求失败:3"},
      // Not a status line: left alone.
      {"x(yyyyyyyyyyyyyyy)", 5, "x(yyyyyyyyyyyyyyy)"},
      {"采集到:0 条 请求失败:x 次(a)", 5, "采集到:0 条 请求失败:x 次(a)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.line) + " in " + std::to_string(c.room));
    Text shown = FitStatusLine(Gbk(c.line), c.room, BytesWide);
    EXPECT_EQ(GbkToUtf8(shown), c.shown);
  }
}

TEST(StatusLineTest, ACutReasonIsTheLongestThatFitsAndEndsInAnEllipsis) {
  std::string reason;
  for (int i = 0; i < 150; ++i) reason += i % 3 == 1 ? "\xB2\xD9" : "W";
  Text line = StatusLine(35, {.unstored = 2,
                              .seenIdsUnstored = true,
                              .fetchesFailed = 3,
                              .lastFetchShortFailure = Text(reason)});
  // The counts in their three forms.
  const Text heads[] = {
      Gbk("采集到:35 条 未保存:2 条 去重复未保存 请求失败:3 次"),
      Gbk("采集到:35 条 未保存:2 去重复未保存 请求失败:3"),
      Gbk("采集到:35 条 未存:2 去重未存 失败:3"),
  };
  for (int room = 0; room < BytesWide(line) + 2; ++room) {
    SCOPED_TRACE(room);
    Text shown = FitStatusLine(line, room, BytesWide);
    if (shown == line) {
      EXPECT_LE(BytesWide(shown), room);
      continue;
    }
    if (shown == heads[2]) continue;  // the shortest, even when too wide
    EXPECT_LE(BytesWide(shown), room);
    const Text* head = nullptr;
    for (const Text& h : heads) {
      if (shown.view().rfind(h.view(), 0) == 0) head = &h;
    }
    ASSERT_NE(head, nullptr) << GbkToUtf8(shown);
    if (shown == *head) {
      // Not even the brackets, one character and the ellipsis fit.
      EXPECT_GT(BytesWide(heads[2]) + 5, room);
      continue;
    }
    std::string_view text = shown.view();
    EXPECT_EQ(text.substr(text.size() - 3), "\xA1\xAD)");
    // One more character would not have fitted.
    EXPECT_GT(BytesWide(shown) + 2, room);
  }
}

}  // namespace
}  // namespace feed
