/*
 * The pure rule for choosing the data folder, fed with platform facts. IsInside compares paths
 * with the separator and case rules from the facts, and ChooseDataDirectory uses it to decide
 * whether the program counts as installed.
 */
#include "text/data_directory.h"

#include "text/ascii_case.h"

namespace feed {
namespace {

constexpr std::string_view kFolderName = "feed-collector";

std::string WithoutTrailing(std::string path, char separator) {
  while (path.size() > 1 && path.back() == separator) path.pop_back();
  return path;
}

bool SameName(std::string_view a, std::string_view b, bool ignoresCase) {
  return ignoresCase ? LowerAscii(a) == LowerAscii(b) : a == b;
}

// Whether |path| is |folder| or lies inside it.
bool IsInside(std::string_view path, std::string folder,
              const DataDirectoryFacts& facts) {
  folder = WithoutTrailing(std::move(folder), facts.separator);
  if (folder.empty()) return false;
  // With equal lengths, the two are the same folder only if the names match.
  if (path.size() == folder.size()) {
    return SameName(path, folder, facts.ignores_case);
  }
  if (path.size() < folder.size() ||
      !SameName(path.substr(0, folder.size()), folder, facts.ignores_case)) {
    return false;
  }
  // A kept root such as "/" contains any path with that prefix. Otherwise the next byte must be a
  // separator, so "/usrlocal" is not inside "/usr".
  return folder.back() == facts.separator ||
         path[folder.size()] == facts.separator;
}

}  // namespace

std::string ChooseDataDirectory(const DataDirectoryFacts& facts) {
  std::string program(facts.program_directory);
  // A folder the process cannot write counts as installed even outside the program folders.
  bool installed = !facts.program_directory_writable;
  for (std::string_view folder : facts.program_folders) {
    if (IsInside(program, std::string(folder), facts)) installed = true;
  }
  if (!installed && !program.empty()) return program;
  std::string user =
      WithoutTrailing(std::string(facts.user_data_home), facts.separator);
  // With no known user folder, the program folder is returned, even when it is empty.
  if (user.empty()) return program;
  if (user.back() != facts.separator) user += facts.separator;
  return user + std::string(kFolderName);
}

std::string XdgDataHome(std::string_view xdg_data_home,
                        std::string_view home) {
  // A relative $XDG_DATA_HOME is ignored in favour of $HOME.
  if (xdg_data_home.starts_with('/')) {
    return WithoutTrailing(std::string(xdg_data_home), '/');
  }
  if (home.empty()) return std::string();
  std::string folder = WithoutTrailing(std::string(home), '/');
  // A home of "/" gives "/.local/share" rather than "//.local/share".
  if (folder == "/") folder.clear();
  return folder + "/.local/share";
}

}  // namespace feed
