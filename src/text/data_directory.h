// Where the POSIX program keeps its two files: the rule, apart from the
// system calls that feed it, so that it can be tested with any inputs.

#ifndef FEED_COLLECTOR_TEXT_DATA_DIRECTORY_H_
#define FEED_COLLECTOR_TEXT_DATA_DIRECTORY_H_

#include <string>
#include <string_view>

namespace feed {

// What the rule looks at: the folder that holds the program, whether the
// process may write there, and the environment's XDG_DATA_HOME and HOME
// (empty when unset).
struct DataDirectoryFacts {
  std::string_view program_directory;
  bool program_directory_writable = false;
  std::string_view xdg_data_home;
  std::string_view home;
};

// The folder for the files, as a file-system path without a trailing
// slash:
//   - the program's own folder when the program runs from a folder it may
//     write that is not one of the system's program folders (a build, an
//     unpacked archive);
//   - otherwise (installed, as in /usr/bin) "feed-collector" in
//     $XDG_DATA_HOME when that is an absolute path, else in
//     $HOME/.local/share;
//   - the program's own folder again when neither is known.
std::string ChooseDataDirectory(const DataDirectoryFacts& facts);

}  // namespace feed

#endif  // FEED_COLLECTOR_TEXT_DATA_DIRECTORY_H_
