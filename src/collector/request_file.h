// The request file: one feed request the user captured (a capture tool's
// "copy raw request" or "copy as cURL"), saved to be sent in place of the
// built-in one.
//
// Pure; any thread.

#ifndef FEED_COLLECTOR_COLLECTOR_REQUEST_FILE_H_
#define FEED_COLLECTOR_COLLECTOR_REQUEST_FILE_H_

#include <string>
#include <string_view>

#include "collector/user_request.h"

namespace feed {

struct RequestFileRead {
  UserRequest request;
  // Empty when the file was read; otherwise the refusal, one line without a
  // line break, "<name> line <n>: <reason>", that never repeats a header
  // value, a cookie or the body.
  std::string error;
};

// Reads |bytes|, the whole file, shown in errors as |name|; a leading UTF-8
// byte-order mark is skipped and the bytes are otherwise sent as they are.
// A file whose first word is curl (curl.exe, or a path to either) is a curl
// command (curl_command.h), in the cmd form when LooksLikeCmdForm says so,
// else in the bash form. Any other file is a raw HTTP request, lines ending
// in LF or CRLF, blank lines before it skipped:
//   - the request line "METHOD TARGET HTTP/x", the target a URL
//     (absolute-form) or a path starting with "/" (origin-form);
//   - header lines "Name: value" up to a blank line or the file's end (a
//     folded line, starting with a blank, is refused). In origin-form the
//     Host header (or HTTP/2's ":authority") names the host, and the scheme
//     is ":scheme" when given, else http for a Host ending in ":80" and
//     https for any other;
//   - the body: every byte after the blank line. When the file names a
//     Content-Length and the body is that long but for line breaks after
//     it (an editor's), they are left out; a body of line breaks alone is
//     empty. A chunked body is refused.
// Then FinishUserRequest's rules hold.
RequestFileRead ReadRequestFile(std::string_view name, std::string_view bytes);

}  // namespace feed

#endif  // FEED_COLLECTOR_COLLECTOR_REQUEST_FILE_H_
