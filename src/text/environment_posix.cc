/*
 * Finds the program's folder through /proc/self/exe and the data folder by giving
 * ChooseDataDirectory the facts gathered here, each worked out once and kept in a function-local
 * static. Paths stay as std::string until ProgramDirectory and DataDirectory turn them into Text
 * with TextFromPosixPath; ChangeCurrentDirectory turns Text back with PosixPath.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "text/data_directory.h"
#include "text/environment.h"
#include "text/posix_path.h"

namespace feed {
namespace {

// The file-system path of the program's folder; empty when unknown.
std::string FindProgramPath() {
  std::string path(4096, '\0');
  ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
  // readlink adds no terminating null, and a result that fills the whole buffer may have been cut
  // short, so it counts as unknown.
  if (n <= 0 || static_cast<size_t>(n) >= path.size()) return std::string();
  path.resize(static_cast<size_t>(n));
  // For "/usr/bin/feed-collector" the last slash is at 8, leaving "/usr/bin".
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return std::string();
  path.resize(slash);
  return path;
}

const std::string& ProgramPath() {
  static const std::string path = FindProgramPath();
  return path;
}

const char* EnvironmentValue(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// Creates |path| and its missing parents, private to the user as XDG asks
// of new data folders; true when the folder exists afterwards.
bool MakeDirectories(const std::string& path) {
  if (path.empty()) return false;
  struct stat info;
  // An existing entry that is not a directory makes the whole call fail.
  if (::stat(path.c_str(), &info) == 0) return S_ISDIR(info.st_mode);
  size_t slash = path.rfind('/');
  // Parents are made first by recursion, stopping at the root (slash 0) or a name with no slash.
  if (slash != std::string::npos && slash > 0 &&
      !MakeDirectories(path.substr(0, slash))) {
    return false;
  }
  return ::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

Text FindDataDirectory() {
  const std::string& program = ProgramPath();
  DataDirectoryFacts facts;
  facts.program_directory = program;
  facts.program_directory_writable =
      !program.empty() && ::access(program.c_str(), W_OK) == 0;
  facts.program_folders = {"/usr", "/bin", "/sbin"};
  std::string user = XdgDataHome(EnvironmentValue("XDG_DATA_HOME"),
                                 EnvironmentValue("HOME"));
  facts.user_data_home = user;
  std::string folder = ChooseDataDirectory(facts);
  // The program's own folder is never created here; the result of MakeDirectories is ignored.
  if (folder != program) MakeDirectories(folder);
  return TextFromPosixPath(folder);
}

}  // namespace

Text ProgramDirectory() {
  static const Text directory = TextFromPosixPath(ProgramPath());
  return directory;
}

Text DataDirectory() {
  static const Text directory = FindDataDirectory();
  return directory;
}

bool ChangeCurrentDirectory(const Text& directory) {
  return !directory.empty() && ::chdir(PosixPath(directory).c_str()) == 0;
}

}  // namespace feed
