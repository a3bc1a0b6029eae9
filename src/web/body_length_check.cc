/*
 * Decides from a response's raw header block whether its body came shorter than its Content-Length
 * announced. HEAD requests and statuses that carry no body are ruled out first. Then each header
 * line after the status line is scanned: any Transfer-Encoding line ends the check with false, and
 * only the first Content-Length counts.
 */
#include "web/body_length_check.h"

#include <string_view>

#include "text/ascii_case.h"
#include "text/ascii_number.h"
#include "web/status_code.h"

namespace feed {
namespace {

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         LowerAscii(text.substr(0, prefix.size())) == LowerAscii(prefix);
}


}  // namespace

bool BodyShorterThanAnnounced(const Text& rawHeaders, int64_t bodyLength,
                              bool headRequest) {
  if (headRequest) return false;
  std::string_view text = rawHeaders.view();
  size_t end = text.find("\r\n");
  std::string_view statusLine = text.substr(0, end);
  std::optional<int> code = StatusLineCode(statusLine);
  if (code && ((*code >= 100 && *code < 200) || *code == 204 || *code == 304)) {
    return false;
  }
  int64_t announced = -1;
  while (end != std::string_view::npos) {
    size_t start = end + 2;
    end = text.find("\r\n", start);
    std::string_view line = text.substr(start, end - start);
    if (StartsWithIgnoringCase(line, "Transfer-Encoding:")) return false;
    // A value WholeDecimal rejects, such as "5x", "-5" or a 19-digit number (as the tests show),
    // leaves -1. The comparison then never reports a short body.
    if (announced < 0 && StartsWithIgnoringCase(line, "Content-Length:"))
      announced =
          WholeDecimal(TrimSpacesAndTabs(line.substr(15)), 18).value_or(-1);
  }
  return announced > bodyLength;
}

}  // namespace feed
