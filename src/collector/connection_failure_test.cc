/*
 * Checks that WithConnectionFailure adds ": " and the words for an error number only to a numbered
 * failure status such as the send-failed one, and leaves the status untouched for numbers without
 * words, for the body-read-failed status, for real replies and for empty text. A table of cases is
 * run through one loop, then each number the header lists is checked for having words at all.
 */
#include "collector/connection_failure.h"

#include <gtest/gtest.h>

#include "web/web_request.h"

namespace feed {
namespace {

TEST(ConnectionFailureTest, NumberedErrorsGetTheWordsOfTheirCause) {
  // "711 发送请求失败!"
  const Text send_failed("711 \xB7\xA2\xCB\xCD\xC7\xEB\xC7\xF3\xCA\xA7\xB0\xDC!");
  // One expectation: the status the web request wrote, the error number beside it, and the exact
  // text WithConnectionFailure must return for the pair.
  struct Case {
    Text status;
    uint32_t code;
    Text expected;
  } cases[] = {
      {send_failed, 12045,
       ConcatText(send_failed, ": \xD6\xA4\xCA\xE9\xB2\xBB\xCA\xDC\xD0\xC5\xC8\xCE")},
      {send_failed, 12037,
       ConcatText(send_failed, ": ", Text(ConnectionFailureWords(12037)))},
      {send_failed, 12038,
       ConcatText(send_failed, ": ", Text(ConnectionFailureWords(12038)))},
      {send_failed, 12157,
       ConcatText(send_failed, ": ", Text(ConnectionFailureWords(12157)))},
      {send_failed, 12029,
       ConcatText(send_failed, ": \xCE\xDE\xB7\xA8\xC1\xAC\xBD\xD3")},
      // Nothing to add: the text stays as the web request wrote it.
      {send_failed, 0, send_failed},
      {send_failed, 12002, send_failed},
      {send_failed, 10060, send_failed},
      // The run compares this one as it is; replies are not touched.
      {Text(kBodyReadFailedStatus), 12030, Text(kBodyReadFailedStatus)},
      {Text(kBodyReadFailedStatus), 12045, Text(kBodyReadFailedStatus)},
      {Text("200 OK"), 12045, Text("200 OK")},
      {Text("407 Proxy Authentication Required"), 407,
       Text("407 Proxy Authentication Required")},
      {Text(), 12045, Text()},
  };
  for (const Case& c : cases) {
    // Labels any failing expectation with its status and number, so the failing table entry can be
    // found among the others.
    SCOPED_TRACE(c.status.str() + " " + std::to_string(c.code));
    EXPECT_EQ(WithConnectionFailure(c.status, c.code), c.expected);
  }
  // An empty result here would make WithConnectionFailure hand the status back unchanged, which
  // the table above could not tell from a number that is meant to add nothing.
  for (uint32_t code : {12037u, 12038u, 12045u, 12169u, 12170u, 12057u,
                        12175u, 12157u, 12007u, 12029u, 10061u, 407u}) {
    EXPECT_FALSE(ConnectionFailureWords(code).empty()) << code;
  }
}

}  // namespace
}  // namespace feed
