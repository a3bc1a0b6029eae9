// The web request's last step on a reply: when the reply's head declares a
// character set in an HTML meta tag, the reply is decoded with it.

#ifndef FEED_COLLECTOR_WEB_CHARSET_STEP_H_
#define FEED_COLLECTOR_WEB_CHARSET_STEP_H_

#include <string>

#include "text/text_primitives.h"
#include "web/regex_matcher.h"

namespace feed {

// The reply as text: |body| up to its first zero byte, unless the first
// 1024 bytes of that text declare a character set in an HTML meta tag: it
// searches them for "<meta", then the nearest "charset=", at most one
// non-word character, and a name of letters, digits, "_" and "-" (letter
// case ignored; a name cut by the 1024-byte limit is taken as far as it
// goes). For a name of KnownCharsets, the result is |body| decoded from
// that charset into code page 936 instead, when decoding gives anything.
// Whenever the search ran, the calling thread's waiting window messages are
// dispatched (ProcessEvents) afterwards.
//
// Takes |body| by value so that a caller who needs it no more can move it
// in: a reply's text is usually its body, and a long one is not copied.
// Uses |matcher| (Create, then SubmatchText) and leaves the search's
// matches in it. Runs on the matcher's thread; COM must be entered there,
// which the matcher itself does.
Text ReplyText(RegexMatcher& matcher, std::string body);

}  // namespace feed

#endif  // FEED_COLLECTOR_WEB_CHARSET_STEP_H_
