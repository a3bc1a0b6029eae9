// A curl command line, cut into words (shell_words.h), read as the request
// it would send: what a capture tool's "copy as cURL" gives.
//
// Pure; any thread.

#ifndef FEED_COLLECTOR_COLLECTOR_CURL_COMMAND_H_
#define FEED_COLLECTOR_COLLECTOR_CURL_COMMAND_H_

#include <string>
#include <vector>

#include "collector/shell_words.h"
#include "collector/user_request.h"

namespace feed {

struct CurlRead {
  RequestParts parts;
  // Empty when the command was read; otherwise why not, one line without a
  // line break that names the argument ("argument 5 (-k): ...") and never
  // repeats a value, at |errorLine|.
  std::string error;
  int errorLine = 0;
};

// |words|[0] is the program ("curl", "curl.exe", or a path to either).
// Taken: the URL (one, or --url), -X/--request, -H/--header (repeated; "Name:"
// with nothing after it is left out, "Name;" is the header with an empty
// value), -d/--data/--data-ascii/--data-binary/--data-raw (several joined
// by "&"), --json (its data, with JSON's Content-Type and Accept unless
// given), -b/--cookie (cookie text), -A/--user-agent, -e/--referer, -G/--get
// (the data goes into the query), -I/--head. Short options may be joined
// ("-sSL", "-XPOST").
// Ignored, since they only change what curl itself does with the reply or
// how it talks: -s -S -v -i -L -f -g -N -O -# --silent --show-error
// --verbose --include --location --fail --fail-with-body --globoff
// --no-buffer --remote-name --progress-bar --no-progress-meter --compressed
// --http1.0 --http1.1 --http2 --http2-prior-knowledge --path-as-is, and
// with their value -o --output -c --cookie-jar -m --max-time
// --connect-timeout --retry -w --write-out --max-redirs.
// Refused, each with its reason: -k/--insecure and --proxy-insecure (the
// certificate is always checked), -x/--proxy and -U/--proxy-user (the
// proxy setting says which), -u/--user, -F/--form, --data-urlencode,
// -T/--upload-file, data or a cookie read from a file (@file, a -b without
// "="), --resolve, --connect-to, --cacert, -E/--cert, --key, a second URL,
// and any other option.
CurlRead ReadCurlCommand(const std::vector<ShellWord>& words);

}  // namespace feed

#endif  // FEED_COLLECTOR_COLLECTOR_CURL_COMMAND_H_
