// Entry points of system libraries bound by name at their first use, so
// that the program is not linked against the library. Windows builds only.

#ifndef FEED_COLLECTOR_WEB_SYSTEM_ENTRY_WIN32_H_
#define FEED_COLLECTOR_WEB_SYSTEM_ENTRY_WIN32_H_

#include <atomic>

namespace feed {

// The address of |name| in the system library |library|, loading the
// library if needed from the system folder only (a file of that name
// beside the program is never loaded). When either cannot be found, the program shows a
// fatal error that names both and ends (FatalError).
void* FindSystemEntry(const char* library, const char* name);

// Makes every library loaded later by name, by this program or by a system
// library on its behalf, come from the system folder only. Called first
// thing at start-up; false where the system cannot restrict the search
// (a Windows 7 without the update), which leaves the default order.
bool LoadLibrariesFromSystemFolderOnly();

// One entry point, looked up at its first call and remembered. Two threads
// that race on the first call both look it up and store the same address.
template <typename Function>
class LazyEntry {
 public:
  constexpr LazyEntry(const char* library, const char* name)
      : library_(library), name_(name) {}

  Function get() {
    Function function = address_.load(std::memory_order_acquire);
    if (function == nullptr) {
      function = reinterpret_cast<Function>(FindSystemEntry(library_, name_));
      address_.store(function, std::memory_order_release);
    }
    return function;
  }

 private:
  const char* library_;
  const char* name_;
  std::atomic<Function> address_{nullptr};
};

}  // namespace feed

#endif  // FEED_COLLECTOR_WEB_SYSTEM_ENTRY_WIN32_H_
