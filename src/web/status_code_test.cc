/*
 * Table tests of both status readers, with each case's input traced so that a failure names it.
 */
#include "web/status_code.h"

#include <gtest/gtest.h>

namespace feed {
namespace {

TEST(StatusCodeTest, LeadingStatus) {
  struct Case {
    const char* text;
    std::optional<int> want;
  };
  // "701 Nothing listening" shows that the program's own error texts read as codes too.
  const Case cases[] = {
      {"500 Internal Server Error", 500},
      {"404", 404},
      {"4040 x", std::nullopt},
      {"40", std::nullopt},
      {"40x OK", std::nullopt},
      {"", std::nullopt},
      {"701 Nothing listening", 701},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(LeadingStatus(c.text), c.want);
  }
}

TEST(StatusCodeTest, StatusLineCode) {
  struct Case {
    const char* line;
    std::optional<int> want;
  };
  // These cover a code that ends the line, two digits, a non-digit and a line without a blank.
  const Case cases[] = {
      {"HTTP/1.1 302 Found", 302},
      {"HTTP/1.1 204", 204},
      {"HTTP/1.0 100 Continue", 100},
      {"HTTP/1.1 20", std::nullopt},
      {"HTTP/1.1 2x0 OK", std::nullopt},
      {"HTTP/1.1", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(StatusLineCode(c.line), c.want);
  }
}

}  // namespace
}  // namespace feed
