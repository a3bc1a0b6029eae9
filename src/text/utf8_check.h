// Whether bytes are well-formed UTF-8, to tell a file an editor saved in
// UTF-8 from one saved in code page 936.
//
// Pure; any thread.

#ifndef FEED_COLLECTOR_TEXT_UTF8_CHECK_H_
#define FEED_COLLECTOR_TEXT_UTF8_CHECK_H_

#include <string_view>

namespace feed {

// True when every byte of |bytes| belongs to a complete, shortest-form
// UTF-8 sequence of a code point up to U+10FFFF that is not a surrogate.
// The empty text and plain ASCII are valid.
bool IsValidUtf8(std::string_view bytes);

}  // namespace feed

#endif  // FEED_COLLECTOR_TEXT_UTF8_CHECK_H_
