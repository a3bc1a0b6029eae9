// Requests from outside to end the program: SIGINT (Ctrl+C) and SIGTERM on
// POSIX; Ctrl+C, Ctrl+Break, the console window's close, log-off and
// shut-down on Windows.

#ifndef FEED_COLLECTOR_TEXT_INTERRUPTS_H_
#define FEED_COLLECTOR_TEXT_INTERRUPTS_H_

#include <functional>

namespace feed {

// From now on such a request no longer ends the process at once: it calls
// |onInterrupt|, on a thread of its own (never in a signal handler), once
// for every request; the program then ends itself. Windows gives a program
// about 5 s after a console close, log-off or shut-down; the process must
// be gone by then.
//
// Call once, early: on POSIX before any other thread is started (the
// signals are blocked in the calling thread, and threads started later
// inherit that). False when it could not be set up; the requests then end
// the process as before.
bool HandleInterrupts(std::function<void()> onInterrupt);

}  // namespace feed

#endif  // FEED_COLLECTOR_TEXT_INTERRUPTS_H_
