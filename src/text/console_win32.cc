/*
 * Windows side of the console functions. A handle for which GetConsoleMode succeeds is written as
 * UTF-16 with WriteConsoleW, and any other handle gets UTF-8 through WriteFile. Both paths hold
 * one process-wide mutex for the whole text. Arguments come from the process's command line, and
 * the width comes from the visible window of the console screen buffer.
 */
#include <windows.h>
// After <windows.h>: it needs what that declares.
#include <shellapi.h>

#include <mutex>
#include <string>

#include "text/code_page.h"
#include "text/console.h"
#include "text/win32_strings.h"

namespace feed {
namespace {

std::mutex& WriteMutex() {
  static std::mutex* mutex = new std::mutex;  // never destroyed: see WinMain
  return *mutex;
}

void WriteAll(DWORD which, const Text& text) {
  HANDLE stream = ::GetStdHandle(which);
  // With no standard handle, the text is dropped and nothing is reported.
  if (stream == nullptr || stream == INVALID_HANDLE_VALUE) return;
  // The lock spans every partial write, so two calls' texts cannot interleave.
  std::lock_guard<std::mutex> lock(WriteMutex());
  DWORD mode = 0;
  if (::GetConsoleMode(stream, &mode)) {
    // A console shows characters, whatever its code page is.
    std::wstring wide = WideFromGbk(text);
    size_t done = 0;
    while (done < wide.size()) {
      DWORD n = 0;
      if (!::WriteConsoleW(stream, wide.data() + done,
                           static_cast<DWORD>(wide.size() - done), &n,
                           nullptr) ||
          n == 0) {
        return;
      }
      done += n;
    }
    return;
  }
  std::string utf8 = GbkToUtf8(text);
  std::string_view bytes = utf8;
  size_t done = 0;
  while (done < bytes.size()) {
    DWORD n = 0;
    if (!::WriteFile(stream, bytes.data() + done,
                     static_cast<DWORD>(bytes.size() - done), &n, nullptr) ||
        n == 0) {
      return;
    }
    done += n;
  }
}

}  // namespace

std::vector<Text> CommandLineArguments(int, char**) {
  std::vector<Text> arguments;
  int count = 0;
  // argc and argv are ignored. Entry 0 is the program name, so the loop starts at 1.
  LPWSTR* words = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (words == nullptr) return arguments;
  for (int i = 1; i < count; ++i) arguments.push_back(GbkFromWide(words[i]));
  ::LocalFree(words);
  return arguments;
}

void WriteStandardOutput(const Text& text) {
  WriteAll(STD_OUTPUT_HANDLE, text);
}

void WriteStandardError(const Text& text) { WriteAll(STD_ERROR_HANDLE, text); }

bool StandardErrorIsTerminal() {
  HANDLE stream = ::GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0;
  return stream != nullptr && stream != INVALID_HANDLE_VALUE &&
         ::GetConsoleMode(stream, &mode);
}

int StandardErrorColumns() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!::GetConsoleScreenBufferInfo(::GetStdHandle(STD_ERROR_HANDLE),
                                    &info)) {
    return 0;
  }
  // The window's edges are inclusive: Left 0 and Right 119 give 120 columns.
  return info.srWindow.Right - info.srWindow.Left + 1;
}

}  // namespace feed
