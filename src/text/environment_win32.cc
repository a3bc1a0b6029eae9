/*
 * Finds the module's folder and the data folder on Windows, each worked out once and kept in a
 * function-local static. The system gives UTF-16 paths; ChooseDataDirectory works on their UTF-8
 * form, and callers get Text through GbkFromWide. Whether the program's folder can be written is
 * tested by creating a file, the system program folders and LOCALAPPDATA come from known-folder
 * IDs, and a chosen folder other than the program's own is created.
 */
#include <windows.h>
// After <windows.h>:
#include <knownfolders.h>
#include <shlobj.h>

#include <string>
#include <vector>

#include "text/data_directory.h"
#include "text/environment.h"
#include "text/win32_strings.h"

namespace feed {
namespace {

std::wstring FindProgramPath() {
  std::wstring path(MAX_PATH, L'\0');
  while (true) {
    DWORD n = ::GetModuleFileNameW(nullptr, path.data(),
                                   static_cast<DWORD>(path.size()));
    if (n == 0) return std::wstring();
    // A path that does not fit comes back cut to the buffer's size, so only a count below the size
    // is the whole path: a 300-character path with a 260-character buffer gives 260, the buffer
    // grows to 520, and the second call gives 300.
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    path.resize(path.size() * 2);  // cut short: try a larger buffer
  }
  // For "C:\feed.exe" this leaves "C:".
  size_t backslash = path.rfind(L'\\');
  if (backslash == std::wstring::npos) return std::wstring();
  path.resize(backslash);
  return path;
}

const std::wstring& ProgramPath() {
  static const std::wstring path = FindProgramPath();
  return path;
}

std::string Utf8FromWide(std::wstring_view wide) {
  if (wide.empty()) return std::string();
  // The first call only measures the output; the second fills a buffer of that size.
  int size = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(),
                                   static_cast<int>(wide.size()), nullptr, 0,
                                   nullptr, nullptr);
  std::string utf8(static_cast<size_t>(size > 0 ? size : 0), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                        utf8.data(), size, nullptr, nullptr);
  return utf8;
}

std::wstring WideFromUtf8(std::string_view utf8) {
  if (utf8.empty()) return std::wstring();
  int size = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(),
                                   static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(size > 0 ? size : 0), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()),
                        wide.data(), size);
  return wide;
}

// A known folder's path in UTF-8; empty when the system has none.
std::string KnownFolder(REFKNOWNFOLDERID id) {
  PWSTR path = nullptr;
  std::string utf8;
  // KF_FLAG_DONT_VERIFY gives the path even when the folder does not exist; CoTaskMemFree runs
  // either way and accepts a null pointer.
  if (SUCCEEDED(::SHGetKnownFolderPath(id, KF_FLAG_DONT_VERIFY, nullptr,
                                       &path))) {
    utf8 = Utf8FromWide(path);
  }
  ::CoTaskMemFree(path);
  return utf8;
}

// Whether a file can be created in |folder|: the folder's access rights,
// a read-only medium and the process's privileges all have their say, as
// they will for the program's own files.
bool MayCreateFilesIn(const std::wstring& folder) {
  if (folder.empty()) return false;
  // The process id keeps two copies of the program from probing with the same name, and CREATE_NEW
  // fails rather than open a file already there.
  std::wstring probe = folder + L"\\.feed-collector-" +
                       std::to_wstring(::GetCurrentProcessId()) + L".tmp";
  // FILE_FLAG_DELETE_ON_CLOSE removes the probe at CloseHandle, so nothing is left behind.
  HANDLE file = ::CreateFileW(
      probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
      FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_HIDDEN |
          FILE_FLAG_DELETE_ON_CLOSE,
      nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  ::CloseHandle(file);
  return true;
}

Text FindDataDirectory() {
  const std::wstring& program = ProgramPath();
  std::string programUtf8 = Utf8FromWide(program);
  std::vector<std::string> programFolders = {
      KnownFolder(FOLDERID_ProgramFiles), KnownFolder(FOLDERID_ProgramFilesX86),
      KnownFolder(FOLDERID_ProgramFilesX64)};
  std::string user = KnownFolder(FOLDERID_LocalAppData);
  DataDirectoryFacts facts;
  facts.program_directory = programUtf8;
  facts.program_directory_writable = MayCreateFilesIn(program);
  // A folder the system does not have comes back empty and is left out of the list.
  for (const std::string& folder : programFolders) {
    if (!folder.empty()) facts.program_folders.push_back(folder);
  }
  facts.user_data_home = user;
  facts.separator = '\\';
  facts.ignores_case = true;
  std::string folder = ChooseDataDirectory(facts);
  // When the program's folder is chosen, its UTF-16 path is converted directly, without a round
  // trip through UTF-8.
  if (folder == programUtf8) return GbkFromWide(program);
  std::wstring wide = WideFromUtf8(folder);
  // Its parent is the user's own data folder, which exists.
  ::CreateDirectoryW(wide.c_str(), nullptr);
  return GbkFromWide(wide);
}

}  // namespace

Text ProgramDirectory() {
  static const Text directory = GbkFromWide(ProgramPath());
  return directory;
}

Text DataDirectory() {
  static const Text directory = FindDataDirectory();
  return directory;
}

bool ChangeCurrentDirectory(const Text& directory) {
  if (directory.empty()) return false;
  // "C:" alone names the drive's current directory; its root is meant.
  std::wstring wide = WideFromGbk(directory);
  if (wide.size() == 2 && wide[1] == L':') wide += L'\\';
  return ::SetCurrentDirectoryW(wide.c_str()) != 0;
}

}  // namespace feed
