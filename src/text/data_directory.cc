#include "text/data_directory.h"

namespace feed {
namespace {

constexpr std::string_view kFolderName = "feed-collector";

// Folders a package installs programs into. Even a process that may write
// there (root) keeps its files out of them.
bool IsSystemProgramFolder(std::string_view folder) {
  for (std::string_view system : {"/usr", "/bin", "/sbin"}) {
    if (folder == system) return true;
    if (folder.size() > system.size() && folder.starts_with(system) &&
        folder[system.size()] == '/') {
      return true;
    }
  }
  return false;
}

std::string WithoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

}  // namespace

std::string ChooseDataDirectory(const DataDirectoryFacts& facts) {
  std::string program(facts.program_directory);
  bool installed = !facts.program_directory_writable ||
                   IsSystemProgramFolder(facts.program_directory);
  if (!installed && !program.empty()) return program;
  if (facts.xdg_data_home.starts_with('/')) {
    return WithoutTrailingSlashes(std::string(facts.xdg_data_home)) + "/" +
           std::string(kFolderName);
  }
  if (!facts.home.empty()) {
    std::string home = WithoutTrailingSlashes(std::string(facts.home));
    if (home == "/") home.clear();
    return home + "/.local/share/" + std::string(kFolderName);
  }
  return program;
}

}  // namespace feed
