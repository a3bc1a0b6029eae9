// The settings that last beyond one start: where the feed requests go,
// through which proxy, and which exports the stored records also go to. Each is named once, as the settings file names it
// ("api-host") and as the command line does ("--api-host"), and read by one
// rule whichever of the two gives it.
//
// Pure; any thread.

#ifndef FEED_COLLECTOR_COLLECTOR_SETTING_VALUES_H_
#define FEED_COLLECTOR_COLLECTOR_SETTING_VALUES_H_

#include <optional>
#include <string>
#include <string_view>

#include "collector/proxy_setting.h"
#include "collector/record_exports.h"
#include "text/text_primitives.h"

namespace feed {

// What one source (the command line, the settings file) sets. A setting it
// leaves unset takes the next source's value, and in the end the built-in
// one.
struct SettingValues {
  // The feed service's IPv4 address as ParseApiHost gives it ("a.b.c.d" or
  // "a.b.c.d:port").
  std::optional<Text> apiHost;
  std::optional<ProxySetting> proxy;
  // A request file's name as given, relative to the data folder unless it
  // is a full path.
  std::optional<Text> request;
  std::optional<RecordExports> exports;
};

// The names: "api-host", "proxy", "request", "export".
bool IsSettingName(std::string_view name);

// Reads |value| into the setting |name| of |values|. Returns the reason a
// value is refused, a line without a line break that begins with what the
// setting needs ("needs ...") and never shows a password; empty when the
// value was taken. |name| must be one of the names above.
std::string SetSettingValue(SettingValues& values, std::string_view name,
                            std::string_view value);

// |top|'s settings, and |below|'s where |top| leaves one unset.
SettingValues Over(const SettingValues& top, const SettingValues& below);

}  // namespace feed

#endif  // FEED_COLLECTOR_COLLECTOR_SETTING_VALUES_H_
