#include <windows.h>

#include "text/local_time.h"

namespace feed {
namespace {

int64_t Minutes(const SYSTEMTIME& time) {
  FILETIME file;
  if (!::SystemTimeToFileTime(&time, &file)) return 0;
  ULARGE_INTEGER ticks;
  ticks.LowPart = file.dwLowDateTime;
  ticks.HighPart = file.dwHighDateTime;
  return static_cast<int64_t>(ticks.QuadPart / (10'000'000ULL * 60));
}

}  // namespace

LocalTime LocalTimeNow() {
  SYSTEMTIME utc;
  ::GetSystemTime(&utc);
  SYSTEMTIME local = utc;
  // The offset of this moment, summer time included: the two clocks' own
  // readings a whole number of minutes apart.
  if (!::SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local)) local = utc;
  LocalTime result;
  result.year = local.wYear;
  result.month = local.wMonth;
  result.day = local.wDay;
  result.hour = local.wHour;
  result.minute = local.wMinute;
  result.second = local.wSecond;
  SYSTEMTIME utcMinute = utc;
  utcMinute.wSecond = 0;
  utcMinute.wMilliseconds = 0;
  SYSTEMTIME localMinute = local;
  localMinute.wSecond = 0;
  localMinute.wMilliseconds = 0;
  result.offsetMinutes =
      static_cast<int>(Minutes(localMinute) - Minutes(utcMinute));
  return result;
}

}  // namespace feed
