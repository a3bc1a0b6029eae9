// The wall clock where the user is, for the time a record was collected.
//
// Any thread.

#ifndef FEED_COLLECTOR_TEXT_LOCAL_TIME_H_
#define FEED_COLLECTOR_TEXT_LOCAL_TIME_H_

#include <string>

namespace feed {

// A moment as the local clock shows it, and how far that clock is ahead of
// UTC.
struct LocalTime {
  int year = 1970;
  int month = 1;  // 1 to 12
  int day = 1;    // 1 to 31
  int hour = 0;
  int minute = 0;
  int second = 0;
  int offsetMinutes = 0;  // +480 in China
};

// Now, to the second (local_time_posix.cc, local_time_win32.cc). When the
// system cannot tell the local time, UTC.
LocalTime LocalTimeNow();

// ISO 8601 with the offset: "2026-12-01T08:09:10+08:00", "...-03:30";
// "+00:00" for UTC.
std::string Iso8601(const LocalTime& time);

}  // namespace feed

#endif  // FEED_COLLECTOR_TEXT_LOCAL_TIME_H_
