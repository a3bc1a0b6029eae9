#include "web/system_entry_win32.h"

#include <windows.h>

#include <string>

#include "text/fatal_error.h"

namespace feed {
namespace {

// A system library by name from the system folder only: never one of the
// same name beside the program or in the current folder, where a download
// could have put it.
HMODULE LoadSystemLibrary(const char* library) {
  HMODULE module =
      ::LoadLibraryExA(library, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (module != nullptr || ::GetLastError() != ERROR_INVALID_PARAMETER) {
    return module;
  }
  // A Windows 7 without the update that brought the search flags: name the
  // file in the system folder in full instead.
  char folder[MAX_PATH];
  UINT length = ::GetSystemDirectoryA(folder, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return nullptr;
  std::string path = std::string(folder, length) + "\\" + library;
  return ::LoadLibraryExA(path.c_str(), nullptr, 0);
}

}  // namespace

void* FindSystemEntry(const char* library, const char* name) {
  HMODULE module = LoadSystemLibrary(library);
  FARPROC address = module ? ::GetProcAddress(module, name) : nullptr;
  if (address == nullptr) {
    FatalError(std::string("cannot find the function ") + name +
               " in the library " + library);
  }
  return reinterpret_cast<void*>(address);
}

bool LoadLibrariesFromSystemFolderOnly() {
  // Looked up by name: a Windows 7 without the update has no such entry.
  HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
  auto set_default = reinterpret_cast<BOOL(WINAPI*)(DWORD)>(
      reinterpret_cast<void*>(::GetProcAddress(kernel,
                                               "SetDefaultDllDirectories")));
  return set_default != nullptr &&
         set_default(LOAD_LIBRARY_SEARCH_SYSTEM32) != FALSE;
}

}  // namespace feed
