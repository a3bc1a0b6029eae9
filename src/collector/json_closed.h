// Whether a feed reply arrived whole, judged by its JSON alone: a body cut
// short without an error (some HTTP services end a cut body quietly) is
// recognised by the object it leaves open.
//
// Platform-free; safe on any thread.

#ifndef FEED_COLLECTOR_COLLECTOR_JSON_CLOSED_H_
#define FEED_COLLECTOR_COLLECTOR_JSON_CLOSED_H_

#include <string_view>

namespace feed {

// True when |text|, blanks (space, tab, CR, LF) aside at either end, is one
// JSON object or array whose braces and brackets pair up, counted outside
// strings (a backslash in a string escapes the byte after it), and whose
// last byte closes the first. Nothing else of JSON's grammar is checked.
// |text| is UTF-8, or any text whose bytes below 0x80 are always ASCII
// characters (not code page 936, whose second bytes can be "{" or "\").
// One pass over |text|.
bool JsonClosed(std::string_view text);

}  // namespace feed

#endif  // FEED_COLLECTOR_COLLECTOR_JSON_CLOSED_H_
