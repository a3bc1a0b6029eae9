// The settings file, feed-collector.ini in the data folder: the settings
// that last (setting_values.h), one "key = value" a line, for the user to
// write with any editor.
//
// Pure; any thread.

#ifndef FEED_COLLECTOR_COLLECTOR_SETTINGS_FILE_H_
#define FEED_COLLECTOR_COLLECTOR_SETTINGS_FILE_H_

#include <string>
#include <string_view>

#include "collector/setting_values.h"

namespace feed {

inline constexpr char kSettingsFileName[] = "feed-collector.ini";

// What ReadSettingsFile made of the file's bytes.
struct SettingsFileRead {
  SettingValues values;
  // Empty when every line was taken; otherwise the first refusal, one line
  // without a line break: "<name> line <n>: <reason>". It never repeats a
  // line's value unless the value was refused for its shape (an api-host),
  // nor a line that is not "key = value": such a line may hold a secret.
  std::string error;
};

// Reads |bytes|, the file's whole content, shown in errors as |name|.
// UTF-8 (a leading byte-order mark skipped) when the bytes are valid UTF-8,
// code page 936 otherwise; the values come out in code page 936. Lines end
// in LF or CRLF; blank lines and lines whose first non-blank character is
// "#" or ";" are skipped; every other line is "key = value" with blanks
// allowed around either, a value wrapped in double quotes losing them. The
// keys are IsSettingName's; a key given twice takes the later value. An
// unknown key, a value SetSettingValue refuses, and a line without "=" or
// without a key are refused.
SettingsFileRead ReadSettingsFile(std::string_view name,
                                  std::string_view bytes);

}  // namespace feed

#endif  // FEED_COLLECTOR_COLLECTOR_SETTINGS_FILE_H_
