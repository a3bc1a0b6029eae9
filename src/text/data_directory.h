// Where the program keeps its files: the rule, apart from the system calls
// that feed it, so that it can be tested with any inputs. One rule for
// every platform; each platform gathers its own facts.

#ifndef FEED_COLLECTOR_TEXT_DATA_DIRECTORY_H_
#define FEED_COLLECTOR_TEXT_DATA_DIRECTORY_H_

#include <string>
#include <string_view>
#include <vector>

namespace feed {

// What the rule looks at. Paths are byte strings in one encoding whose
// ASCII bytes are characters of their own (UTF-8 on every platform).
struct DataDirectoryFacts {
  // The folder that holds the program, and whether the process may write
  // there.
  std::string_view program_directory;
  bool program_directory_writable = false;
  // Folders that installed programs live in ("/usr", "/bin", "/sbin";
  // on Windows the Program Files folders). A program inside one of them
  // is installed even when the process may write there (root, or Wine).
  std::vector<std::string_view> program_folders;
  // The user's own data folder ($XDG_DATA_HOME or ~/.local/share, see
  // XdgDataHome; %LOCALAPPDATA% on Windows); empty when unknown.
  std::string_view user_data_home;
  // The path separator, and whether the file system ignores the case of
  // ASCII letters in names (Windows).
  char separator = '/';
  bool ignores_case = false;
};

// The folder for the files, without a trailing separator:
//   - the program's own folder when the program runs from a folder it may
//     write that is not inside one of the program folders (a build, an
//     unpacked archive);
//   - otherwise (installed) "feed-collector" in the user's data folder;
//   - the program's own folder again when that is unknown.
std::string ChooseDataDirectory(const DataDirectoryFacts& facts);

// The user's data folder on a POSIX system: $XDG_DATA_HOME when it is an
// absolute path, else $HOME/.local/share; empty when neither is known.
// |xdg_data_home| and |home| are the variables' values, empty when unset.
std::string XdgDataHome(std::string_view xdg_data_home, std::string_view home);

}  // namespace feed

#endif  // FEED_COLLECTOR_TEXT_DATA_DIRECTORY_H_
