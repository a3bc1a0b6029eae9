// Holds a file open the way another Windows program holds one it is busy
// with: read and write access, no sharing, so that every other open of the
// file fails with a sharing violation until this program lets go.
//
//   file_holder.exe FILE RELEASE-FILE
//
// Prints "held" once the file is open, then keeps it open until
// RELEASE-FILE exists, closes it and exits 0. Exits 1 when FILE cannot be
// opened. The end-to-end tests run it under Wine beside the program under
// test; Wine keeps the sharing rules between the processes of a prefix.

#include <windows.h>
#include <shellapi.h>

#include <cstdio>

int main() {
  int count = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &count);
  if (count != 3) {
    std::fprintf(stderr, "usage: file_holder.exe FILE RELEASE-FILE\n");
    return 2;
  }
  HANDLE file = CreateFileW(argv[1], GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "cannot open the file: error %lu\n", GetLastError());
    return 1;
  }
  std::printf("held\n");
  std::fflush(stdout);
  while (GetFileAttributesW(argv[2]) == INVALID_FILE_ATTRIBUTES) Sleep(50);
  CloseHandle(file);
  return 0;
}
