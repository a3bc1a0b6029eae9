/*
 * Checks BodyShorterThanAnnounced against a table of header blocks. Each case sets the received
 * byte count and the HEAD flag. A body counts as short only when a usable length is announced and
 * missed, the status allows a body, and no Transfer-Encoding line appears.
 */
#include "web/body_length_check.h"

#include <gtest/gtest.h>

namespace feed {
namespace {

TEST(BodyLengthCheckTest, ShortOnlyWhenALengthIsAnnouncedAndMissed) {
  struct Case {
    const char* name;
    const char* headers;
    // The number of body bytes actually received, compared against the announced length.
    int64_t body;
    bool head;
    bool want;
  };
  // Every block ends with a blank line. In "first length counts", 5 is announced and 4 received,
  // so the body is short even though a later header says 1. In "other statuses have bodies", 404
  // still expects its 5 bytes.
  const Case cases[] = {
      {"whole", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\n", 5, false,
       false},
      {"short", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\n", 4, false,
       true},
      {"longer than announced", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\n",
       9, false, false},
      {"name in any case, blanks around",
       "HTTP/1.1 200 OK\r\ncontent-length: \t 5 \r\n\r\n", 4, false, true},
      {"first length counts",
       "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Length: 1\r\n\r\n", 4,
       false, true},
      {"no length", "HTTP/1.1 200 OK\r\n\r\n", 0, false, false},
      {"not a number", "HTTP/1.1 200 OK\r\nContent-Length: 5x\r\n\r\n", 0,
       false, false},
      {"negative", "HTTP/1.1 200 OK\r\nContent-Length: -5\r\n\r\n", 0, false,
       false},
      {"too long a number",
       "HTTP/1.1 200 OK\r\nContent-Length: 1234567890123456789\r\n\r\n", 0,
       false, false},
      {"chunked", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n"
                  "Transfer-Encoding: chunked\r\n\r\n",
       0, false, false},
      {"head request", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\n", 0,
       true, false},
      {"1xx", "HTTP/1.1 101 Switching\r\nContent-Length: 5\r\n\r\n", 0,
       false, false},
      {"204", "HTTP/1.1 204 No Content\r\nContent-Length: 5\r\n\r\n", 0,
       false, false},
      {"304", "HTTP/1.1 304 Not Modified\r\nContent-Length: 5\r\n\r\n", 0,
       false, false},
      {"other statuses have bodies",
       "HTTP/1.1 404 Not Found\r\nContent-Length: 5\r\n\r\n", 0, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each header string is wrapped in a Text, as the function takes one.
    EXPECT_EQ(BodyShorterThanAnnounced(Text(c.headers), c.body, c.head),
              c.want);
  }
}

}  // namespace
}  // namespace feed
