// The HTTP status code, read from a status line as the server sent it
// ("HTTP/1.1 302 Found") or from a status text as the web request reports
// it ("500 Internal Server Error", web_request.h).
//
// Pure; any thread.

#ifndef FEED_COLLECTOR_WEB_STATUS_CODE_H_
#define FEED_COLLECTOR_WEB_STATUS_CODE_H_

#include <optional>
#include <string_view>

namespace feed {

// The three digits a status text starts with, followed by a blank or its
// end; nullopt otherwise.
std::optional<int> LeadingStatus(std::string_view statusText);

// The three digits after a status line's first blank; nullopt when there
// are not three there.
std::optional<int> StatusLineCode(std::string_view statusLine);

}  // namespace feed

#endif  // FEED_COLLECTOR_WEB_STATUS_CODE_H_
