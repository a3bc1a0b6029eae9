// The status line under the result list (透明标签3), as every window shows
// it: how many rows the list holds, then what went wrong in the run, if
// anything. Composed here whole; a window with a screen cuts it to its
// label with FitStatusLine, measuring with the label's own font.
//
// Platform-free; every function is safe to call from any thread.

#ifndef FEED_COLLECTOR_COLLECTOR_STATUS_LINE_H_
#define FEED_COLLECTOR_COLLECTOR_STATUS_LINE_H_

#include <functional>

#include "collector/run_tally.h"
#include "text/text_primitives.h"

namespace feed {

// "采集到:" n " 条" exactly while nothing failed; then, as far as each
// applies, " 未保存:" and the unstored records " 条", " 去重复未保存", and
// " 请求失败:" with the failed fetches, " 次" and the last reason in
// brackets (its short form). Never cut: see FitStatusLine.
Text StatusLine(int rowCount, const RunTally& tally = {});

// How wide |text| (code page 936) is as a label shows it, in pixels.
using TextWidth = std::function<int(const Text& text)>;

// |line|, as StatusLine made it, for a label |room| pixels wide whose font
// |width| measures: the whole line when it fits. Otherwise the counts come
// first, the reason after them: the counts in the first of three forms
// that leaves room for at least one character of the reason (as written;
// without " 条" and " 次" after the failure counts; in shorter words,
// " 未存:M", " 去重未存", " 失败:K"), the reason whole or cut at a
// character's start and ended by "…)" (no blank before it). Without room
// for any of the reason the brackets go, and the counts take the first
// form that fits, or the shortest. "采集到:N 条" is never shortened. A line
// StatusLine did not make is returned as it is.
Text FitStatusLine(const Text& line, int room, const TextWidth& width);

}  // namespace feed

#endif  // FEED_COLLECTOR_COLLECTOR_STATUS_LINE_H_
