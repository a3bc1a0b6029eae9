#include <pthread.h>
#include <signal.h>

#include <system_error>
#include <thread>
#include <utility>

#include "text/interrupts.h"

namespace feed {

bool HandleInterrupts(std::function<void()> onInterrupt) {
  // A thread that waits for the signals, rather than a handler: the
  // callback may then lock, allocate and wait like any code.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  sigset_t before;
  if (pthread_sigmask(SIG_BLOCK, &signals, &before) != 0) return false;
  try {
    std::thread([signals, onInterrupt = std::move(onInterrupt)] {
      while (true) {
        int signal = 0;
        if (sigwait(&signals, &signal) == 0) onInterrupt();
      }
    }).detach();
  } catch (const std::system_error&) {
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return false;
  }
  return true;
}

}  // namespace feed
