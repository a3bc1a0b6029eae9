// The status line under the result list (透明标签3), as every window shows
// it: how many rows the list holds, then what went wrong in the run, if
// anything.

#ifndef FEED_COLLECTOR_COLLECTOR_STATUS_LINE_H_
#define FEED_COLLECTOR_COLLECTOR_STATUS_LINE_H_

#include "text/text_primitives.h"

namespace feed {

// What a run could not do, as the status line tells it.
struct RunFailures {
  int unstoredRecords = 0;  // records shown but not stored
  bool seenIdsUnstored = false;
  int failedFetches = 0;
  Text lastFetchFailure{};  // the reason of the last failed fetch
};

// "采集到:" n " 条" exactly while nothing failed; then, as far as each
// applies, " 未保存:" and the unstored records " 条", " 去重复未保存", and
// " 请求失败:" with the failed fetches, " 次" and the last reason in
// brackets. The reason is cut (ending in "…") or left out so that the line
// fits the form's status label at 96 dots per inch.
Text StatusLine(int rowCount, const RunFailures& failures = {});

// A width, in the form's pixels, that |text| does not exceed in the form's
// 9-point font (double-byte characters 12 pixels, others at most 7).
int EstimatedWidth(const Text& text);

}  // namespace feed

#endif  // FEED_COLLECTOR_COLLECTOR_STATUS_LINE_H_
