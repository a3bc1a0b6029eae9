// The process environment: the program's own directory, where its files
// live, and the current directory.

#ifndef FEED_COLLECTOR_TEXT_ENVIRONMENT_H_
#define FEED_COLLECTOR_TEXT_ENVIRONMENT_H_

#include "text/text_primitives.h"

namespace feed {

// The full path of the directory that holds the program file, taken once
// at the first call, without a trailing separator. On Windows the module's
// path (a program in a drive's root gives "C:"); elsewhere the executable's
// path. Empty when the system cannot tell.
Text ProgramDirectory();

// The folder that holds the record file and the seen-id file, without a
// trailing separator, decided once at the first call (ChooseDataDirectory
// is the rule): the program's own folder, unless the program is installed
// (in a system program folder, or one it may not write): then
// feed-collector in the user's data folder, %LOCALAPPDATA% on Windows,
// $XDG_DATA_HOME (default ~/.local/share) elsewhere, created at that first
// call when missing. A folder that cannot be created is still returned;
// writing the files there then fails visibly.
Text DataDirectory();

// Makes |directory| the process's current directory; false on failure.
bool ChangeCurrentDirectory(const Text& directory);

}  // namespace feed

#endif  // FEED_COLLECTOR_TEXT_ENVIRONMENT_H_
