#include <windows.h>

#include <utility>

#include "text/interrupts.h"

namespace feed {
namespace {

std::function<void()>* handler = nullptr;

// Windows runs this on a thread it makes for every console event.
BOOL WINAPI OnConsoleEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      (*handler)();
      return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      (*handler)();
      // Returning lets Windows end the process at once; the program ends
      // itself once the run has saved.
      ::Sleep(INFINITE);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

bool HandleInterrupts(std::function<void()> onInterrupt) {
  // Never destroyed: a console event may come while the process ends.
  handler = new std::function<void()>(std::move(onInterrupt));
  return ::SetConsoleCtrlHandler(&OnConsoleEvent, TRUE) != 0;
}

}  // namespace feed
