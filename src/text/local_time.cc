/*
 * Formats a LocalTime as ISO 8601 text with its signed UTC offset.
 */
#include "text/local_time.h"

#include <cstdio>
#include <cstdlib>

namespace feed {

std::string Iso8601(const LocalTime& time) {
  // The sign is printed apart: -210 gives "-", then 210/60 = 3 and 210%60 = 30, so "-03:30".
  int offset = std::abs(time.offsetMinutes);
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d",
                time.year, time.month, time.day, time.hour, time.minute,
                time.second, time.offsetMinutes < 0 ? '-' : '+', offset / 60,
                offset % 60);
  return text;
}

}  // namespace feed
