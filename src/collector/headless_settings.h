// The form's settings for a run without a window, as the command line gives
// them.

#ifndef FEED_COLLECTOR_COLLECTOR_HEADLESS_SETTINGS_H_
#define FEED_COLLECTOR_COLLECTOR_HEADLESS_SETTINGS_H_

#include "collector/main_window_form.h"
#include "text/text_primitives.h"

namespace feed {

// The two numbers stay the texts that were given: the run reads them as it
// reads the window's boxes (TextToInt: leading blanks skipped, full-width
// digits folded, "3.9" is 3), so both ways of running agree on every value
// they both take; a text without a digit is refused by ParseCommandLine.
struct HeadlessSettings {
  // The form's own defaults, as the window starts with them.
  Text fetchCount = Text(form::kCountInitial);  // 编辑框_采集次数
  Text pauseMs = Text(form::kPauseInitial);     // 编辑框_采集延时, in ms
  bool suppressDuplicates = true;               // 选择框_是否去重复
};

}  // namespace feed

#endif  // FEED_COLLECTOR_COLLECTOR_HEADLESS_SETTINGS_H_
