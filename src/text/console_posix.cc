#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <string>

#include "text/code_page.h"
#include "text/console.h"

namespace feed {
namespace {

std::mutex& WriteMutex() {
  static std::mutex* mutex = new std::mutex;  // never destroyed: see main
  return *mutex;
}

void WriteAll(int fd, const Text& text) {
  // A reader that went away (`| head`) must not end the program in the
  // middle of a run: the write fails instead, and the text is lost.
  static const bool pipe_signal_ignored = ::signal(SIGPIPE, SIG_IGN) != SIG_ERR;
  (void)pipe_signal_ignored;
  std::string bytes = GbkToUtf8(text);
  std::lock_guard<std::mutex> lock(WriteMutex());
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

}  // namespace

std::vector<Text> CommandLineArguments(int argc, char** argv) {
  std::vector<Text> arguments;
  for (int i = 1; i < argc; ++i) arguments.push_back(Utf8ToGbk(Text(argv[i])));
  return arguments;
}

void WriteStandardOutput(const Text& text) { WriteAll(STDOUT_FILENO, text); }

void WriteStandardError(const Text& text) { WriteAll(STDERR_FILENO, text); }

bool StandardErrorIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

int StandardErrorColumns() {
  struct winsize size {};
  if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
}

}  // namespace feed
