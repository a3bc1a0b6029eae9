// A window program's usage error, shown where a user who started the
// program from a desktop (a shortcut, a menu entry) sees it: standard error
// goes nowhere there.
//
// Implementations: a message box (usage_error_notice_win32.cc), a GTK
// dialog (usage_error_notice_gtk.cc).

#ifndef FEED_COLLECTOR_COLLECTOR_USAGE_ERROR_NOTICE_H_
#define FEED_COLLECTOR_COLLECTOR_USAGE_ERROR_NOTICE_H_

#include "text/text_primitives.h"

namespace feed {

// The title of the box or dialog.
inline constexpr char kUsageErrorTitle[] = "feed-collector: bad command line";

// Shows |message| (code page 936, lines ended by "\n") in a modal box or
// dialog titled kUsageErrorTitle and returns once the user closed it. On
// the thread that starts the program, before any window of its own; does
// nothing when no display can be opened.
void ShowUsageErrorNotice(const Text& message);

}  // namespace feed

#endif  // FEED_COLLECTOR_COLLECTOR_USAGE_ERROR_NOTICE_H_
