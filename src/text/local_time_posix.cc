/*
 * Reads the system clock into local calendar fields, falling back to UTC, and then to the 1970
 * defaults, when a conversion fails.
 */
#include <time.h>

#include "text/local_time.h"

namespace feed {

LocalTime LocalTimeNow() {
  time_t now = ::time(nullptr);
  struct tm local {};
  LocalTime result;
  if (::localtime_r(&now, &local) == nullptr) {
    if (::gmtime_r(&now, &local) == nullptr) return result;
    // The UTC fallback has no offset.
    local.tm_gmtoff = 0;
  }
  result.year = local.tm_year + 1900;
  result.month = local.tm_mon + 1;
  result.day = local.tm_mday;
  result.hour = local.tm_hour;
  result.minute = local.tm_min;
  result.second = local.tm_sec;
  // tm_gmtoff counts seconds east of UTC, so 28800 becomes +480 minutes.
  result.offsetMinutes = static_cast<int>(local.tm_gmtoff / 60);
  return result;
}

}  // namespace feed
