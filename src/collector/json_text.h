// JSON string values as UTF-8: read out of a feed reply by their place, and
// written back as JSON strings, for the exports (record_exports.h).
//
// Pure; any thread.

#ifndef FEED_COLLECTOR_COLLECTOR_JSON_TEXT_H_
#define FEED_COLLECTOR_COLLECTOR_JSON_TEXT_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace feed {

// The text of a JSON string between its quotes, escapes kept.
struct RawJsonString {
  std::string_view raw;
  bool closed = false;  // its closing quote came before the text ended
};

// The string whose first character (just after its opening quote) is at
// |start| of |text|: up to the first quote that no backslash escapes, or
// to the end of |text| when none comes. Empty when |start| is past the end.
RawJsonString JsonStringAt(std::string_view text, size_t start);

// The JSON value at |start| of |text| as text: blanks before it skipped; a
// string decoded (DecodeJsonString); anything else (a number) up to the
// first ",", "}", "]" or blank. Empty when |start| is past the end.
std::string JsonValueTextAt(std::string_view text, size_t start);

// |raw| with JSON's escapes decoded, as well-formed UTF-8:
// - "\uD83D\uDE00" (a surrogate pair) is one character; a surrogate
//   without its partner is U+FFFD.
// - An escape that is none (an unknown letter, "\u" without four hex
//   digits) stays as it stands, backslash and all, unless |raw| was cut
//   short (|cut|) within it: an escape that the end of |raw| cuts off is
//   then left out.
// - Bytes that are not UTF-8 become U+FFFD, one for each.
// "\u0000" gives a zero byte.
std::string DecodeJsonString(std::string_view raw, bool cut);

// The character JSON's short escape with |letter| stands for ("n" a line
// feed, "\"" a quote); 0 when there is no such escape.
char JsonShortEscape(char letter);

// Appends |utf8| to |out| as a JSON string, its quotes included: the quote,
// the backslash and the control characters below U+0020 escaped ("\n",
// "\u001b"), everything else as it is.
void AppendJsonString(std::string& out, std::string_view utf8);

}  // namespace feed

#endif  // FEED_COLLECTOR_COLLECTOR_JSON_TEXT_H_
