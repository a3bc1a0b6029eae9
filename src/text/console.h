// What a program started from a console or a scheduler has: its arguments
// and its standard output and error streams.
//
// Texts are the program's (code page 936); each platform converts them to
// what its consoles and files expect: UTF-8 on POSIX; on Windows a console
// gets the characters themselves (UTF-16), a file or pipe UTF-8, which
// every log reader and scheduler reads whatever the system's code page.

#ifndef FEED_COLLECTOR_TEXT_CONSOLE_H_
#define FEED_COLLECTOR_TEXT_CONSOLE_H_

#include <vector>

#include "text/text_primitives.h"

namespace feed {

// The arguments the program was started with, without its own name. POSIX
// takes them from |argc| and |argv| (as main receives them); Windows from
// the process's command line, whatever |argc| and |argv| say.
std::vector<Text> CommandLineArguments(int argc, char** argv);

// Writes |text| whole to standard output or standard error. A stream that
// is closed, or a program without one (a Windows program started without a
// console), loses it silently. Any thread; one call's text is never mixed
// with another's.
void WriteStandardOutput(const Text& text);
void WriteStandardError(const Text& text);

// True when standard error is a terminal (a console window) that shows a
// carriage return as a return to the line's start, rather than a file or a
// pipe.
bool StandardErrorIsTerminal();

// The width, in columns, of the terminal standard error shows on, as it is
// now (the user may resize it); 0 when it is no terminal or does not say.
// Any thread.
int StandardErrorColumns();

}  // namespace feed

#endif  // FEED_COLLECTOR_TEXT_CONSOLE_H_
