// A stand-in for a DLL that someone planted beside the program under a
// system library's name: if it is ever loaded, it leaves a file named
// "planted-library-loaded" beside itself.

#include <windows.h>

#include <string>

BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID) {
  if (reason != DLL_PROCESS_ATTACH) return TRUE;
  std::wstring path(MAX_PATH, L'\0');
  DWORD n = ::GetModuleFileNameW(self, path.data(), MAX_PATH);
  path.resize(n);
  path.resize(path.rfind(L'\\') + 1);
  path += L"planted-library-loaded";
  HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) ::CloseHandle(file);
  return TRUE;
}
